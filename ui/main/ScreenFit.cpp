/*
 * Chooses the screen the frame overlaps most by area and clamps the frame into it.
 */
#include "ui/main/ScreenFit.h"

#include <algorithm>

namespace {
long long overlap(QRect a, QRect b)
{
    const QRect common = a.intersected(b);
    // An empty intersection counts as 0, so screens the frame misses tie and max_element keeps the
    // first of them.
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}
} // namespace

QRect keptOnScreen(QRect frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame;
    const QRect area = *std::max_element(screens.begin(), screens.end(), [&](QRect a, QRect b) {
        return overlap(frame, a) < overlap(frame, b);
    });
    // The upper bound never falls below the area's left, so an oversized frame lands at the left
    // edge; e.g. area 0–1919, width 800, left 1500 gives 1120.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame;
}
