#include "app/KeyRepeatGuard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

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

// A default push button and a dialog act on every press of these, whatever its mark.
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keys whose press acts and never types or steps: a pop-up they close ends their hold.
bool onlyActs(int key) { return isReturn(key) || key == Qt::Key_Escape; }

bool isKeyEvent(const QEvent &event)
{
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease || event.type() == QEvent::ShortcutOverride;
}

// The copies the accessibility bridge is yet to post, at most: older ones are not coming.
constexpr std::size_t TakenKept = 64;

// How long after it took a key event the bridge's copy is awaited at most. The bridge waits
// 100 ms for its client's answer, then posts the copy or, when the client kept the key, none
// (copies came 11-24 ms after their keys beside a listening client, and 105 ms at most beside
// one that blocks on each key); the margin is the window's thread's time to come to the answer.
// The same bound ends the keys typed ahead into a window a key opened when the window system
// moves the focus late or never.
constexpr qint64 CopyAwaitedMs = 250;

// A top-level widget: a window of the program, a prompt or a pop-up.
const QWidget *topLevel(const QObject *receiver)
{
    if (!receiver->isWidgetType())
        return nullptr;
    const auto *widget = static_cast<const QWidget *>(receiver);
    return widget->isWindow() ? widget : nullptr;
}

// A menu, a completer's or combo box's list: typing and stepping keys open and close them.
bool isPopup(const QWidget &window) { return window.windowType() == Qt::Popup; }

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
        // A tool tip comes and goes by itself.
        if (const QWidget *window = topLevel(receiver); window && window->windowType() != Qt::ToolTip)
            windowShownOrHidden(*window, event->type() == QEvent::Show);
        return deliver(receiver, event);
    case QEvent::FocusIn:
        // The window system sends the keys to the window now in front.
        if (receiver->isWindowType())
            opened_ = {};
        return deliver(receiver, event);
    default:
        return deliver(receiver, event);
    }
}

bool KeyRepeatGuard::deliverKey(QObject *receiver, QKeyEvent *event, const Deliver &deliver)
{
    const std::optional<Delivery> handed = handedOn(*event);
    if (!handed && waitsBehindWork(receiver, *event))
        return true;
    if (!handed && awaitsCopies() && fromWindowSystem(*event) && event->type() == QEvent::ShortcutOverride) {
        // Offered as a shortcut now, the press would act before the keys that came first and
        // whose copies are still to come (Alt+F would open its menu before the copy of Alt's
        // press reached it, which closes it). Taken as overridden, the press goes on to the
        // bridge, and its copy is offered as a shortcut in its turn.
        heldBack_ = strokeOf(*event);
        event->accept();
        return true;
    }
    QObject *to = receiver;
    const Verdict verdict = handed ? handed->verdict : verdictOf(*event, to);
    const bool press = event->type() == QEvent::KeyPress;
    if (spent(verdict) || (verdict.repeat && press && isReturn(event->key())))
        return true;
    // A press held back from the shortcuts that the bridge did not take reaches its widget
    // spontaneous, which Qt offers no shortcut: the guard offers it there.
    const bool offer = handed ? handed->offer : press && event->spontaneous() && std::exchange(heldBack_, std::nullopt) == strokeOf(*event);
    // A button Space holds down is clicked by a release.
    auto *button = event->type() == QEvent::KeyRelease ? qobject_cast<QAbstractButton *>(to) : nullptr;
    const QPointer<QAbstractButton> down = button && button->isDown() ? button : nullptr;
    const bool atWindow = !to->isWidgetType(); // a window its key closes may be gone after it
    bool forwarded = false;
    bool delivered = false;
    {
        const Delivering delivering(*this, {to, event, verdict, &forwarded, offer});
        const bool mark = verdict.repeat && press && !event->isAutoRepeat();
        const bool offerHere = offer && !atWindow;
        delivered = mark || offerHere ? deliverAs(to, *event, mark, offerHere, deliver) : deliver(to, event);
    }
    if (down && !down->isDown())
        spend(verdict);
    // The window system's event to a window that the window did not hand on to a widget: the
    // accessibility bridge took it, and posts its copy once its client has answered.
    if (!handed && !forwarded && event->spontaneous() && event->type() != QEvent::ShortcutOverride && atWindow)
        keepForCopy(to, *event, verdict);
    if (!handed && press && verdict.order && popupClosedBy_ == verdict.order && !QApplication::activePopupWidget())
        queueBehindWork(to, verdict);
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
    const Delivering delivering(*this, {receiver, event, verdict, nullptr, false});
    return deliver(receiver, event);
}

// Delivers a copy of the press marked as a repeat, or one that is not spontaneous (marked or not),
// which Qt offers as a shortcut before the widget has it, as it does a press the program posts.
bool KeyRepeatGuard::deliverAs(QObject *receiver, QKeyEvent &press, bool marked, bool offered, const Deliver &deliver)
{
    std::optional<MarkedRepeat> markedCopy;
    std::optional<QKeyEvent> posted;
    QKeyEvent *copy = nullptr;
    if (offered) {
        posted.emplace(press.type(), press.key(), press.modifiers(), press.nativeScanCode(), press.nativeVirtualKey(), press.nativeModifiers(),
                       press.text(), press.isAutoRepeat() || marked, press.count(), press.device());
        posted->setTimestamp(press.timestamp());
        copy = &*posted;
    } else {
        copy = &markedCopy.emplace(press);
    }
    const QEvent *outer = std::exchange(marked_, copy);
    const bool delivered = deliver(receiver, copy);
    marked_ = outer;
    press.setAccepted(copy->isAccepted());
    return delivered;
}

void KeyRepeatGuard::windowShownOrHidden(const QWidget &window, bool shown)
{
    // Outside any delivery, the work a key queued counts as that key's.
    const Queued *queued = deliveries_.empty() && queued_ ? &*queued_ : nullptr;
    const Verdict verdict = queued ? queued->verdict : deliveries_.empty() ? Verdict{} : deliveries_.back().verdict;
    const bool popup = isPopup(window);
    if (!popup || deliveringKeyThatOnlyActs())
        spend(verdict);
    if (popup && !shown)
        popupClosedBy_ = verdict.order;
    if (!shown || popup || !verdict.order || !window.windowHandle())
        return;
    if (queued) {
        openedBy(verdict, {queued->window, queued->front}, window.windowHandle());
    } else {
        const QObject *from = deliveries_.front().receiver;
        const QObject *typedIn = from->isWindowType() ? from : QGuiApplication::focusWindow();
        openedBy(verdict, {typedIn, typedIn}, window.windowHandle());
    }
}

// A key opened the window: the keys typed after it to the window it was typed in, which the bridge
// has taken or is yet to take, go to this one.
void KeyRepeatGuard::openedBy(const Verdict &verdict, std::array<const QObject *, 2> from, QWindow *window)
{
    opened_ = {from, window, verdict.order, clock_.elapsed()};
    for (Taken &taken : taken_) {
        if (std::find(from.begin(), from.end(), taken.window) != from.end() && taken.verdict.order > opened_.after)
            taken.ahead = opened_.window;
    }
}

// The key closed the last pop-up: a menu it chose an entry of runs the entry's command once the
// choosing has returned. A mark posted now comes after that work. The keys typed after it go to
// the program's active window (a pop-up never is one), which the window system gives them to as
// soon as the pop-up's hold on the keyboard ends.
void KeyRepeatGuard::queueBehindWork(const QObject *window, const Verdict &verdict)
{
    const QWidget *active = QApplication::activeWindow();
    queued_ = Queued{window, active ? active->windowHandle() : QGuiApplication::focusWindow(), verdict};
    QMetaObject::invokeMethod(
        &queue_,
        [this, order = verdict.order] {
            if (queued_ && queued_->verdict.order == order)
                queued_.reset();
        },
        Qt::QueuedConnection);
}

// A copy of a key typed after one whose queued work has yet to run is posted again, behind that
// work: it reaches the window the work opens, as the key would where the command runs at once.
// Copies come in order, so each one that comes meanwhile waits too.
bool KeyRepeatGuard::waitsBehindWork(QObject *receiver, const QKeyEvent &event)
{
    if (!queued_ || fromWindowSystem(event) || event.timestamp() != 0 || event.type() == QEvent::ShortcutOverride)
        return false;
    const Stroke stroke = strokeOf(event);
    if (std::none_of(taken_.begin(), taken_.end(), [&](const Taken &taken) { return taken.stroke == stroke; }))
        return false;
    QCoreApplication::postEvent(receiver, event.clone());
    return true;
}

bool KeyRepeatGuard::deliveringKeyThatOnlyActs() const
{
    return std::any_of(deliveries_.begin(), deliveries_.end(), [](const Delivery &delivery) {
        return isKeyEvent(*delivery.event) && onlyActs(static_cast<const QKeyEvent *>(delivery.event)->key());
    });
}

void KeyRepeatGuard::keepForCopy(QObject *window, const QKeyEvent &event, const Verdict &verdict)
{
    Stroke stroke = strokeOf(event);
    stroke.timestamp = 0;
    const qint64 now = clock_.elapsed();
    const bool typedAhead = opened_.window && opened_.window->isVisible() && now - opened_.at <= CopyAwaitedMs
        && std::find(opened_.from.begin(), opened_.from.end(), window) != opened_.from.end() && verdict.order > opened_.after;
    taken_.push_back({stroke, verdict, now, window, typedAhead ? opened_.window : nullptr});
    if (taken_.size() > TakenKept)
        taken_.pop_front();
}

bool KeyRepeatGuard::awaitsCopies() const
{
    // Copies come in the order of their takes: once the last one taken is not coming, none is.
    return !taken_.empty() && clock_.elapsed() - taken_.back().at <= CopyAwaitedMs;
}

bool KeyRepeatGuard::fromWindowSystem(const QKeyEvent &event)
{
    // The window system offers a press as a shortcut through an override it sends itself.
    return event.spontaneous() || (event.type() == QEvent::ShortcutOverride && event.timestamp() != 0);
}

// The delivery of an event that is the one being delivered, handed on by the window to its widget
// or as its copy, or of the press a shortcut override Qt makes of a press the program posted
// belongs to.
std::optional<KeyRepeatGuard::Delivery> KeyRepeatGuard::handedOn(const QKeyEvent &event)
{
    if (deliveries_.empty())
        return std::nullopt;
    const Delivery &outer = deliveries_.back();
    if (outer.event == &event || marked_ == &event) {
        if (outer.forwarded)
            *outer.forwarded = true;
        // A copy of the guard's own has been offered as a shortcut already.
        return Delivery{outer.receiver, outer.event, outer.verdict, nullptr, outer.offer && outer.event == &event};
    }
    if (event.type() == QEvent::ShortcutOverride && !event.spontaneous() && outer.event->type() == QEvent::KeyPress) {
        const auto &press = *static_cast<const QKeyEvent *>(outer.event);
        if (press.key() == event.key() && press.modifiers() == event.modifiers())
            return Delivery{outer.receiver, outer.event, outer.verdict, nullptr, false};
    }
    return std::nullopt;
}

KeyRepeatGuard::Verdict KeyRepeatGuard::verdictOf(const QKeyEvent &event, QObject *&receiver)
{
    const Stroke stroke = strokeOf(event);
    if (fromWindowSystem(event))
        return judge(stroke);
    if (event.timestamp() == 0 && event.type() != QEvent::ShortcutOverride)
        return copied(stroke, receiver);
    return {};
}

KeyRepeatGuard::Verdict KeyRepeatGuard::judge(const Stroke &stroke)
{
    // The same press again: offered as a shortcut, then pressed.
    if (last_ == stroke)
        return lastVerdict_;
    Verdict verdict;
    verdict.order = ++order_;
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

KeyRepeatGuard::Verdict KeyRepeatGuard::copied(const Stroke &stroke, QObject *&receiver)
{
    // Copies come in the order of the events they copy; one that matches no event taken is the
    // program's own, judged by its mark alone. A copy of a key typed ahead into a window another
    // key opened goes there while that window is shown.
    const auto match = std::find_if(taken_.begin(), taken_.end(), [&](const Taken &taken) { return taken.stroke == stroke; });
    if (match == taken_.end())
        return {};
    const Verdict verdict = match->verdict;
    if (match->ahead && match->ahead->isVisible() && receiver == match->window)
        receiver = match->ahead;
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
