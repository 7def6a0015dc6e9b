#pragma once
// A held key acts once on every control that acts once. Qt's X11 backend marks a key event as a
// repeat only when it has already read the press when it reads the release (the X server sends
// each repeat of a held key as a release and a press with the same timestamp), which on a busy
// machine it often has not; the controls that act once trust that mark, and a held key acted
// again at each repeat. The guard delivers every key event and recognises the repeats itself, in
// the one place every control depends on:
// - a repeated press Qt did not mark reaches the window and its widgets marked, so that every
//   control that looks at the mark (buttons and check boxes, links, the swatch, the windows' own
//   Ctrl+W and Escape) acts once, and the stepping keys and typing go on repeating as before;
// - a repeated Return or Enter is dropped: a default push button and a dialog act on every Return
//   press without looking at the mark, and nothing in the program types a line break;
// - the shortcut event a repeated press sends to an action that does not repeat is dropped (the
//   shortcut map acts before any widget sees the press);
// - once a held key has acted as a command that acts once (a button clicked, a window opened or
//   closed while one of its events was delivered), the rest of that hold reaches nothing: not the
//   window it opened, nor the one that came to the front when its window closed.
//
// A press is a repeat when the window system says so: Qt marks it, or it follows at once a
// release of the same key with the same timestamp and modifiers, as the X server sends a repeat.
// No memory of keys held down is kept: a release can be lost (one that goes to a window a prompt
// blocks never reaches the program), and the next press of the key is then a new press. An event
// stamped with time 0 has no time to compare (the test library's events have none): only its
// mark tells. Two taps of a key within the same millisecond, as a script may send them, count as a
// repeat: nothing tells them from one.
//
// Qt's accessibility bridge, while an assistive client listens, takes every key event the window
// system delivers to a window, asks the client, and then posts a copy of it to the same window:
// not spontaneous, stamped with time 0. The copy is the event it copies and takes that event's
// verdict, which the guard keeps until the copy comes; it is never judged by its own time. While
// copies are awaited, a press is not offered as a shortcut until its own copy comes: a shortcut
// acts in the order of the keys.
#include <QElapsedTimer>
#include <QEvent>
#include <Qt>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QObject;

class KeyRepeatGuard {
public:
    using Deliver = std::function<bool(QObject *, QEvent *)>;

    // Delivers `event` to `receiver` through `deliver`, as it came, as a copy marked as a repeat
    // (the event takes the copy's acceptance) or not at all. Returns what `deliver` returned, or
    // true for an event not delivered. Only key events, shortcut events and the showing and
    // hiding of windows are read: events of other threads never reach the guard's state.
    bool deliver(QObject *receiver, QEvent *event, const Deliver &deliver);

private:
    // A key as the window system names it: the native scan code, which stays the same whatever
    // the modifiers make of the key code (Shift+1 is released as 1 once Shift is up); the key code
    // when the event has no scan code.
    struct Key {
        quint32 scanCode = 0;
        int code = 0;
        bool operator==(const Key &) const = default;
    };

    // One press (a shortcut override is one) or release, as it was stamped.
    struct Stroke {
        bool release = false;
        Key key;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool autoRepeat = false;
        bool operator==(const Stroke &) const = default;
    };

    // What the guard found of a key event: whether it repeats a press, and the hold it belongs
    // to (0: none).
    struct Verdict {
        bool repeat = false;
        unsigned hold = 0;
    };

    // An event being delivered, innermost last.
    struct Delivery {
        const QEvent *event;
        Verdict verdict;
        bool *forwarded;  // set when the event is delivered on within its delivery (a window hands it to its widget)
    };

    // An event's delivery, for as long as it lasts.
    class Delivering {
    public:
        Delivering(KeyRepeatGuard &guard, const QEvent *event, const Verdict &verdict, bool *forwarded)
            : guard_(guard)
        {
            guard_.deliveries_.push_back({event, verdict, forwarded});
        }
        ~Delivering() { guard_.deliveries_.pop_back(); }
        Delivering(const Delivering &) = delete;
        Delivering &operator=(const Delivering &) = delete;

    private:
        KeyRepeatGuard &guard_;
    };

    // A key event the accessibility bridge took: its copy is to come.
    struct Taken {
        Stroke stroke;  // without its time, which the copy does not carry
        Verdict verdict;
    };

    bool deliverKey(QObject *receiver, QKeyEvent *event, const Deliver &deliver);
    bool deliverShortcut(QObject *receiver, QEvent *event, const Deliver &deliver);
    bool deliverMarked(QObject *receiver, QKeyEvent &press, const Deliver &deliver);
    void keepForCopy(const QKeyEvent &event, const Verdict &verdict);
    bool awaitsCopies();
    static bool fromWindowSystem(const QKeyEvent &event);
    std::optional<Verdict> handedOn(const QKeyEvent &event);
    Verdict verdictOf(const QKeyEvent &event);
    Verdict judge(const Stroke &stroke);
    Verdict copied(const Stroke &stroke);
    bool spent(const Verdict &verdict) const { return verdict.hold && verdict.hold == spent_; }
    void spend(const Verdict &verdict);
    static Stroke strokeOf(const QKeyEvent &event);

    std::vector<Delivery> deliveries_;
    std::optional<Stroke> last_;     // the last key event the window system delivered
    Verdict lastVerdict_;            // its verdict
    Key holdKey_;                    // the key of the current hold
    unsigned hold_ = 0;              // the current hold
    unsigned spent_ = 0;             // the hold that has acted as a command that acts once
    std::deque<Taken> taken_;        // oldest first
    QElapsedTimer lastTaken_;        // since the bridge last took an event
    const QEvent *marked_ = nullptr; // the marked copy being delivered
};
