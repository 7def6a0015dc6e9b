/*
 * Gives the bar its own keyboard handling. actionOf maps a key to a slider action. event claims
 * those keys at the shortcut-override stage so they arrive at keyPressEvent, which triggers the
 * action. paintEvent adds the focus frame after the standard drawing.
 */
#include "ui/controls/ScrollBar.h"

#include "ui/controls/FocusFrame.h"

#include <QKeyEvent>

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    // Tab focus only: clicking the bar leaves the focus on the control that had it.
    setFocusPolicy(Qt::TabFocus);
}

QAbstractSlider::SliderAction ScrollBar::actionOf(const QKeyEvent &event) const
{
    // A key with a modifier is a shortcut's, not the bar's.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return SliderNoAction;
    static constexpr struct {
        Qt::Key key;
        SliderAction action;
    } keys[] = {
        {Qt::Key_Left, SliderSingleStepSub}, {Qt::Key_Right, SliderSingleStepAdd}, {Qt::Key_Up, SliderSingleStepSub},
        {Qt::Key_Down, SliderSingleStepAdd}, {Qt::Key_PageUp, SliderPageStepSub},  {Qt::Key_PageDown, SliderPageStepAdd},
        {Qt::Key_Home, SliderToMinimum},     {Qt::Key_End, SliderToMaximum},
    };
    for (const auto &entry : keys) {
        if (entry.key != event.key())
            continue;
        // Left and Right follow the reading direction on a horizontal bar.
        const bool mirrored = (entry.key == Qt::Key_Left || entry.key == Qt::Key_Right) && orientation() == Qt::Horizontal
                              && isRightToLeft();
        if (mirrored)
            return entry.action == SliderSingleStepSub ? SliderSingleStepAdd : SliderSingleStepSub;
        return entry.action;
    }
    return SliderNoAction;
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
        // A key the bar does not handle goes to Qt's own handling unchanged.
        QScrollBar::keyPressEvent(event);
        return;
    }
    // Moves by a single step or a page step, or to either end, as the bar's arrows and track do.
    triggerAction(action);
}

void ScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    // Drawn after the bar, so the frame lies on top of it.
    FocusFrame::paint(*this);
}
