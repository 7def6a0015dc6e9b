#include "app/KeyRepeatGuard.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

bool KeyRepeatGuard::drops(const QObject *receiver, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        press(*static_cast<const QKeyEvent *>(event));
        return false;
    case QEvent::KeyRelease:
        release(*static_cast<const QKeyEvent *>(event));
        return false;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent *>(event)->applicationState() != Qt::ApplicationActive)
            down_.clear();
        return false;
    case QEvent::Shortcut: {
        const auto *action = qobject_cast<const QAction *>(receiver);
        return repeating_ && action && !action->autoRepeat();
    }
    default:
        return false;
    }
}

KeyRepeatGuard::Stroke KeyRepeatGuard::strokeOf(const QKeyEvent &event)
{
    const quint32 scanCode = event.nativeScanCode();
    return {scanCode ? Key{scanCode, 0} : Key{0, event.key()}, event.modifiers(), event.timestamp()};
}

void KeyRepeatGuard::press(const QKeyEvent &event)
{
    const Stroke stroke = strokeOf(event);
    // The same press again: offered as a shortcut, then pressed; delivered to the window, then
    // to its focused widget.
    if (press_ == stroke)
        return;
    const bool down = isDown(stroke.key);
    repeating_ = event.isAutoRepeat() || lastRelease_ == stroke || down;
    press_ = stroke;
    if (!down)
        down_.push_back(stroke.key);
}

void KeyRepeatGuard::release(const QKeyEvent &event)
{
    const Stroke stroke = strokeOf(event);
    std::erase(down_, stroke.key);
    lastRelease_ = stroke;
    press_.reset();
    repeating_ = false;
}

bool KeyRepeatGuard::isDown(const Key &key) const { return std::find(down_.begin(), down_.end(), key) != down_.end(); }
