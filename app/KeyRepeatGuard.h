#pragma once
// A held key acts once on every control that acts once. Qt's X11 backend marks a key event as a
// repeat only when it has already read the press when it reads the release (the X server sends
// each repeat of a held key as a release and a press with the same timestamp), which on a busy
// machine it often has not; the controls that act once trust that mark, and a held key acted
// again at each repeat. The guard reads every key event on its way and recognises the repeats
// itself, in the one place every control depends on:
// - a repeated press Qt did not mark reaches the window and its widgets marked, so that every
//   control that looks at the mark (buttons and check boxes, links, the swatch, the windows' own
//   Ctrl+W and Escape) acts once, and the stepping keys and typing go on repeating as before;
// - a repeated Return or Enter is dropped: a default push button and a dialog act on every Return
//   press without looking at the mark, and nothing in the program types a line break;
// - the shortcut event a repeated press sends to an action that does not repeat is dropped (the
//   shortcut map acts before any widget sees the press).
// Repeats are recognised at the press, not by holding a release back until the press of the
// same time follows: a tap's release goes on at once, and no wait, however long, would cover a
// machine loaded enough. A button Space holds down is clicked by the first repeat's release
// then, not at the end of the hold: once either way.
//
// A press is a repeat when Qt marks it so, when it follows a release of the same key with the
// same timestamp and modifiers, or when it comes while that key is down. Two taps of a key within
// the same millisecond, as a test script may send them, therefore count as a repeat: nothing
// tells them from one.
//
// Held keys are forgotten when the program stops being the active one: the release of a key held
// then goes to another program (Show in File Manager hands the focus to the file manager).
#include <Qt>

#include <functional>
#include <optional>
#include <vector>

class QEvent;
class QKeyEvent;
class QObject;

class KeyRepeatGuard {
public:
    // What becomes of an event on its way to its receiver.
    enum class Pass {
        AsIs,     // delivered as it came
        Marked,   // a repeated press Qt did not mark: delivered as a copy marked as a repeat
        Dropped,  // not delivered
    };

    // Reads an event on its way to `receiver` and says how it goes on. Only key events, shortcut
    // events and the application's state change are read: events of other threads never reach
    // the guard's state.
    Pass pass(const QObject *receiver, const QEvent *event);

    // Delivers a press that `pass` found Marked through `deliver`, as a copy marked as a repeat;
    // the press takes the copy's acceptance. Returns what `deliver` returned.
    static bool deliverMarked(QObject *receiver, QEvent *press, const std::function<bool(QObject *, QEvent *)> &deliver);

private:
    // A key as the window system names it: the native scan code, which stays the same whatever
    // the modifiers make of the key code (Shift+1 is released as 1 once Shift is up); the key code
    // when the event has no scan code.
    struct Key {
        quint32 scanCode = 0;
        int code = 0;
        bool operator==(const Key &) const = default;
    };

    // One press or release as it was stamped.
    struct Stroke {
        Key key;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool operator==(const Stroke &) const = default;
    };

    static Stroke strokeOf(const QKeyEvent &event);
    void press(const QKeyEvent &event);
    void release(const QKeyEvent &event);
    bool isDown(const Key &key) const;
    Pass passPress(const QKeyEvent &event) const;
    bool dropsShortcut(const QObject *receiver) const;

    std::vector<Key> down_;               // keys pressed and not yet released
    std::optional<Stroke> lastRelease_;
    std::optional<Stroke> press_;         // the press being delivered, until the next release
    bool repeating_ = false;              // press_ is a repeat
};
