#include "ui/controls/EditField.h"

#include <QFocusEvent>
#include <QTimer>

EditField::EditField(QWidget *parent)
    : QLineEdit(parent)
{
}

// A context menu of the field takes the focus only for a moment: that is no leaving and no
// coming back, so neither signal is raised for it.
//
// However the field gets the focus, all its text is selected, as Tab does: a click places the
// cursor after the focus came, so the selection is made again once that click is handled.
void EditField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    selectAll();
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
    emit GotFocus();
}

void EditField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit LostFocus();
}
