#pragma once
// Keys that windows share. A repeat of a held key closes nothing: the window that comes to the
// front once the first press closed one is not closed by the same hold.
#include <QKeyEvent>

namespace WindowKeys {

// Ctrl+W (with or without Shift): the key that closes the About, Preferences and options windows.
inline bool isCloseKey(const QKeyEvent &event)
{
    return (event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_W && !event.isAutoRepeat();
}

// Ctrl+W or Escape: the keys that close the About and Preferences windows, as their close box does.
inline bool isDialogCloseKey(const QKeyEvent &event)
{
    return isCloseKey(event) || (event.matches(QKeySequence::Cancel) && !event.isAutoRepeat());
}

} // namespace WindowKeys
