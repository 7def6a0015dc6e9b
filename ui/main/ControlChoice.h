#pragma once
// Applying a preset chooses every control it covers, as a user's choice would: the control's
// change handling runs even when it already shows the value, so the option's key is stored
// (a fresh window shows "Max. Size" for a stored "Auto", and choosing the defaults must store
// "Max. Size"). A value that names no row is not applied and the control stays as it is.
#include <QString>

class PopupMenu;
class QLineEdit;
class QAbstractButton;

namespace ControlChoice {

void choose(PopupMenu &popup, int row);
void setText(QLineEdit &field, const QString &text);
void setChecked(QAbstractButton &button, bool on);

} // namespace ControlChoice
