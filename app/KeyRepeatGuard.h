#pragma once
// A held key runs a command that does not repeat once. QAction::setAutoRepeat(false) alone does
// not hold on X11: the server sends each repeat of a held key as a release and a press with the
// same timestamp, and Qt marks the press as a repeat only when it has already read the press when
// it reads the release, which on a busy machine it often has not. The guard reads every key event
// on its way and drops the shortcut event that a repeated press sends to an action that does not
// repeat. It never accepts, drops or changes a key event: what reaches the widgets stays as it was.
//
// A press is a repeat when Qt marks it so, when it follows a release of the same key with the same
// timestamp and modifiers, or when it comes while that key is down. Two taps of a key within the
// same millisecond, as a test script may send them, therefore count as a repeat: nothing tells
// them from one.
//
// Held keys are forgotten when the program stops being the active one: the release of a key held
// then goes to another program (Show in File Manager hands the focus to the file manager).
#include <Qt>

#include <optional>
#include <vector>

class QEvent;
class QKeyEvent;
class QObject;

class KeyRepeatGuard {
public:
    // Reads an event on its way to `receiver`; true when the event is to be dropped. Only key
    // events, shortcut events and the application's state change are read: events of other
    // threads never reach the guard's state.
    bool drops(const QObject *receiver, const QEvent *event);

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

    std::vector<Key> down_;               // keys pressed and not yet released
    std::optional<Stroke> lastRelease_;
    std::optional<Stroke> press_;         // the press being delivered, until the next release
    bool repeating_ = false;              // press_ is a repeat
};
