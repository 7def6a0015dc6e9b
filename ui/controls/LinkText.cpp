/*
 * Makes a StaticText focusable with a pointing cursor. Return or Enter clicks it, and every other
 * key goes to StaticText.
 */
#include "ui/controls/LinkText.h"

#include "ui/controls/ControlsAccessible.h"
#include "ui/controls/FocusFrame.h"

#include <QKeyEvent>

LinkText::LinkText(const QString &text, QWidget *parent)
    : StaticText(text, parent)
{
    installControlsAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void LinkText::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        StaticText::keyPressEvent(event);
        return;
    }
    // The key is accepted even when it auto-repeats, so a held key is used up here and does not
    // pass on.
    event->accept();
    if (!event->isAutoRepeat()) // a held key opens the link once
        click();
}

void LinkText::paintEvent(QPaintEvent *event)
{
    StaticText::paintEvent(event);
    // The frame is drawn after the text so that it sits over it.
    FocusFrame::paint(*this);
}
