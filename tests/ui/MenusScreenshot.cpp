// Screenshots of the main window with its File menu open, the About box and the Preferences
// window, for looking at by eye. Disabled by default; run it under a display (xvfb-run) with
//   LC_SCREENSHOT_OUT=<folder for the PNGs> QT_QPA_PLATFORM=xcb
//   test_ui --gtest_also_run_disabled_tests --gtest_filter='*MenusScreenshot*'
#include "support/AppFixture.h"

#include "app/MenuBar1.h"
#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

// An empty subclass of AppFixture, so this test runs under its own suite name and the filter
// '*MenusScreenshot*' selects it.
class MenusScreenshot : public AppFixture {};

TEST_F(MenusScreenshot, DISABLED_MenuOpenAboutAndPreferences)
{
    const QString out = qEnvironmentVariable("LC_SCREENSHOT_OUT");
    // With no folder named, the test is reported as skipped, not failed. A run that turns on
    // disabled tests without setting the variable still passes.
    if (out.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOT_OUT names the output folder";
    // mkpath also creates missing parent folders, and it does nothing when the folder already
    // exists.
    QDir().mkpath(out);

    startApp();
    WindowMain &main = app->mainWindow();
    main.setBounds({QString(), 40, 110, 500, 540});
    app->addFile(writePicture("in/photo.png", {64, 48}));
    // Hidden so that the options window does not cover the main window in the screen grabs.
    app->optionsWindow().hide();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, Waiting::Deadline));

    for (const char *title : {"FileMenu", "ImageMenu"}) {
        QAction *menu = app->MenuBar1().item(QLatin1String(title));
        // Making the title the active action opens its pop-up, as a click on the title would.
        app->MenuBar1().setActiveAction(menu);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->menu(), Waiting::Deadline));
        // Lets pending paints finish, so the grab shows the drawn menu.
        ASSERT_TRUE(runUntilIdle());
        // The open menu is a separate top-level pop-up, so the whole screen is grabbed, not just
        // the main window. The grab is then cropped to 720×720 pixels starting 60 pixels down.
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(screen.copy(0, 60, 720, 720).save(out + "/menu-" + title + ".png"));
        menu->menu()->hide();
        // Waits until the menu is really gone, so the next menu opens alone and the About box is
        // not drawn over a menu.
        ASSERT_TRUE(runUntil([&] { return !menu->menu()->isVisible(); }));
    }

    app->FileAboutLumenCrafter_Action();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->aboutWindow(), Waiting::Deadline));
    ASSERT_TRUE(runUntilIdle());
    // Widget grab() renders the window itself, so it needs no screen grab or crop.
    EXPECT_TRUE(app->aboutWindow().grab().save(out + "/about.png"));
    app->aboutWindow().close();

    app->FilePreferences_Action();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->preferencesWindow(), Waiting::Deadline));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(app->preferencesWindow().grab().save(out + "/preferences.png"));
    app->preferencesWindow().close();
}
