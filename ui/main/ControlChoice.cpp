/*
 * Each setter changes a control whose value differs, which raises the control's usual signal, and
 * emits that signal itself when the value is already shown, so the connected handling runs once
 * either way.
 */
#include "ui/main/ControlChoice.h"

#include "ui/controls/PopupMenu.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace ControlChoice {

void choose(PopupMenu &popup, int row)
{
    // A row out of range leaves the pop-up untouched and raises nothing.
    if (row < 0 || row >= popup.ListCount())
        return;
    if (popup.ListIndex() == row)
        emit popup.Change();
    else
        popup.setListIndex(row);
}

void setText(QLineEdit &field, const QString &text)
{
    if (field.text() == text)
        emit field.textChanged(text);
    else
        field.setText(text);
}

void setChecked(QAbstractButton &button, bool on)
{
    if (button.isChecked() == on)
        emit button.toggled(on);
    else
        button.setChecked(on);
}

} // namespace ControlChoice
