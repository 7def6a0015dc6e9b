#pragma once
// Key events as the X server and Qt's accessibility bridge deliver them, through a key guard as
// the program's Application::notify delivers every event: the tests run on a plain
// QApplication.
#include "app/KeyRepeatGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>
#include <vector>

// Routes every event through a guard as the program's Application::notify does: the filter
// hands each event to the guard, which delivers it once more, past this filter, to its
// receiver. Ends with the test.
class GuardedEvents : public QObject {
public:
    bool on = true; // off: the events go as in a plain Qt program

    GuardedEvents() { qApp->installEventFilter(this); }
    ~GuardedEvents() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!on || passing(watched, event))
            return false;
        // A key event QApplication::notify hands on to the parents of a widget the guard has
        // delivered it to already, parents included.
        if (handed_.first == event && handed_.second && handedOn(watched, handed_.second))
            return true;
        handed_ = {};
        const bool toWindow = !watched->isWidgetType(); // a deferred delete ends its receiver
        guard_.deliver(watched, event, [this](QObject *receiver, QEvent *e) {
            const bool keyToWidget = receiver->isWidgetType() && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease);
            const QPointer<QObject> to = keyToWidget ? receiver : nullptr;
            passing_.emplace_back(receiver, e);
            const bool delivered = qApp->notify(receiver, e);
            passing_.pop_back();
            if (keyToWidget)
                handed_ = {e, to};
            return delivered;
        });
        // A window's event, the window system's or a copy, has come to its end.
        if (toWindow)
            handed_ = {};
        return true;
    }

private:
    // Whether `watched` is `delivered` or one of its parents, which QApplication::notify hands a
    // key event a widget did not take on to.
    static bool handedOn(const QObject *watched, const QObject *delivered)
    {
        if (delivered == watched)
            return true;
        return watched->isWidgetType() && delivered->isWidgetType()
            && static_cast<const QWidget *>(watched)->isAncestorOf(static_cast<const QWidget *>(delivered));
    }

    // The guard's own delivery, or the parents QApplication::notify hands it on to: the program's
    // notify sees neither.
    bool passing(const QObject *watched, const QEvent *event) const
    {
        return !passing_.empty() && passing_.back().second == event && handedOn(watched, passing_.back().first);
    }

    KeyRepeatGuard guard_;
    std::vector<std::pair<const QObject *, const QEvent *>> passing_; // the deliveries the guard makes, innermost last
    std::pair<const QEvent *, QPointer<QObject>> handed_;              // the last key event the guard delivered to a widget
};

// Qt's accessibility bridge as it is while an assistive client listens: it takes every key event
// the window system delivers to a window and posts a copy of it to that window, not spontaneous
// and stamped with time 0, once the client has answered; none of a key the client keeps.
class ListeningBridge : public QObject {
public:
    enum class Copies {
        None,   // no client listens
        AtOnce, // the client answers before the next event
        Late,   // the client answers once the key's events have all come
    };
    Copies copies = Copies::None;
    std::function<bool(const QKeyEvent &)> keeps = [](const QKeyEvent &) { return false; };

    ListeningBridge() { qApp->installEventFilter(this); }
    ~ListeningBridge() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (copies == Copies::None || watched->isWidgetType() || !event->spontaneous()
            || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto &key = *static_cast<const QKeyEvent *>(event);
        if (!keeps(key))
            QCoreApplication::postEvent(watched, new QKeyEvent(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                                                               key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count()));
        return true;
    }
};

inline const char *nameOf(ListeningBridge::Copies copies)
{
    switch (copies) {
    case ListeningBridge::Copies::None:
        return "no client listening";
    case ListeningBridge::Copies::AtOnce:
        return "copies at once";
    case ListeningBridge::Copies::Late:
        return "copies late";
    }
    return "";
}

// How the X server's repeats of a held key reach the program.
enum class Repeats {
    Marked,          // Qt read release and press at once and marked both
    Unmarked,        // Qt read the press after it had handled the release
    UnmarkedLater,   // the same, and the program ran its queued work between the two
};

inline const char *nameOf(Repeats repeats)
{
    switch (repeats) {
    case Repeats::Marked:
        return "marked";
    case Repeats::Unmarked:
        return "unmarked";
    case Repeats::UnmarkedLater:
        return "unmarked, work run between";
    }
    return "";
}

// Presses, releases, holds and taps as X delivers them to the window in front, through a guard,
// with a bridge behind it that listens as the test says.
class TypedKeys {
public:
    static constexpr int Repeated = 5; // repeats of each hold after its first press

    virtual ~TypedKeys() = default;

    // The window X sends the keys to.
    virtual QWindow &front() = 0;

    // Runs what the program has queued.
    virtual void drain() = 0;

    // A press as X delivers it: offered as a shortcut first, then to the focused widget unless a
    // shortcut took it; stamped with the time it was made.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text, bool marked)
    {
        QWindow &window = front();
        if (!qt_sendShortcutOverrideEvent(&window, now_, key, modifiers, text, marked))
            send(QEvent::KeyPress, window, key, modifiers, text, marked);
    }

    void release(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text, bool marked)
    {
        send(QEvent::KeyRelease, front(), key, modifiers, text, marked);
    }

    // Holds the key for its first press and `repeated` repeats, each repeat a release and a press
    // with the same timestamp, then lets it go.
    void hold(Qt::Key key, Qt::KeyboardModifiers modifiers, Repeats repeats, const QString &text = {}, int repeated = Repeated)
    {
        const bool marked = repeats == Repeats::Marked;
        press(key, modifiers, text, false);
        now_ += 500; // the delay before the first repeat
        for (int i = 0; i < repeated; ++i) {
            release(key, modifiers, text, marked);
            if (repeats == Repeats::UnmarkedLater)
                drain();
            press(key, modifiers, text, marked);
            now_ += 30;
        }
        release(key, modifiers, text, false);
        now_ += 200;
    }

    // A press and a release a moment apart, or in the same millisecond, as scripts and on-screen
    // keyboards send them.
    void tap(Qt::Key key, Qt::KeyboardModifiers modifiers, bool instant = false, const QString &text = {})
    {
        press(key, modifiers, text, false);
        now_ += instant ? 0 : 80;
        release(key, modifiers, text, false);
        now_ += instant ? 1 : 200;
    }

    // Ctrl held while `key` is tapped.
    void chord(Qt::Key key)
    {
        press(Qt::Key_Control, Qt::ControlModifier, {}, false);
        now_ += 40;
        tap(key, Qt::ControlModifier);
        release(Qt::Key_Control, Qt::NoModifier, {}, false);
        now_ += 40;
    }

    // Each character of `text` tapped at typing speed.
    void type(const QString &text)
    {
        for (const QChar c : text)
            tap(Qt::Key(QKeySequence(QString(c.toUpper()))[0].key()), Qt::NoModifier, false, QString(c));
    }

    ListeningBridge bridge_; // behind the guard, as the program's notify runs before every filter
    GuardedEvents guarded_;
    quint64 now_ = 1000; // the X server's clock, in milliseconds

private:
    void send(QEvent::Type type, QWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text, bool marked)
    {
        QKeyEvent event(type, key, modifiers, text, marked);
        event.setTimestamp(now_);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(&window, &event); // as QTest delivers a key: spontaneous, as the window system's are
        if (bridge_.copies == ListeningBridge::Copies::AtOnce)
            QCoreApplication::sendPostedEvents(&window, type);
    }
};
