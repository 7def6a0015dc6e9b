#include "ui/controls/EditField.h"

EditField::EditField(QWidget *parent)
    : QLineEdit(parent)
{
}

void EditField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit GotFocus();
}

void EditField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}
