// A held key acts once on every control that acts once (a command that does not repeat, a link,
// the swatch, a push button, a window's Ctrl+W), with the key events as the X server delivers
// them: each repeat a release and a press with the same timestamp, which Qt marks as a repeat only
// when it has read both at once. The stepping commands and the keys a text field takes repeat as
// before.
#include "support/AppFixture.h"

#include "GuardedKeys.h"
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
#include "ui/windows/WindowPresets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <utility>
#include <ostream>
#include <vector>

namespace {

// ---- The guard alone, fed the events Qt sends on a key's way --------------------------------

struct Step {
    enum Kind {
        Press,          // a press as the window system delivers it, offered as a shortcut
        MarkedPress,    // a press Qt marked as a repeat
        OpeningPress,   // a press whose delivery opens a window
        PopupPress,     // a press whose delivery opens or closes a pop-up: a menu, a completer's list
        Release,
        MarkedRelease,  // the release of a pair Qt recognised as a repeat
        TakenPress,     // a press the accessibility bridge takes at the window, offered as a shortcut first
        TakenRelease,
        CopiedPress,    // the copy of a taken press the bridge posts: not spontaneous, stamped with time 0
        CopiedRelease,
        Leave,          // the program stops being the active one
        Return,
    };
    Kind kind;
    Qt::Key key = Qt::Key_K;
    quint64 time = 0;
    quint32 scanCode = 0;
};

// What became of a press: whether the shortcut it sends to an action that does not repeat got
// through, and how the press itself went on to the window's widget. A copied press is offered
// as no shortcut by the window system: it Acts when it reaches the widget as it came.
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

// Delivers key events through a guard as Qt does: to the window, which hands each on to its
// widget within its own delivery (the accessibility bridge, when it listens, takes the window
// system's events at the window instead).
class Keys {
public:
    enum class Reached { Event, Marked, Nothing };

    // The key event as it went on to the widget.
    enum class Shows { Nothing, Prompt, Popup };

    Reached deliver(QKeyEvent &event, bool taken = false, Shows shows = Shows::Nothing)
    {
        event.setAccepted(false);
        Reached reached = Reached::Nothing;
        guard_.deliver(&window_, &event, [&](QObject *, QEvent *atWindow) {
            if (taken)
                return true;
            return guard_.deliver(&widget_, atWindow, [&](QObject *, QEvent *got) {
                const auto &key = *static_cast<QKeyEvent *>(got);
                EXPECT_EQ(key.timestamp(), event.timestamp());
                reached = key.isAutoRepeat() && !event.isAutoRepeat() ? Reached::Marked : Reached::Event;
                if (shows != Shows::Nothing)
                    show(shows == Shows::Prompt ? prompt_ : popup_);
                return true;
            });
        });
        // Only a press offered as a shortcut while copies are awaited is taken as overridden.
        if (event.type() != QEvent::ShortcutOverride)
            EXPECT_FALSE(event.isAccepted());
        return reached;
    }

    // Whether the shortcut event got through to `action`.
    bool fires(QAction &action, Qt::Key key)
    {
        QShortcutEvent shortcut(QKeySequence(key | Qt::ControlModifier), 0);
        bool fired = false;
        guard_.deliver(&action, &shortcut, [&](QObject *, QEvent *) { return fired = true; });
        return fired;
    }

private:
    void show(QWidget &window)
    {
        QShowEvent show;
        guard_.deliver(&window, &show, [](QObject *, QEvent *) { return true; });
    }

    KeyRepeatGuard guard_;
    QObject window_, widget_;
    QWidget prompt_;
    QWidget popup_{nullptr, Qt::Popup};
};

std::unique_ptr<QKeyEvent> keyEvent(QEvent::Type type, const Step &step, bool marked)
{
    auto event = std::make_unique<QKeyEvent>(type, step.key, Qt::ControlModifier, step.scanCode, 0, 0, QString(), marked);
    event->setTimestamp(step.time);
    return event;
}

// The window system's event: spontaneous, stamped with the time it was made.
std::unique_ptr<QKeyEvent> spontaneous(QEvent::Type type, const Step &step, bool marked)
{
    auto event = keyEvent(type, step, marked);
    QSpontaneKeyEvent::setSpontaneous(event.get());
    return event;
}

// Runs the steps through a guard and returns what became of each press that reached the window's
// widget or was kept from it. A shortcut event to an action that repeats, or to anything else,
// always gets through; so do the releases.
std::vector<Outcome> run(const std::vector<Step> &steps)
{
    Keys keys;
    QAction once, repeating;
    once.setAutoRepeat(false);
    repeating.setAutoRepeat(true);
    std::vector<Outcome> outcomes;
    const auto outcome = [&](Keys::Reached reached, bool fired) {
        switch (reached) {
        case Keys::Reached::Event:
            outcomes.push_back(fired ? Outcome::Acts : Outcome::Passes);
            break;
        case Keys::Reached::Marked:
            outcomes.push_back(Outcome::Marked);
            break;
        case Keys::Reached::Nothing:
            outcomes.push_back(Outcome::Dropped);
            break;
        }
        EXPECT_EQ(fired, outcomes.back() == Outcome::Acts);
    };
    for (const Step &step : steps) {
        const bool marked = step.kind == Step::MarkedPress || step.kind == Step::MarkedRelease;
        switch (step.kind) {
        case Step::Press:
        case Step::MarkedPress:
        case Step::OpeningPress:
        case Step::PopupPress:
        case Step::TakenPress: {
            keys.deliver(*spontaneous(QEvent::ShortcutOverride, step, marked));
            const bool fired = keys.fires(once, step.key);
            const bool stepped = keys.fires(repeating, step.key);
            const Keys::Shows shows = step.kind == Step::OpeningPress ? Keys::Shows::Prompt
                : step.kind == Step::PopupPress                       ? Keys::Shows::Popup
                                                                      : Keys::Shows::Nothing;
            const Keys::Reached reached = keys.deliver(*spontaneous(QEvent::KeyPress, step, marked), step.kind == Step::TakenPress, shows);
            if (step.kind == Step::TakenPress)
                break;
            // Only the rest of a hold that has acted reaches nothing at all.
            EXPECT_EQ(stepped, reached != Keys::Reached::Nothing || step.key == Qt::Key_Return || step.key == Qt::Key_Enter);
            outcome(reached, fired);
            break;
        }
        case Step::Release:
        case Step::MarkedRelease:
        case Step::TakenRelease: {
            keys.deliver(*spontaneous(QEvent::KeyRelease, step, marked), step.kind == Step::TakenRelease);
            break;
        }
        case Step::CopiedPress: {
            const Keys::Reached reached = keys.deliver(*keyEvent(QEvent::KeyPress, {step.kind, step.key, 0, step.scanCode}, false));
            outcome(reached, reached == Keys::Reached::Event);
            break;
        }
        case Step::CopiedRelease: {
            keys.deliver(*keyEvent(QEvent::KeyRelease, {step.kind, step.key, 0, step.scanCode}, false));
            break;
        }
        case Step::Leave:
        case Step::Return:
            break;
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
        {"instant taps", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 101}, {S::Release, Qt::Key_K, 101}},
         {O::Acts, O::Acts}},
        {"a hold Qt recognised",
         {{S::Press, Qt::Key_K, 100}, {S::MarkedRelease, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 600},
          {S::MarkedRelease, Qt::Key_K, 630}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Passes, O::Passes}},
        {"a hold as a busy machine delivers it",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600},
          {S::Release, Qt::Key_K, 630}, {S::Press, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Marked, O::Marked}},
        // The release went to a window a prompt blocked, and never came.
        {"a press after a lost release", {{S::Press, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 600}, {S::MarkedPress, Qt::Key_K, 630}},
         {O::Acts, O::Acts, O::Passes}},
        {"a tap after a hold",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600}, {S::Release, Qt::Key_K, 610},
          {S::Press, Qt::Key_K, 900}},
         {O::Acts, O::Marked, O::Acts}},
        {"Return held, marked or not",
         {{S::Press, Qt::Key_Return, 100}, {S::Release, Qt::Key_Return, 600}, {S::Press, Qt::Key_Return, 600},
          {S::MarkedRelease, Qt::Key_Return, 630}, {S::MarkedPress, Qt::Key_Return, 630}, {S::Release, Qt::Key_Return, 650},
          {S::Press, Qt::Key_Enter, 900}, {S::Press, Qt::Key_Enter, 930}},
         {O::Acts, O::Dropped, O::Dropped, O::Acts, O::Acts}},
        // Nothing tells these from a repeat.
        {"two taps in the same millisecond", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 100}, {S::Press, Qt::Key_K, 100}},
         {O::Acts, O::Marked}},
        // The test library stamps its events with time 0: only the mark tells.
        {"taps without a time", {{S::Press, Qt::Key_K, 0}, {S::Release, Qt::Key_K, 0}, {S::Press, Qt::Key_K, 0}, {S::Release, Qt::Key_K, 0}},
         {O::Acts, O::Acts}},
        {"another key released at the press's time", {{S::Press, Qt::Key_J, 100}, {S::Release, Qt::Key_J, 200}, {S::Press, Qt::Key_K, 200}},
         {O::Acts, O::Acts}},
        {"a key released in another program",
         {{S::Press, Qt::Key_R, 100}, {S::Leave}, {S::Return}, {S::Press, Qt::Key_R, 5000}},
         {O::Acts, O::Acts}},
        {"a key released under another name",
         {{S::Press, Qt::Key_Exclam, 100, 10}, {S::Release, Qt::Key_1, 200, 10}, {S::Press, Qt::Key_Exclam, 400, 10}},
         {O::Acts, O::Acts}},
        // Once the hold has opened a window, the rest of it reaches nothing, marked or not.
        {"a hold that opens a window",
         {{S::OpeningPress, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::Press, Qt::Key_K, 600},
          {S::MarkedRelease, Qt::Key_K, 630}, {S::MarkedPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650},
          {S::Press, Qt::Key_K, 900}},
         {O::Acts, O::Dropped, O::Dropped, O::Acts}},
        // Pop-ups come and go as typing and stepping keys go on: only a key that never types or
        // steps spends its hold on one, so that a held Escape closes one thing.
        {"a hold whose presses open and close pop-ups",
         {{S::PopupPress, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::PopupPress, Qt::Key_K, 600},
          {S::Release, Qt::Key_K, 630}, {S::PopupPress, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650},
          {S::Press, Qt::Key_K, 900}},
         {O::Acts, O::Marked, O::Marked, O::Acts}},
        {"Escape held, closing a pop-up",
         {{S::PopupPress, Qt::Key_Escape, 100}, {S::Release, Qt::Key_Escape, 600}, {S::Press, Qt::Key_Escape, 600},
          {S::MarkedRelease, Qt::Key_Escape, 630}, {S::MarkedPress, Qt::Key_Escape, 630}, {S::Release, Qt::Key_Escape, 650},
          {S::Press, Qt::Key_Escape, 900}},
         {O::Acts, O::Dropped, O::Dropped, O::Acts}},
        {"a hold whose first repeat opens a window",
         {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::OpeningPress, Qt::Key_K, 600},
          {S::Release, Qt::Key_K, 630}, {S::Press, Qt::Key_K, 630}, {S::Release, Qt::Key_K, 650}},
         {O::Acts, O::Marked, O::Dropped}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.steps), c.outcomes) << c.name;
}

// With an assistive client listening, the accessibility bridge takes every key event the window
// system delivers to a window and posts a copy once the client has answered: the copy, stamped
// with time 0, is the event it copies, whenever it comes.
TEST(KeyRepeatGuard, AnEventTheAccessibilityBridgeCopiesTakesTheVerdictOfTheEventItCopies)
{
    using S = Step;
    using O = Outcome;
    const struct {
        const char *name;
        std::vector<Step> steps;
        std::vector<Outcome> outcomes; // per press reaching the widget
    } cases[] = {
        {"a tap, the copy of its press before its release",
         {{S::TakenPress, Qt::Key_Space, 100}, {S::CopiedPress, Qt::Key_Space}, {S::TakenRelease, Qt::Key_Space, 180},
          {S::CopiedRelease, Qt::Key_Space}},
         {O::Acts}},
        {"taps and instant taps, copied late",
         {{S::TakenPress, Qt::Key_Space, 100}, {S::TakenRelease, Qt::Key_Space, 100}, {S::TakenPress, Qt::Key_Space, 101},
          {S::TakenRelease, Qt::Key_Space, 101}, {S::CopiedPress, Qt::Key_Space}, {S::CopiedRelease, Qt::Key_Space},
          {S::CopiedPress, Qt::Key_Space}, {S::CopiedRelease, Qt::Key_Space}, {S::TakenPress, Qt::Key_Space, 400},
          {S::CopiedPress, Qt::Key_Space}},
         {O::Acts, O::Acts, O::Acts}},
        {"Return tapped three times",
         {{S::TakenPress, Qt::Key_Return, 100}, {S::CopiedPress, Qt::Key_Return}, {S::TakenRelease, Qt::Key_Return, 150},
          {S::CopiedRelease, Qt::Key_Return}, {S::TakenPress, Qt::Key_Return, 300}, {S::TakenRelease, Qt::Key_Return, 350},
          {S::CopiedPress, Qt::Key_Return}, {S::CopiedRelease, Qt::Key_Return}, {S::TakenPress, Qt::Key_Return, 500},
          {S::CopiedPress, Qt::Key_Return}},
         {O::Acts, O::Acts, O::Acts}},
        {"a hold, each repeat copied late",
         {{S::TakenPress, Qt::Key_Space, 100}, {S::TakenRelease, Qt::Key_Space, 600}, {S::TakenPress, Qt::Key_Space, 600},
          {S::CopiedPress, Qt::Key_Space}, {S::CopiedRelease, Qt::Key_Space}, {S::CopiedPress, Qt::Key_Space},
          {S::TakenRelease, Qt::Key_Space, 630}, {S::TakenPress, Qt::Key_Space, 630}, {S::CopiedRelease, Qt::Key_Space},
          {S::CopiedPress, Qt::Key_Space}},
         {O::Acts, O::Marked, O::Marked}},
        // The repeated Return is dropped before the bridge takes it: no copy of it comes.
        {"Return held, then tapped",
         {{S::TakenPress, Qt::Key_Return, 100}, {S::TakenRelease, Qt::Key_Return, 600}, {S::TakenPress, Qt::Key_Return, 600},
          {S::CopiedPress, Qt::Key_Return}, {S::CopiedRelease, Qt::Key_Return}, {S::TakenRelease, Qt::Key_Return, 650},
          {S::TakenPress, Qt::Key_Return, 900}, {S::CopiedRelease, Qt::Key_Return}, {S::CopiedPress, Qt::Key_Return}},
         {O::Acts, O::Acts}},
        // A press the client kept has no copy.
        {"a press the client kept", {{S::TakenPress, Qt::Key_J, 100}, {S::TakenPress, Qt::Key_K, 200}, {S::CopiedPress, Qt::Key_K}},
         {O::Acts}},
        // A press no bridge took, sent by the program itself, is judged by its mark alone.
        {"a press of the program's own", {{S::Press, Qt::Key_K, 100}, {S::Release, Qt::Key_K, 600}, {S::CopiedPress, Qt::Key_K}},
         {O::Acts, O::Acts}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.steps), c.outcomes) << c.name;
}

// ---- The program's own menus, with the key events Qt makes of what X sends ------------------

class HeldKeyTest : public AppFixture, public TypedKeys {
protected:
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
    QWindow &front() override
    {
        if (!QGuiApplication::focusWindow())
            drain();
        if (!QGuiApplication::focusWindow())
            activate(app->mainWindow());
        return *QGuiApplication::focusWindow();
    }

    void drain() override { AppFixture::drain(); }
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
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::Late})
    for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
        bridge_.copies = copies;
        for (const auto &c : commands) {
            SCOPED_TRACE(nameOf(copies));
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
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        bridge_.copies = copies;
        for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
            for (const auto &c : controls) {
                SCOPED_TRACE(std::string(c.name) + ", " + nameOf(repeats) + ", " + nameOf(copies));
                Ready ready = c.ready();
                activate(*ready.control->window());
                ready.control->setFocus();
                ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == ready.control || ready.control->isWindow(); }));
                const int before = ready.acts();
                hold(c.key, c.modifiers, repeats, c.text);
                drain();
                EXPECT_EQ(ready.acts(), before + 1);

                // A tap acts at once, as before; so does one whose release follows at once.
                for (const bool instant : {false, true}) {
                    ready = c.ready();
                    activate(*ready.control->window());
                    ready.control->setFocus();
                    const int beforeTap = ready.acts();
                    tap(c.key, c.modifiers, instant);
                    EXPECT_TRUE(runUntil([&] { return ready.acts() == beforeTap + 1; }))
                        << (instant ? "tapped at once" : "tapped") << " after the hold: " << ready.acts() - beforeTap;
                    // The update window blocks the main window and the windows it holds.
                    if (app->hasUpdateWindow())
                        app->updateWindow().close();
                    drain();
                }
            }
        }
    }
}

// A press that opens a prompt within its own delivery sends its release to the window the prompt
// blocks, and Qt drops it: the next press of the key is a press of its own.
TEST_F(HeldKeyTest, APressWhoseReleaseAPromptSwallowedIsFollowedByAPressOfItsOwn)
{
    int conversions = 0;
    QObject::connect(&entry("FileConvert"), &QAction::triggered, [&] { ++conversions; });
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<QWidget *()> focus;
        std::function<int()> acts;
    } keys[] = {
        {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, [this] { return &app->mainWindow(); }, [&] { return conversions; }},
        {"Return on the colour swatch", Qt::Key_Return, Qt::NoModifier,
         [this] {
             WindowOptions &options = app->optionsWindow();
             options.showPalette();
             options.TabPanelPages->setValue(2);
             return options.RectangleWatermarkColor;
         },
         [this] { return desktop->colorPrompts; }},
    };
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        bridge_.copies = copies;
        for (const auto &k : keys) {
            SCOPED_TRACE(std::string(k.name) + ", " + nameOf(copies));
            list().setListIndex(0);
            QWidget *control = k.focus();
            activate(*control->window());
            control->setFocus();
            drain();
            const int before = k.acts();
            for (int i = 1; i <= 3; ++i) {
                press(k.key, k.modifiers, {}, false); // its release never comes
                now_ += 300;
                EXPECT_TRUE(runUntil([&] { return k.acts() == before + i; })) << "press " << i << ": " << k.acts() - before;
            }
            release(k.key, k.modifiers, {}, false);
            drain();
        }
    }
}

// A hold whose click opens a window reaches nothing in it: Space held on "Save Settings as…"
// leaves the new preset's name as the window offers it.
TEST_F(HeldKeyTest, AHoldThatOpensAWindowReachesNothingInIt)
{
    WindowOptions &options = app->optionsWindow();
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        bridge_.copies = copies;
        for (const Repeats repeats : {Repeats::Marked, Repeats::Unmarked, Repeats::UnmarkedLater}) {
            SCOPED_TRACE(std::string(nameOf(repeats)) + ", " + nameOf(copies));
            options.showPalette();
            activate(options);
            options.PushButtonSaveSettingsAs->setFocus();
            ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == options.PushButtonSaveSettingsAs; }));
            PresetList &presets = *app->presetsWindow().ListBoxPresets;
            const int rows = presets.ListCount();
            hold(Qt::Key_Space, Qt::NoModifier, repeats, " ");
            drain();
            ASSERT_EQ(presets.ListCount(), rows + 1);
            const QLineEdit *editing = presets.ActiveCell();
            EXPECT_EQ(editing ? editing->text() : presets.Cell(presets.LastIndex(), 0), "New Preset");
            presets.commitEdit();
            app->presetsWindow().hide();
            drain();
        }
    }
}

// While the bridge's copies are awaited, a shortcut acts in the order of the keys: Alt+F opens the
// File menu after the copy of Alt's press has reached the program (which closes an open menu),
// and Return then chooses the menu's first entry.
TEST_F(HeldKeyTest, AMenuOpenedByItsKeysTakesReturnWithAListenerRunning)
{
    int added = 0;
    QObject::connect(&entry("FileAddFilesandFolders"), &QAction::triggered, [&] { ++added; });
    for (const auto copies : {ListeningBridge::Copies::None, ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        SCOPED_TRACE(nameOf(copies));
        bridge_.copies = copies;
        activate(app->mainWindow());
        const int before = added;
        press(Qt::Key_Alt, Qt::AltModifier, {}, false);
        now_ += 40;
        press(Qt::Key_F, Qt::AltModifier, "f", false);
        now_ += 60;
        release(Qt::Key_F, Qt::AltModifier, "f", false);
        now_ += 20;
        release(Qt::Key_Alt, Qt::NoModifier, {}, false);
        drain();
        ASSERT_TRUE(runUntil([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; })) << "the File menu is not open";
        tap(Qt::Key_Return, Qt::NoModifier);
        EXPECT_TRUE(runUntil([&] { return added == before + 1; }));
        drain();
        EXPECT_EQ(added, before + 1);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

// Beside a client, Ctrl+W typed at once after Ctrl+, closes the Preferences window Ctrl+, opened,
// as the window system sends it there once Ctrl+, has acted.
TEST_F(HeldKeyTest, CtrlWTypedAtOnceAfterCtrlCommaClosesPreferences)
{
    const auto preferencesOpen = [this] { return app->hasPreferencesWindow() && app->preferencesWindow().isVisible(); };
    for (const auto copies : {ListeningBridge::Copies::AtOnce, ListeningBridge::Copies::Late}) {
        SCOPED_TRACE(nameOf(copies));
        bridge_.copies = copies;
        activate(app->mainWindow());
        chord(Qt::Key_Comma);
        chord(Qt::Key_W);
        drain();
        EXPECT_FALSE(preferencesOpen());
        bridge_.copies = ListeningBridge::Copies::None;
        if (preferencesOpen())
            app->preferencesWindow().close();
        drain();
    }
}
