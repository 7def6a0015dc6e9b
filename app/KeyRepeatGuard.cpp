#include "app/KeyRepeatGuard.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// A copy of a press, marked as the repeat it is.
class MarkedRepeat : public QKeyEvent {
public:
    explicit MarkedRepeat(const QKeyEvent &press)
        : QKeyEvent(press)
    {
        m_autoRepeat = true;
    }
};

// Keys whose press acts and never types or steps.
bool isReturn(const QKeyEvent &event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

} // namespace

KeyRepeatGuard::Pass KeyRepeatGuard::pass(const QObject *receiver, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        press(*static_cast<const QKeyEvent *>(event));
        return Pass::AsIs;
    case QEvent::KeyPress:
        press(*static_cast<const QKeyEvent *>(event));
        return passPress(*static_cast<const QKeyEvent *>(event));
    case QEvent::KeyRelease:
        release(*static_cast<const QKeyEvent *>(event));
        return Pass::AsIs;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent *>(event)->applicationState() != Qt::ApplicationActive)
            down_.clear();
        return Pass::AsIs;
    case QEvent::Shortcut:
        return dropsShortcut(receiver) ? Pass::Dropped : Pass::AsIs;
    default:
        return Pass::AsIs;
    }
}

bool KeyRepeatGuard::deliverMarked(QObject *receiver, QEvent *press, const std::function<bool(QObject *, QEvent *)> &deliver)
{
    MarkedRepeat marked(*static_cast<const QKeyEvent *>(press));
    const bool delivered = deliver(receiver, &marked);
    press->setAccepted(marked.isAccepted());
    return delivered;
}

KeyRepeatGuard::Pass KeyRepeatGuard::passPress(const QKeyEvent &event) const
{
    if (!repeating_)
        return Pass::AsIs;
    if (isReturn(event))
        return Pass::Dropped;
    return event.isAutoRepeat() ? Pass::AsIs : Pass::Marked;
}

bool KeyRepeatGuard::dropsShortcut(const QObject *receiver) const
{
    const auto *action = qobject_cast<const QAction *>(receiver);
    return repeating_ && action && !action->autoRepeat();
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
    // to its focused widget; or marked and delivered again.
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
