#include "ui/controls/EditField.h"

#include <QFocusEvent>

EditField::EditField(QWidget *parent)
    : QLineEdit(parent)
{
}

// A context menu of the field takes the focus only for a moment: that is no leaving and no
// coming back, so neither signal is raised for it.
void EditField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit GotFocus();
}

void EditField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit LostFocus();
}
