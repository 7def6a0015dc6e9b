// The About box and the Preferences window.
#include "support/AppFixture.h"

#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "prefs/plist.h"
#include "ui/controls/Canvas.h"
#include "ui/controls/LinkText.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <ostream>

// Lets a failing EXPECT_EQ on QString values show the text in quotes in the GoogleTest message.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

class AboutPreferencesTest : public AppFixture {
protected:
    WindowOptions &options() { return app->optionsWindow(); }
    plistDict &root() { return app->prefs->root(); }
    // Closes a window as its close box does and waits until it is deleted.
    static void closeNow(QWidget &window)
    {
        // The QPointer becomes null only when the window object is destroyed, so the wait below
        // lasts until its deletion has run, not merely until it is hidden.
        const QPointer<QWidget> closed(&window);
        window.close();
        EXPECT_TRUE(runUntil([&] { return closed.isNull(); }));
    }
};

TEST_F(AboutPreferencesTest, AboutShowsTheVersionAndNoticeAndOpensItsLinks)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    WindowAbout &about = app->aboutWindow();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.size(), QSize(300, 300));
    const QStringList lines = about.StaticTextVersion->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "2.0.1 build 070827");
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_EQ(about.StaticTextName->text(), "LumenCrafter");
    // Plain text, so the two-line version string is shown exactly as written and is never read as
    // markup.
    EXPECT_EQ(about.StaticTextVersion->textFormat(), Qt::PlainText);

    // The clicks are checked through desktop->openedUrls in the order made: the web link opens as
    // its own text, and the mail link gets mailto: in front, which its shown text lacks.
    QTest::mouseClick(about.StaticTextWebLink, Qt::LeftButton);
    QTest::mouseClick(about.StaticTextMailLink, Qt::LeftButton);
    ASSERT_EQ(desktop->openedUrls.size(), 2);
    EXPECT_EQ(desktop->openedUrls[0], QUrl(about.StaticTextWebLink->text()));
    EXPECT_EQ(desktop->openedUrls[1].toString(), "mailto:" + about.StaticTextMailLink->text());
    EXPECT_FALSE(about.StaticTextMailLink->text().startsWith("mailto:"));

    // The icon fills the canvas from its top-left corner.
    const QImage canvas = about.CanvasIcon->grab().toImage();
    // The canvas is 128×128 and (64, 64) is its middle; that pixel differs from the window colour
    // only if the icon was drawn over it.
    EXPECT_EQ(canvas.size(), QSize(128, 128));
    EXPECT_NE(canvas.pixelColor(64, 64), about.palette().color(QPalette::Window));
}

TEST_F(AboutPreferencesTest, AboutHidesTheOptionsWindowAndGivesItBackAsItWas)
{
    startApp();
    // In the third case the second command finds the options already hidden by the first and keeps
    // that as their state, so closing About leaves them hidden.
    const struct {
        bool visibleBefore;
        int commands; // a second About while open finds the options hidden
        bool visibleAfter;
    } cases[] = {{true, 1, true}, {false, 1, false}, {true, 2, false}};
    for (const auto &c : cases) {
        options().setVisible(c.visibleBefore);
        for (int i = 0; i < c.commands; ++i)
            app->FileAboutLumenCrafter_Action();
        EXPECT_FALSE(options().isVisible());
        closeNow(app->aboutWindow());
        // The streamed values name the failing case.
        EXPECT_EQ(options().isVisible(), c.visibleAfter) << c.visibleBefore << " " << c.commands;
    }
}

TEST_F(AboutPreferencesTest, CtrlWAndEscapeCloseBothWindowsAsTheCloseBoxDoes)
{
    startApp();
    using Open = bool (App::*)();
    using Has = bool (App::*)() const;
    // Pointers to members let one loop drive both windows through their open command, their
    // presence query and their window.
    const struct {
        Open open;
        Has has;
        QWidget *(*window)(App &);
    } windows[] = {
        {&App::FileAboutLumenCrafter_Action, &App::hasAboutWindow, [](App &a) -> QWidget * { return &a.aboutWindow(); }},
        {&App::FilePreferences_Action, &App::hasPreferencesWindow, [](App &a) -> QWidget * { return &a.preferencesWindow(); }},
    };
    // Plain W must leave the window open; Ctrl+W, with or without Shift, and Escape must close it.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } keys[] = {
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Escape, Qt::NoModifier, true},
    };
    for (const auto &w : windows) {
        for (const auto &k : keys) {
            // Names the key combination in failure messages, for example Ctrl+Shift+W.
            SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
            // Shown before each open, so a closing key is expected to bring the options window
            // back visible, as the close box does.
            options().show();
            (app.get()->*w.open)();
            QTest::keyClick(w.window(*app), k.key, k.modifiers);
            drain();
            // The window exists afterwards only for keys that do not close it.
            EXPECT_EQ((app.get()->*w.has)(), !k.closes);
            if (k.closes) // as the close box: the options window back as it was
                EXPECT_TRUE(options().isVisible());
            else
                closeNow(*w.window(*app));
        }
    }
}

TEST_F(AboutPreferencesTest, BothWindowsAreTransientForTheMainWindow)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    app->FilePreferences_Action();
    for (QWidget *window : {static_cast<QWidget *>(&app->aboutWindow()), static_cast<QWidget *>(&app->preferencesWindow())}) {
        SCOPED_TRACE(window->objectName().toStdString());
        // A dialog: X11 window managers read the transient parent (WM_TRANSIENT_FOR) only there.
        EXPECT_EQ(window->windowType(), Qt::Dialog);
        // Checked first because the next line dereferences the handle.
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->transientParent(), app->mainWindow().windowHandle());
    }
}

TEST_F(AboutPreferencesTest, PreferencesWithNoKeysShowsTheDefaultsAndStoresThem)
{
    startApp();
    // With every key the window reads removed, each value checked below must come from the
    // window's defaults, and Exists shows it wrote them back.
    for (const char *key : {"ClearAtStartup", "ShowWhenDone", "QuitWhenDone", "KeepTogether", "WindowOptionsVisible",
                            "AutoUpdates", "SendTo", "PrefsOptions"})
        root().Remove(QString(key));
    app->FilePreferences_Action();
    WindowPreferences &prefs = app->preferencesWindow();
    EXPECT_EQ(prefs.windowTitle(), "Preferences — LumenCrafter 2");
    EXPECT_EQ(prefs.size(), QSize(300, 320));
    const struct {
        QCheckBox *box;
        const char *caption;
        const char *key;
        bool on;
    } boxes[] = {
        {prefs.CheckBoxClearAtStartup, "Clear 'Default Folder' at startup", "ClearAtStartup", true},
        {prefs.CheckBoxShowWhenDone, "Show Converted Photos when done", "ShowWhenDone", true},
        {prefs.CheckBoxQuitWhenDone, "Quit when done", "QuitWhenDone", false},
        {prefs.CheckBoxKeepTogether, "Stick windows together", "KeepTogether", true},
        {prefs.CheckBoxShowOptions, "Show Options at startup", "WindowOptionsVisible", true},
        {prefs.CheckBoxAutoUpdates, "Check for updates at startup", "AutoUpdates", true},
    };
    for (const auto &b : boxes) {
        EXPECT_EQ(b.box->text(), b.caption);
        EXPECT_EQ(b.box->isChecked(), b.on) << b.key;
        EXPECT_TRUE(root().Exists(b.key)) << b.key;
        EXPECT_EQ(root().GetBoolean(b.key), b.on) << b.key;
    }
    EXPECT_EQ(prefs.StaticTextSendTo->text(), "Send to: xdg-email");
    EXPECT_EQ(root().GetString("SendTo"), "xdg-email");
    // PrefsOptions is written as well, though no box shows it.
    EXPECT_TRUE(root().Exists("PrefsOptions"));
    EXPECT_EQ(prefs.PushButtonChooseMail->text(), "Choose…");
    EXPECT_EQ(prefs.PushButtonDone->text(), "Done");

    // Each click stores its key at once, both ways.
    for (const auto &b : boxes) {
        // The stored value must flip at the first click and return at the second, so each click
        // writes immediately rather than when Done is pressed.
        b.box->click();
        EXPECT_EQ(root().GetBoolean(b.key), !b.on) << b.key;
        b.box->click();
        EXPECT_EQ(root().GetBoolean(b.key), b.on) << b.key;
    }
}

TEST_F(AboutPreferencesTest, StickWindowsTogetherDocksTheOptionsWindowOnlyWhenSwitchedOn)
{
    startApp();
    // Docking is off first, so opening Preferences must leave the options window where it was
    // moved.
    root().SetBoolean("KeepTogether", false);
    app->mainWindow().setBounds({QString(), 100, 120, 500, 540});
    options().move(30, 40);
    app->FilePreferences_Action();
    WindowPreferences &prefs = app->preferencesWindow();
    ASSERT_FALSE(prefs.CheckBoxKeepTogether->isChecked());
    EXPECT_EQ(options().pos(), QPoint(30, 40));

    prefs.CheckBoxKeepTogether->click();
    const QRect main = app->mainWindow().frameGeometry();
    // Docked means the options frame starts one pixel column past the main frame's right edge, at
    // its top: left 100 and width 500 give x 601.
    EXPECT_EQ(options().frameGeometry().topLeft(), QPoint(main.left() + main.width() + 1, main.top()));
    options().move(30, 40);
    // Switching off must not move the options window back or elsewhere.
    prefs.CheckBoxKeepTogether->click(); // off: nothing moves
    EXPECT_EQ(options().pos(), QPoint(30, 40));
}

TEST_F(AboutPreferencesTest, TheChooserStoresTheNameOnlyAndCancelStoresTheDefault)
{
    startApp();
    app->FilePreferences_Action();
    WindowPreferences &prefs = app->preferencesWindow();
    // The path the file chooser answers with on the next click.
    desktop->openFileAnswer = "/usr/bin/thunderbird";
    prefs.PushButtonChooseMail->click();
    EXPECT_EQ(desktop->openFileTitles, QStringList{"Select your Email application:"});
    // Only the file name of the chosen path is stored: /usr/bin/thunderbird gives thunderbird.
    EXPECT_EQ(root().GetString("SendTo"), "thunderbird");
    EXPECT_EQ(prefs.StaticTextSendTo->text(), "Send to: thunderbird");

    desktop->openFileAnswer.clear(); // cancelled
    prefs.PushButtonChooseMail->click();
    // Cancelling does not keep the earlier choice; xdg-email is stored again.
    EXPECT_EQ(root().GetString("SendTo"), "xdg-email");
    EXPECT_EQ(prefs.StaticTextSendTo->text(), "Send to: xdg-email");
}

TEST_F(AboutPreferencesTest, PreferencesHidesTheOptionsWindowWhileOpenAndIsOneWindow)
{
    startApp();
    for (const bool visibleBefore : {true, false}) {
        options().setVisible(visibleBefore);
        app->FilePreferences_Action();
        WindowPreferences *first = &app->preferencesWindow();
        // PrefsOptions holds whether the options window was visible when the command opened
        // Preferences.
        EXPECT_EQ(root().GetBoolean("PrefsOptions"), visibleBefore);
        EXPECT_FALSE(options().isVisible());

        root().SetBoolean("QuitWhenDone", true); // not read again by a second command
        app->FilePreferences_Action();
        // The second command returns the same window without rebuilding its boxes, so the box
        // still shows false although QuitWhenDone is now true.
        EXPECT_EQ(&app->preferencesWindow(), first);
        EXPECT_FALSE(first->CheckBoxQuitWhenDone->isChecked());
        // Reset so that the next pass starts from the same stored value.
        root().SetBoolean("QuitWhenDone", false);

        first->PushButtonDone->click(); // Done
        // Done removes the window later, so the test waits for it to be gone before checking the
        // options window.
        EXPECT_TRUE(runUntil([&] { return !app->hasPreferencesWindow(); }));
        EXPECT_EQ(options().isVisible(), visibleBefore);
    }
}

// Closing About or Preferences gives the options window back without activating it, and
// activates the window that was active when the command opened them: the main window, the
// options window itself, or the main window when the one that was active is gone.
TEST_F(AboutPreferencesTest, ClosingGivesTheFocusBackToTheWindowThatHadIt)
{
    startApp();
    using Open = bool (App::*)();
    const struct {
        const char *name;
        Open open;
        QWidget *(*window)(App &);
    } windows[] = {
        {"About", &App::FileAboutLumenCrafter_Action, [](App &a) -> QWidget * { return &a.aboutWindow(); }},
        {"Preferences", &App::FilePreferences_Action, [](App &a) -> QWidget * { return &a.preferencesWindow(); }},
    };
    // Gone: the active window is a separate widget destroyed while About or Preferences is open,
    // so focus cannot return to it.
    enum Opener { Main, Options, Gone };
    for (const auto &w : windows) {
        for (const Opener opener : {Main, Options, Gone}) {
            SCOPED_TRACE(std::string(w.name) + " opened from " + (opener == Main ? "main" : opener == Options ? "options" : "gone"));
            options().showPalette();
            // Held in a unique_ptr so the Gone case can destroy it with reset before the dialog
            // closes.
            auto other = std::make_unique<QWidget>();
            other->setObjectName("Other");
            other->show();
            QWidget *active = opener == Main ? static_cast<QWidget *>(&app->mainWindow())
                              : opener == Options ? static_cast<QWidget *>(&options())
                                                  : other.get();
            active->activateWindow();
            // Activation is asynchronous, so the test waits until the chosen window is active
            // before opening the dialog.
            ASSERT_TRUE(QTest::qWaitForWindowActive(active, Waiting::Deadline));
            (app.get()->*w.open)();
            drain();
            if (opener == Gone)
                other.reset();
            closeNow(*w.window(*app));
            drain();
            EXPECT_TRUE(options().isVisible());
            // The palette shows without asking to be activated (which an X11 window manager would
            // otherwise do when it maps it).
            EXPECT_TRUE(options().testAttribute(Qt::WA_ShowWithoutActivating));
            // Only the options window gets focus back as itself; the main window is expected both
            // when it was active and when the active window is gone.
            QWidget *expected = opener == Options ? static_cast<QWidget *>(&options()) : &app->mainWindow();
            EXPECT_TRUE(runUntil([&] { return QApplication::activeWindow() == expected; })) // a window manager answers later
                << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            // Keyboard focus must sit inside the expected window too, not merely its activation.
            EXPECT_EQ(QApplication::focusWidget()->window(), expected);
        }
    }
}
