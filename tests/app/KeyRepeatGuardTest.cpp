// A held key runs a command that does not repeat once, with the key events as the X server
// delivers them: each repeat a release and a press with the same timestamp, which Qt marks as a
// repeat only when it has read both at once. The stepping commands and the keys a text field
// takes repeat as before.
#include "support/AppFixture.h"

#include "app/KeyRepeatGuard.h"
#include "app/MenuBar1.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <vector>

namespace {

// ---- The guard alone, fed the events Qt sends on a key's way --------------------------------

struct Step {
    enum Kind {
        Press,          // a press as the window system delivers it, offered as a shortcut
        MarkedPress,    // a press Qt marked as a repeat
        Release,
        MarkedRelease,  // the release of a pair Qt recognised as a repeat
        Leave,          // the program stops being the active one
        Return,
    };
    Kind kind;
    Qt::Key key = Qt::Key_K;
    quint64 time = 0;
    quint32 scanCode = 0;
};

// Runs the steps through a guard and returns, for each press, whether a shortcut event to an
// action that does not repeat got through. Every key event reaches the guard twice (the window,
// then the focused widget, as Qt forwards it) and is never dropped or accepted; a shortcut event
// to an action that repeats, or to anything but an action, is never dropped.
std::vector<bool> run(const std::vector<Step> &steps)
{
    KeyRepeatGuard guard;
    QObject window, widget;
    QAction once, repeating;
    once.setAutoRepeat(false);
    repeating.setAutoRepeat(true);
    const auto deliver = [&](QKeyEvent &event) {
        event.setAccepted(false);
        for (const QObject *receiver : {&window, &widget}) {
            EXPECT_FALSE(guard.drops(receiver, &event));
            EXPECT_FALSE(event.isAccepted());
        }
    };
    std::vector<bool> fired;
    for (const Step &step : steps) {
        const bool marked = step.kind == Step::MarkedPress || step.kind == Step::MarkedRelease;
        switch (step.kind) {
        case Step::Press:
        case Step::MarkedPress: {
            QKeyEvent override(QEvent::ShortcutOverride, step.key, Qt::ControlModifier, step.scanCode, 0, 0, {}, marked);
            override.setTimestamp(step.time);
            deliver(override);
            QShortcutEvent shortcut(QKeySequence(step.key | Qt::ControlModifier), 0);
            fired.push_back(!guard.drops(&once, &shortcut));
            EXPECT_FALSE(guard.drops(&repeating, &shortcut));
            EXPECT_FALSE(guard.drops(&widget, &shortcut));
            break;
        }
        case Step::Release:
        case Step::MarkedRelease: {
            QKeyEvent release(QEvent::KeyRelease, step.key, Qt::ControlModifier, step.scanCode, 0, 0, {}, marked);
            release.setTimestamp(step.time);
            deliver(release);
            break;
        }
        case Step::Leave:
        case Step::Return: {
            QApplicationStateChangeEvent change(step.kind == Step::Leave ? Qt::ApplicationInactive : Qt::ApplicationActive);
            EXPECT_FALSE(guard.drops(qApp, &change));
            break;
        }
        }
    }
    return fired;
}

} // namespace

TEST(KeyRepeatGuard, ARepeatedPressIsDroppedForAnActionThatDoesNotRepeat)
{
    using S = Step;
    // Scan code 10 is the key "1": with Shift down it is pressed as "!", and released as "1"
    // once Shift is up.
    const struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<bool> fired; // per press
    } cases[] = {
        {"taps", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 180}, {S::Press, Qt::Key_K, 400}, {S::Release, Qt::Key_K, 470}},
         {true, true}},
        {"a hold Qt recognised",
         {{S::Press, Qt::Key_K, 100}, {S::MarkedRelease, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 600},
          {S::MarkedRelease, Qt::Key_K, 630}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {true, false, false}},
        {"a hold as a busy machine delivers it",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600},
          {S::Release, Qt::Key_K, 630}, {S::Press, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {true, false, false}},
        {"repeats without releases",
         {{S::Press, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {true, false, false}},
        {"a tap after a hold",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600}, {S::Release, Qt::Key_K, 610},
          {S::Press, Qt::Key_K, 900}},
         {true, false, true}},
        // Nothing tells these from a repeat.
        {"two taps in the same millisecond", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 100}},
         {true, false}},
        {"another key released at the press's time", {{S::Press, Qt::Key_J, 100}, {S::Release, Qt::Key_J, 200}, {S::Press, Qt::Key_K, 200}},
         {true, true}},
        {"a key released in another program",
         {{S::Press, Qt::Key_R, 100}, {S::Leave}, {S::Return}, {S::Press, Qt::Key_R, 5000}},
         {true, true}},
        {"a key released under another name",
         {{S::Press, Qt::Key_Exclam, 100, 10}, {S::Release, Qt::Key_1, 200, 10}, {S::Press, Qt::Key_Exclam, 400, 10}},
         {true, true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.steps), c.fired) << c.name;
}

// ---- The program's own menus, with the key events Qt makes of what X sends ------------------

namespace {

// Routes every event through a guard as the program's Application::notify does (the tests run
// on a plain QApplication). Ends with the test.
class GuardedEvents : public QObject {
public:
    GuardedEvents() { qApp->installEventFilter(this); }
    ~GuardedEvents() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override { return guard_.drops(watched, event); }

private:
    KeyRepeatGuard guard_;
};

// How the X server's repeats of a held key reach the program.
enum class Repeats {
    Marked,          // Qt read release and press at once and marked both
    Unmarked,        // Qt read the press after it had handled the release
    UnmarkedLater,   // the same, and the program ran its queued work between the two
};

const char *nameOf(Repeats repeats)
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

} // namespace

class HeldKeyTest : public AppFixture {
protected:
    static constexpr int Repeated = 5; // repeats of each hold after its first press

    void SetUp() override
    {
        AppFixture::SetUp();
        startApp();
        app->addFile(writePicture("in/a.png"));
        drain();
    }

    ListBox &list() { return *app->mainWindow().ListBoxFiles; }

    QAction &entry(const char *name)
    {
        QAction *action = app->MenuBar1().item(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return *action;
    }

    // Brings the window in front, as a click on it would.
    void activate(QWidget &window)
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, Waiting::Deadline));
    }

    // The window X sends the keys to: the one in front; when that one closed (the batch's sheet,
    // the palette), the window manager gives the focus to the main window.
    QWindow &front()
    {
        if (!QGuiApplication::focusWindow())
            activate(app->mainWindow());
        return *QGuiApplication::focusWindow();
    }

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

    // Holds the key for its first press and `Repeated` repeats, each repeat a release and a press
    // with the same timestamp, then lets it go.
    void hold(Qt::Key key, Qt::KeyboardModifiers modifiers, Repeats repeats, const QString &text = {})
    {
        const bool marked = repeats == Repeats::Marked;
        press(key, modifiers, text, false);
        now_ += 500; // the delay before the first repeat
        for (int i = 0; i < Repeated; ++i) {
            release(key, modifiers, text, marked);
            if (repeats == Repeats::UnmarkedLater)
                drain();
            press(key, modifiers, text, marked);
            now_ += 30;
        }
        release(key, modifiers, text, false);
        now_ += 200;
    }

    // A press and a release a moment apart.
    void tap(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        press(key, modifiers, {}, false);
        now_ += 80;
        release(key, modifiers, {}, false);
        now_ += 200;
    }

    GuardedEvents guarded_;
    quint64 now_ = 1000; // the X server's clock, in milliseconds

private:
    void send(QEvent::Type type, QWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text, bool marked)
    {
        QKeyEvent event(type, key, modifiers, text, marked);
        event.setTimestamp(now_);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(&window, &event); // as QTest delivers a key: spontaneous, as the window system's are
    }
};

TEST_F(HeldKeyTest, AHeldShortcutRunsACommandOnceAndASteppingCommandAtEachRepeat)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int runs; // for a hold
    } commands[] = {
        {"FileConvert", Qt::Key_K, Qt::ControlModifier, 1},
        {"FileRevealinFinder", Qt::Key_R, Qt::ControlModifier, 1},
        {"WindowOptionsMenu", Qt::Key_1, Qt::ControlModifier, 1},
        {"BrightnessIncrease", Qt::Key_Equal, Qt::ControlModifier, 1 + Repeated},
        {"ContrastReduce", Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier, 1 + Repeated},
    };
    for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
        for (const auto &c : commands) {
            list().setListIndex(0); // a batch ends with no row selected
            drain();
            activate(app->mainWindow());
            int runs = 0;
            const QMetaObject::Connection counting = QObject::connect(&entry(c.name), &QAction::triggered, [&] { ++runs; });
            hold(c.key, c.modifiers, repeats);
            drain();
            EXPECT_EQ(runs, c.runs) << c.name << ", " << nameOf(repeats);
            // The hold has ended: the next press is a command of its own.
            activate(app->mainWindow());
            tap(c.key, c.modifiers);
            drain();
            EXPECT_EQ(runs, c.runs + 1) << c.name << " tapped after the hold, " << nameOf(repeats);
            QObject::disconnect(counting);
        }
    }
}

TEST_F(HeldKeyTest, AKeyHeldInATextFieldReachesTheFieldAtEachRepeat)
{
    QApplication::clipboard()->setText("ab");
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;       // the key's text
        QString before;     // the field's text, the cursor at its start
        QString after;      // the field's text after the hold
        int conversions;
    } cases[] = {
        {Qt::Key_X, Qt::NoModifier, "x", "", QString("x").repeated(1 + Repeated), 0},
        {Qt::Key_V, Qt::ControlModifier, {}, "", QString("ab").repeated(1 + Repeated), 0}, // the field's own Paste
        {Qt::Key_K, Qt::ControlModifier, {}, "prefix", "prefix", 1}, // Batch Convert, never the field's delete to the end
    };
    WindowOptions &options = app->optionsWindow();
    QLineEdit &field = *options.findChild<QLineEdit *>("EditFieldPrefix");
    for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked}) {
        for (const auto &c : cases) {
            activate(options);
            field.setFocus();
            ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == &field; }));
            field.setText(c.before);
            field.setCursorPosition(0);
            int conversions = 0;
            const QMetaObject::Connection counting = QObject::connect(&entry("FileConvert"), &QAction::triggered, [&] { ++conversions; });
            hold(c.key, c.modifiers, repeats, c.text);
            drain();
            EXPECT_EQ(field.text(), c.after) << c.key << ", " << nameOf(repeats);
            EXPECT_EQ(conversions, c.conversions) << c.key << ", " << nameOf(repeats);
            QObject::disconnect(counting);
        }
    }
}

TEST_F(HeldKeyTest, AKeyReleasedInAnotherProgramIsNotHeldOnReturn)
{
    app->prefs->root().SetString("SWhere", "Default");
    activate(app->mainWindow());
    // Show in File Manager hands the focus to the file manager, which gets the release.
    press(Qt::Key_R, Qt::ControlModifier, {}, false);
    ASSERT_EQ(desktop->openedUrls.size(), 1);
    for (const Qt::ApplicationState state : {Qt::ApplicationInactive, Qt::ApplicationActive}) {
        QApplicationStateChangeEvent change(state);
        QCoreApplication::sendEvent(qApp, &change);
    }
    activate(app->mainWindow());
    now_ += 5000;
    tap(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(desktop->openedUrls.size(), 2);
}
