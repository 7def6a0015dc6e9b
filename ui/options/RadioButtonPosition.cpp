#include "ui/options/RadioButtonPosition.h"

#include "ui/controls/PaletteTones.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
constexpr double kOutlineShade = 0.4; // lighter than a caption, where the ground allows
constexpr double kOutlineWidth = 2; // wide enough that smoothing leaves its colour whole
}

void RadioButtonPosition::paintEvent(QPaintEvent *event)
{
    QRadioButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QColor outline = PaletteTones::apartFrom(palette().color(QPalette::Window), palette().color(QPalette::WindowText),
                                                   kOutlineShade, PaletteTones::kLeastOutlineContrast);
    painter.setPen(QPen(outline, kOutlineWidth));
    painter.drawEllipse(indicator.adjusted(kOutlineWidth / 2, kOutlineWidth / 2, -kOutlineWidth / 2, -kOutlineWidth / 2));
}
