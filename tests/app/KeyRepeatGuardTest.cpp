// A held key acts once on every control that acts once (a command that does not repeat, a link,
// the swatch, a push button, a window's Ctrl+W), with the key events as the X server delivers
// them: each repeat a release and a press with the same timestamp, which Qt marks as a repeat only
// when it has read both at once. The stepping commands and the keys a text field takes repeat as
// before.
#include "support/AppFixture.h"

#include "app/KeyRepeatGuard.h"
#include "app/MenuBar1.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowUpdate.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/LinkText.h"
#include "ui/controls/TabPanel.h"
#include "ui/windows/WindowPreferences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <ostream>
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

// What became of a press: whether the shortcut it sends to an action that does not repeat got
// through, and how the press itself went on to the window and its widgets.
enum class Outcome {
    Acts,     // the shortcut got through; the press went on as it came
    Passes,   // the shortcut was dropped; the press, which Qt marked, went on as it came
    Marked,   // the shortcut was dropped; the press went on marked as a repeat
    Dropped,  // the shortcut was dropped, and the press too
};

std::ostream &operator<<(std::ostream &out, Outcome outcome)
{
    const char *names[] = {"Acts", "Passes", "Marked", "Dropped"};
    return out << names[int(outcome)];
}

// Runs the steps through a guard and returns what became of each press. Every key event reaches
// the guard twice (the window, then the focused widget, as Qt forwards it; a marked press as its
// marked copy), and is never accepted or changed by it. A shortcut event to an action that
// repeats, or to anything else, always gets through; so do the releases.
std::vector<Outcome> run(const std::vector<Step> &steps)
{
    KeyRepeatGuard guard;
    QObject window, widget;
    QAction once, repeating;
    once.setAutoRepeat(false);
    repeating.setAutoRepeat(true);
    const auto deliver = [&](QKeyEvent &event) {
        event.setAccepted(false);
        KeyRepeatGuard::Pass first = KeyRepeatGuard::Pass::AsIs;
        for (QObject *receiver : {&window, &widget}) {
            const KeyRepeatGuard::Pass pass = guard.pass(receiver, &event);
            if (receiver == &window)
                first = pass;
            if (pass == KeyRepeatGuard::Pass::Marked) {
                // Qt forwards the marked copy to the widget.
                KeyRepeatGuard::deliverMarked(receiver, &event, [&](QObject *, QEvent *copy) {
                    EXPECT_TRUE(static_cast<QKeyEvent *>(copy)->isAutoRepeat());
                    EXPECT_EQ(static_cast<QKeyEvent *>(copy)->timestamp(), event.timestamp());
                    EXPECT_EQ(guard.pass(&widget, copy), KeyRepeatGuard::Pass::AsIs);
                    return true;
                });
                break;
            }
            if (pass == KeyRepeatGuard::Pass::Dropped)
                break;
            EXPECT_FALSE(event.isAccepted());
        }
        return first;
    };
    std::vector<Outcome> outcomes;
    for (const Step &step : steps) {
        const bool marked = step.kind == Step::MarkedPress || step.kind == Step::MarkedRelease;
        switch (step.kind) {
        case Step::Press:
        case Step::MarkedPress: {
            QKeyEvent override(QEvent::ShortcutOverride, step.key, Qt::ControlModifier, step.scanCode, 0, 0, {}, marked);
            override.setTimestamp(step.time);
            EXPECT_EQ(deliver(override), KeyRepeatGuard::Pass::AsIs);
            QShortcutEvent shortcut(QKeySequence(step.key | Qt::ControlModifier), 0);
            const bool fired = guard.pass(&once, &shortcut) == KeyRepeatGuard::Pass::AsIs;
            EXPECT_EQ(guard.pass(&repeating, &shortcut), KeyRepeatGuard::Pass::AsIs);
            EXPECT_EQ(guard.pass(&widget, &shortcut), KeyRepeatGuard::Pass::AsIs);
            QKeyEvent press(QEvent::KeyPress, step.key, Qt::ControlModifier, step.scanCode, 0, 0, {}, marked);
            press.setTimestamp(step.time);
            switch (deliver(press)) {
            case KeyRepeatGuard::Pass::AsIs:
                outcomes.push_back(fired ? Outcome::Acts : Outcome::Passes);
                break;
            case KeyRepeatGuard::Pass::Marked:
                outcomes.push_back(Outcome::Marked);
                break;
            case KeyRepeatGuard::Pass::Dropped:
                outcomes.push_back(Outcome::Dropped);
                break;
            }
            EXPECT_EQ(fired, outcomes.back() == Outcome::Acts);
            break;
        }
        case Step::Release:
        case Step::MarkedRelease: {
            QKeyEvent release(QEvent::KeyRelease, step.key, Qt::ControlModifier, step.scanCode, 0, 0, {}, marked);
            release.setTimestamp(step.time);
            EXPECT_EQ(deliver(release), KeyRepeatGuard::Pass::AsIs);
            break;
        }
        case Step::Leave:
        case Step::Return: {
            QApplicationStateChangeEvent change(step.kind == Step::Leave ? Qt::ApplicationInactive : Qt::ApplicationActive);
            EXPECT_EQ(guard.pass(qApp, &change), KeyRepeatGuard::Pass::AsIs);
            break;
        }
        }
    }
    return outcomes;
}

} // namespace

TEST(KeyRepeatGuard, ARepeatedPressIsMarkedAndActsOnNothingThatDoesNotRepeat)
{
    using S = Step;
    using O = Outcome;
    // Scan code 10 is the key "1": with Shift down it is pressed as "!", and released as "1"
    // once Shift is up.
    const struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<Outcome> outcomes; // per press
    } cases[] = {
        {"taps", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 180}, {S::Press, Qt::Key_K, 400}, {S::Release, Qt::Key_K, 470}},
         {O::Acts, O::Acts}},
        {"a hold Qt recognised",
         {{S::Press, Qt::Key_K, 100}, {S::MarkedRelease, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 600},
          {S::MarkedRelease, Qt::Key_K, 630}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Passes, O::Passes}},
        {"a hold as a busy machine delivers it",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600},
          {S::Release, Qt::Key_K, 630}, {S::Press, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Marked, O::Marked}},
        {"repeats without releases",
         {{S::Press, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Marked, O::Passes}},
        {"a tap after a hold",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600}, {S::Release, Qt::Key_K, 610},
          {S::Press, Qt::Key_K, 900}},
         {O::Acts, O::Marked, O::Acts}},
        {"Return held, marked or not",
         {{S::Press, Qt::Key_Return, 100}, {S::Release, Qt::Key_Return, 600}, {S::Press, Qt::Key_Return, 600},
          {S::MarkedRelease, Qt::Key_Return, 630}, {S::MarkedPress, Qt::Key_Return, 630}, {S::Release, Qt::Key_Return, 650},
          {S::Press, Qt::Key_Enter, 900}, {S::Press, Qt::Key_Enter, 930}},
         {O::Acts, O::Dropped, O::Dropped, O::Acts, O::Dropped}},
        // Nothing tells these from a repeat.
        {"two taps in the same millisecond", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 100}},
         {O::Acts, O::Marked}},
        {"another key released at the press's time", {{S::Press, Qt::Key_J, 100}, {S::Release, Qt::Key_J, 200}, {S::Press, Qt::Key_K, 200}},
         {O::Acts, O::Acts}},
        {"a key released in another program",
         {{S::Press, Qt::Key_R, 100}, {S::Leave}, {S::Return}, {S::Press, Qt::Key_R, 5000}},
         {O::Acts, O::Acts}},
        {"a key released under another name",
         {{S::Press, Qt::Key_Exclam, 100, 10}, {S::Release, Qt::Key_1, 200, 10}, {S::Press, Qt::Key_Exclam, 400, 10}},
         {O::Acts, O::Acts}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.steps), c.outcomes) << c.name;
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
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (guard_.pass(watched, event)) {
        case KeyRepeatGuard::Pass::AsIs:
            return false;
        case KeyRepeatGuard::Pass::Marked:
            // The marked copy goes the whole way again, this filter included.
            KeyRepeatGuard::deliverMarked(watched, event, [](QObject *receiver, QEvent *copy) { return qApp->notify(receiver, copy); });
            return true;
        case KeyRepeatGuard::Pass::Dropped:
            return true;
        }
        return false;
    }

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

    // The window X sends the keys to: the one in front. When that one closed, the window the
    // program activated then (Preferences gives the focus back), once the window system has
    // answered; when there is none (the batch's sheet, the palette), the window manager gives the
    // focus to the main window.
    QWindow &front()
    {
        if (!QGuiApplication::focusWindow())
            drain();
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

TEST_F(HeldKeyTest, AHeldKeyActsOnceOnEveryControlThatActsOnce)
{
    writePicture("media/b.png");
    ListBox &pictures = list();
    // A control made ready: its window shown, the control to focus, and what it has done so far.
    struct Ready {
        QWidget *control;
        std::function<int()> acts;
    };
    const auto opened = [this] { return int(desktop->openedUrls.size()); };
    const auto palettePage = [this](int page) -> WindowOptions & {
        WindowOptions &options = app->optionsWindow();
        options.showPalette();
        options.TabPanelPages->setValue(page);
        return options;
    };
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::function<Ready()> ready;
    } controls[] = {
        {"About's web link", Qt::Key_Return, Qt::NoModifier, "\r",
         [&] {
             app->FileAboutLumenCrafter_Action();
             return Ready{app->aboutWindow().StaticTextWebLink, opened};
         }},
        {"the colour swatch", Qt::Key_Space, Qt::NoModifier, " ",
         [&] { return Ready{palettePage(2).RectangleWatermarkColor, [this] { return desktop->colorPrompts; }}; }},
        {"the colour swatch", Qt::Key_Return, Qt::NoModifier, "\r",
         [&] { return Ready{palettePage(2).RectangleWatermarkColor, [this] { return desktop->colorPrompts; }}; }},
        {"the Media page's Add", Qt::Key_Space, Qt::NoModifier, " ",
         [&] {
             WindowOptions &options = palettePage(4);
             options.MediaWhere = path("media");
             options.FillMedia();
             EXPECT_TRUE(runUntil([&] { return !options.MediaFillRunning(); }));
             options.ListBoxMedia->setListIndex(0); // b.png
             EXPECT_TRUE(options.PushButtonMediaAdd->isEnabled());
             return Ready{options.PushButtonMediaAdd, [&] { return pictures.ListCount(); }};
         }},
        {"the update window's Visit our Site", Qt::Key_Space, Qt::NoModifier, " ",
         [&] {
             app->FileUpdate_Action();
             return Ready{app->updateWindow().PushButtonNews1, opened};
         }},
        // Preferences closes and gives the focus back to the palette, which the repeats reach.
        {"Ctrl+W in Preferences opened from the palette", Qt::Key_W, Qt::ControlModifier, {},
         [&] {
             QPointer<WindowOptions> options = &palettePage(0);
             activate(*options);
             app->FilePreferences_Action(); // hides the palette until Preferences closes
             QPointer<QWidget> preferences = &app->preferencesWindow();
             // The windows the keys closed: Preferences, then the palette it gave back.
             return Ready{preferences, [options, preferences] {
                              const bool closed = !preferences || !preferences->isVisible();
                              return int(closed) + int(closed && (!options || !options->isVisible()));
                          }};
         }},
    };
    for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
        for (const auto &c : controls) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(repeats));
            Ready ready = c.ready();
            activate(*ready.control->window());
            ready.control->setFocus();
            ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == ready.control || ready.control->isWindow(); }));
            const int before = ready.acts();
            hold(c.key, c.modifiers, repeats, c.text);
            drain();
            EXPECT_EQ(ready.acts(), before + 1);

            // A tap acts at once, as before.
            ready = c.ready();
            activate(*ready.control->window());
            ready.control->setFocus();
            const int beforeTap = ready.acts();
            tap(c.key, c.modifiers);
            EXPECT_EQ(ready.acts(), beforeTap + 1) << "tapped after the hold";
            // The update window blocks the main window and the windows it holds.
            if (app->hasUpdateWindow())
                app->updateWindow().close();
            drain();
        }
    }
}
