#include "ui/main/ScrollFit.h"

#include "platform/Numbers.h"

#include <algorithm>

AxisFit fitAxis(int picture, int canvas)
{
    AxisFit fit;
    const double overflow = std::max(double(picture) - double(canvas), 0.0);
    fit.maximum = Numbers::toInt32(overflow);
    // Canvas / overflow * maximum: the canvas's extent, give or take rounding. It has no value
    // while the picture fits (a division by zero), and the bar cannot move then.
    if (overflow > 0.0)
        fit.pageStep = Numbers::toInt32(double(canvas) / overflow * double(fit.maximum));
    if (fit.maximum == 0)
        fit.offset = Numbers::toInt32((double(picture) - double(canvas)) / 2.0);
    return fit;
}
