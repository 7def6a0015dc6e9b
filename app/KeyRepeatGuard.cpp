#include "app/KeyRepeatGuard.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QPointer>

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

// The copies the accessibility bridge is yet to post, at most: older ones are not coming.
constexpr std::size_t TakenKept = 64;

// How long after the last event it took the bridge's copies are awaited at most.
constexpr qint64 CopiesAwaitedMs = 2000;

// A window of the program, a menu or a prompt, but not a tool tip, which comes by itself.
bool isWindow(const QObject *receiver)
{
    if (!receiver->isWidgetType())
        return false;
    const auto *widget = static_cast<const QWidget *>(receiver);
    return widget->isWindow() && widget->windowType() != Qt::ToolTip;
}

} // namespace

bool KeyRepeatGuard::deliver(QObject *receiver, QEvent *event, const Deliver &deliver)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return deliverKey(receiver, static_cast<QKeyEvent *>(event), deliver);
    case QEvent::Shortcut:
        return deliverShortcut(receiver, event, deliver);
    case QEvent::Show:
    case QEvent::Hide:
        if (isWindow(receiver))
            spend(deliveries_.empty() ? Verdict{} : deliveries_.back().verdict);
        return deliver(receiver, event);
    default:
        return deliver(receiver, event);
    }
}

bool KeyRepeatGuard::deliverKey(QObject *receiver, QKeyEvent *event, const Deliver &deliver)
{
    const std::optional<Verdict> handed = handedOn(*event);
    if (!handed && awaitsCopies() && fromWindowSystem(*event) && event->type() == QEvent::ShortcutOverride) {
        // Offered as a shortcut now, the press would act before the keys that came first and
        // whose copies are still to come (Alt+F would open its menu before the copy of Alt's
        // press reached it, which closes it). Taken as overridden, the press goes on to the
        // bridge, and its copy is offered as a shortcut in its turn.
        event->accept();
        return true;
    }
    const Verdict verdict = handed ? *handed : verdictOf(*event);
    const bool press = event->type() == QEvent::KeyPress;
    if (spent(verdict) || (verdict.repeat && press && isReturn(*event)))
        return true;
    // A button Space holds down is clicked by a release.
    auto *button = event->type() == QEvent::KeyRelease ? qobject_cast<QAbstractButton *>(receiver) : nullptr;
    const QPointer<QAbstractButton> down = button && button->isDown() ? button : nullptr;
    bool forwarded = false;
    bool delivered = false;
    {
        const Delivering delivering(*this, event, verdict, &forwarded);
        delivered = verdict.repeat && press && !event->isAutoRepeat() ? deliverMarked(receiver, *event, deliver) : deliver(receiver, event);
    }
    if (down && !down->isDown())
        spend(verdict);
    // The window system's event to a window that the window did not hand on to a widget: the
    // accessibility bridge took it, and posts its copy once its client has answered.
    if (!handed && !forwarded && event->spontaneous() && event->type() != QEvent::ShortcutOverride && !receiver->isWidgetType())
        keepForCopy(*event, verdict);
    return delivered;
}

bool KeyRepeatGuard::deliverShortcut(QObject *receiver, QEvent *event, const Deliver &deliver)
{
    // Sent for the press being offered as a shortcut: by the window system before the press is
    // delivered, or from within the delivery of a press the program posted.
    const Verdict verdict = deliveries_.empty() ? lastVerdict_ : deliveries_.back().verdict;
    const auto *action = qobject_cast<const QAction *>(receiver);
    if (spent(verdict) || (verdict.repeat && action && !action->autoRepeat()))
        return true;
    const Delivering delivering(*this, event, verdict, nullptr);
    return deliver(receiver, event);
}

bool KeyRepeatGuard::deliverMarked(QObject *receiver, QKeyEvent &press, const Deliver &deliver)
{
    MarkedRepeat marked(press);
    const QEvent *outer = std::exchange(marked_, &marked);
    const bool delivered = deliver(receiver, &marked);
    marked_ = outer;
    press.setAccepted(marked.isAccepted());
    return delivered;
}

void KeyRepeatGuard::keepForCopy(const QKeyEvent &event, const Verdict &verdict)
{
    Stroke stroke = strokeOf(event);
    stroke.timestamp = 0;
    taken_.push_back({stroke, verdict});
    if (taken_.size() > TakenKept)
        taken_.pop_front();
    lastTaken_.start();
}

bool KeyRepeatGuard::awaitsCopies()
{
    // The bridge posts a copy once its client has answered, or once it has waited for the answer
    // long enough: events taken long ago were kept by the client, or the bridge has gone.
    if (!taken_.empty() && lastTaken_.hasExpired(CopiesAwaitedMs))
        taken_.clear();
    return !taken_.empty();
}

bool KeyRepeatGuard::fromWindowSystem(const QKeyEvent &event)
{
    // The window system offers a press as a shortcut through an override it sends itself.
    return event.spontaneous() || (event.type() == QEvent::ShortcutOverride && event.timestamp() != 0);
}

// The verdict of an event that is the one being delivered, handed on by the window to its widget
// or as its marked copy, or a shortcut override Qt makes of a press the program posted.
std::optional<KeyRepeatGuard::Verdict> KeyRepeatGuard::handedOn(const QKeyEvent &event)
{
    if (deliveries_.empty())
        return std::nullopt;
    const Delivery &outer = deliveries_.back();
    if (outer.event == &event || marked_ == &event) {
        if (outer.forwarded)
            *outer.forwarded = true;
        return outer.verdict;
    }
    if (event.type() == QEvent::ShortcutOverride && !event.spontaneous() && outer.event->type() == QEvent::KeyPress) {
        const auto &press = *static_cast<const QKeyEvent *>(outer.event);
        if (press.key() == event.key() && press.modifiers() == event.modifiers())
            return outer.verdict;
    }
    return std::nullopt;
}

KeyRepeatGuard::Verdict KeyRepeatGuard::verdictOf(const QKeyEvent &event)
{
    const Stroke stroke = strokeOf(event);
    if (fromWindowSystem(event))
        return judge(stroke);
    if (event.timestamp() == 0 && event.type() != QEvent::ShortcutOverride)
        return copied(stroke);
    return {};
}

KeyRepeatGuard::Verdict KeyRepeatGuard::judge(const Stroke &stroke)
{
    // The same press again: offered as a shortcut, then pressed.
    if (last_ == stroke)
        return lastVerdict_;
    Verdict verdict;
    if (stroke.release) {
        verdict.hold = stroke.key == holdKey_ ? hold_ : 0;
    } else {
        const bool pairsWithRelease = stroke.timestamp != 0 && last_ && last_->release && last_->key == stroke.key
            && last_->modifiers == stroke.modifiers && last_->timestamp == stroke.timestamp;
        verdict.repeat = stroke.autoRepeat || pairsWithRelease;
        if (!verdict.repeat || stroke.key != holdKey_) {
            ++hold_;
            holdKey_ = stroke.key;
        }
        verdict.hold = hold_;
    }
    last_ = stroke;
    lastVerdict_ = verdict;
    return verdict;
}

KeyRepeatGuard::Verdict KeyRepeatGuard::copied(const Stroke &stroke)
{
    // Copies come in the order of the events they copy; one that matches no event taken is the
    // program's own, judged by its mark alone.
    const auto match = std::find_if(taken_.begin(), taken_.end(), [&](const Taken &taken) { return taken.stroke == stroke; });
    if (match == taken_.end())
        return {};
    const Verdict verdict = match->verdict;
    taken_.erase(taken_.begin(), match + 1);
    return verdict;
}

void KeyRepeatGuard::spend(const Verdict &verdict)
{
    if (verdict.hold)
        spent_ = verdict.hold;
}

KeyRepeatGuard::Stroke KeyRepeatGuard::strokeOf(const QKeyEvent &event)
{
    const quint32 scanCode = event.nativeScanCode();
    return {event.type() == QEvent::KeyRelease, scanCode ? Key{scanCode, 0} : Key{0, event.key()}, event.modifiers(), event.timestamp(),
            event.isAutoRepeat()};
}
