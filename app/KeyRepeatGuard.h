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
// - once a held key has acted as a command that acts once (a button clicked, a window of the
//   program or a prompt opened or closed while one of its events was delivered), the rest of that
//   hold reaches nothing: not the window it opened, nor the one that came to the front when its
//   window closed. A pop-up (a menu, a completer's or combo box's list, a tool tip) is no such
//   command: typing and stepping keys open and close them as they go, and their holds go on as in
//   any Qt program. Only a key that acts and never types or steps (Return, Enter, Escape) spends
//   its hold on a pop-up, so that a held Escape closes one thing.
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
// acts in the order of the keys. The bridge gives its client 100 ms to answer and then posts the
// copy, or none when the client kept the key: a copy not come within `CopyAwaitedMs` of its take
// is not coming. A held-back press the bridge did not take after all (its client has left) is
// offered as a shortcut when it reaches its widget, as Qt offers a press the program posts.
//
// A shortcut held back acts later than the window system delivered it, and the keys typed after
// it went to the window that was in front then. Once a key opened a window of the program, the
// copies of the keys typed after it to the window it was typed in go to the window it opened,
// until the window system moves the focus: where a shortcut acts at once, the window system
// sends them there. A menu chosen by a key runs its command once the choosing has returned (a
// queued call): while the work queued by a key that closed the last pop-up has yet to run, the
// copies of the keys typed after it wait behind that work, and a window it opens counts as opened
// by that key.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <Qt>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

class KeyRepeatGuard {
public:
    using Deliver = std::function<bool(QObject *, QEvent *)>;

    KeyRepeatGuard() { clock_.start(); }

    // Delivers `event` to `receiver` through `deliver`, as it came, as a copy marked as a repeat
    // (the event takes the copy's acceptance), to the window it was typed ahead into, or not at
    // all. Returns what `deliver` returned, or true for an event not delivered. Only key events,
    // shortcut events, the showing and hiding of windows and the window system's focus changes are
    // read: events of other threads never reach the guard's state.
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

    // What the guard found of a key event: whether it repeats a press, the hold it belongs to
    // (0: none), and its place among the key events the window system delivered (0: none).
    struct Verdict {
        bool repeat = false;
        unsigned hold = 0;
        unsigned order = 0;
    };

    // An event being delivered, innermost last.
    struct Delivery {
        const QObject *receiver;
        const QEvent *event;
        Verdict verdict;
        bool *forwarded;  // set when the event is delivered on within its delivery (a window hands it to its widget)
        bool offer;       // a press held back from the shortcuts, which its widget is to offer them
    };

    // An event's delivery, for as long as it lasts.
    class Delivering {
    public:
        Delivering(KeyRepeatGuard &guard, const Delivery &delivery)
            : guard_(guard)
        {
            guard_.deliveries_.push_back(delivery);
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
        qint64 at;                 // when it was taken, on the guard's clock
        const QObject *window;     // the window it was sent to
        QPointer<QWindow> ahead;   // the window a key typed before it opened, which its copy goes to
    };

    // A window a key opened, the keys typed after it to the window it was typed in go to until
    // the window system moves the focus.
    struct Opened {
        std::array<const QObject *, 2> from{}; // the window the key was typed in, and the one in front after it
        QPointer<QWindow> window;
        unsigned after = 0;  // the order of the key that opened it
        qint64 at = 0;       // when, on the guard's clock
    };

    // A key whose delivery closed the last pop-up (a menu chose a command), while the work it
    // queued has yet to run.
    struct Queued {
        const QObject *window;  // the window it was typed in
        const QObject *front;   // the active window once the pop-up closed
        Verdict verdict;
    };

    bool deliverKey(QObject *receiver, QKeyEvent *event, const Deliver &deliver);
    bool deliverShortcut(QObject *receiver, QEvent *event, const Deliver &deliver);
    bool deliverAs(QObject *receiver, QKeyEvent &press, bool marked, bool offered, const Deliver &deliver);
    void windowShownOrHidden(const QWidget &window, bool shown);
    void openedBy(const Verdict &verdict, std::array<const QObject *, 2> from, QWindow *window);
    void queueBehindWork(const QObject *window, const Verdict &verdict);
    bool waitsBehindWork(QObject *receiver, const QKeyEvent &event);
    void keepForCopy(QObject *window, const QKeyEvent &event, const Verdict &verdict);
    bool awaitsCopies() const;
    static bool fromWindowSystem(const QKeyEvent &event);
    std::optional<Delivery> handedOn(const QKeyEvent &event);
    Verdict verdictOf(const QKeyEvent &event, QObject *&receiver);
    Verdict judge(const Stroke &stroke);
    Verdict copied(const Stroke &stroke, QObject *&receiver);
    bool spent(const Verdict &verdict) const { return verdict.hold && verdict.hold == spent_; }
    void spend(const Verdict &verdict);
    bool deliveringKeyThatOnlyActs() const;
    static Stroke strokeOf(const QKeyEvent &event);

    std::vector<Delivery> deliveries_;
    std::optional<Stroke> last_;       // the last key event the window system delivered
    Verdict lastVerdict_;              // its verdict
    std::optional<Stroke> heldBack_;   // the last press held back from the shortcuts
    Key holdKey_;                      // the key of the current hold
    unsigned hold_ = 0;                // the current hold
    unsigned spent_ = 0;               // the hold that has acted as a command that acts once
    unsigned order_ = 0;               // the key events the window system delivered
    std::deque<Taken> taken_;          // oldest first
    Opened opened_;
    unsigned popupClosedBy_ = 0;        // the order of the key whose delivery last closed a pop-up
    std::optional<Queued> queued_;
    QObject queue_;                     // receives the mark behind a key's queued work; its marks end with it
    QElapsedTimer clock_;
    const QEvent *marked_ = nullptr;   // the marked copy being delivered
};
