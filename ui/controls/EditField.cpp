#include "ui/controls/EditField.h"

EditField::EditField(QWidget *parent)
    : QLineEdit(parent)
{
}

void EditField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit LostFocus();
}
