#include "ui/options/RadioButtonPosition.h"

#include "ui/controls/PaletteTones.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
constexpr double kOutlineShade = 0.4; // lighter than a caption, where the ground allows
}

void RadioButtonPosition::paintEvent(QPaintEvent *event)
{
    QRadioButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // Drawn without smoothing, which would thin a one-pixel ring to a fainter tone than its own.
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    const QColor ground = ground_.isValid() ? ground_ : palette().color(QPalette::Window);
    painter.setPen(PaletteTones::apartFrom(ground, palette().color(QPalette::WindowText), kOutlineShade,
                                           PaletteTones::kLeastOutlineContrast));
    painter.drawEllipse(indicator.adjusted(0, 0, -1, -1));
}
