#include "ui/controls/ScrollBar.h"

#include "ui/controls/FocusFrame.h"

#include <QKeyEvent>

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setFocusPolicy(Qt::TabFocus);
}

QAbstractSlider::SliderAction ScrollBar::actionOf(const QKeyEvent &event) const
{
    // A key with a modifier is a shortcut's, not the bar's.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return SliderNoAction;
    // Left and Right follow the reading direction on a horizontal bar.
    const bool mirrored = orientation() == Qt::Horizontal && isRightToLeft();
    switch (event.key()) {
    case Qt::Key_Left:
        return mirrored ? SliderSingleStepAdd : SliderSingleStepSub;
    case Qt::Key_Right:
        return mirrored ? SliderSingleStepSub : SliderSingleStepAdd;
    case Qt::Key_Up:
        return SliderSingleStepSub;
    case Qt::Key_Down:
        return SliderSingleStepAdd;
    case Qt::Key_PageUp:
        return SliderPageStepSub;
    case Qt::Key_PageDown:
        return SliderPageStepAdd;
    case Qt::Key_Home:
        return SliderToMinimum;
    case Qt::Key_End:
        return SliderToMaximum;
    default:
        return SliderNoAction;
    }
}

bool ScrollBar::event(QEvent *event)
{
    // Accepting the override keeps the key from the shortcuts: it comes as a key press.
    if (event->type() == QEvent::ShortcutOverride && actionOf(*static_cast<QKeyEvent *>(event)) != SliderNoAction) {
        event->accept();
        return true;
    }
    return QScrollBar::event(event);
}

void ScrollBar::keyPressEvent(QKeyEvent *event)
{
    const SliderAction action = actionOf(*event);
    if (action == SliderNoAction) {
        QScrollBar::keyPressEvent(event);
        return;
    }
    triggerAction(action);
}

void ScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    FocusFrame::paint(*this);
}
