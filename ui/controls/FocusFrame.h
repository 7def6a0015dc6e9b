#pragma once
// The style's focus frame around a control that Qt draws none for (a label, a scroll bar).
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWidget>

namespace FocusFrame {

// Draws the frame over what the control painted, while it has the focus.
inline void paint(QWidget &control)
{
    if (!control.hasFocus())
        return;
    QStylePainter painter(&control);
    QStyleOptionFocusRect option;
    option.initFrom(&control);
    option.backgroundColor = control.palette().color(control.backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

} // namespace FocusFrame
