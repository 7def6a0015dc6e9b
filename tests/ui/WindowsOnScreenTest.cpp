// The windows as the window manager sees them: always wholly on the screen (also at scale 2,
// run by a CTest entry of its own), titled, with a close box as their only button, the options
// palette always reachable, and the main window's largest size as a real limit.
#include "support/AppFixture.h"

#include "ui/windows/WindowAbout.h"
#include "ui/windows/WindowPreferences.h"
#include "ui/windows/WindowProgress.h"
#include "prefs/plist.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowUpdate.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class WindowsOnScreenTest : public AppFixture {
protected:
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    WindowOptions &options() { return app->optionsWindow(); }
    WindowMain &main() { return app->mainWindow(); }

    // Waits until the palette has docked after the main window moved or was resized (a resize
    // docks once it has settled).
    void settle() { EXPECT_TRUE(runUntilIdle()); }
};

TEST_F(WindowsOnScreenTest, ThePaletteIsWhollyOnTheScreenWhereverTheMainWindowIs)
{
    startApp(); // first start: the main window centred, the palette shown and docked
    ASSERT_TRUE(options().isVisible());
    settle();
    EXPECT_TRUE(screen().contains(options().frameGeometry())) << "first start";
    EXPECT_TRUE(screen().contains(main().frameGeometry().topLeft()));

    main().showMaximized();
    settle();
    EXPECT_TRUE(screen().contains(options().frameGeometry())) << "maximised";
    main().showNormal();

    // At the screen's right edge the palette goes to the main window's left where it fits there.
    const int width = main().frameGeometry().width();
    main().setBounds({QString(), screen().right() - width, 150, 500, 540});
    settle();
    const QRect palette = options().frameGeometry();
    EXPECT_TRUE(screen().contains(palette)) << "right edge";
    if (main().frameGeometry().left() > palette.width()) {
        EXPECT_LT(palette.right(), main().frameGeometry().left());
    }
}

TEST_F(WindowsOnScreenTest, StoredBoundsLargerThanTheScreenAreClampedToIt)
{
    {
        plist document(App::PreferencesFile());
        document.root().SetWindow("WindowMain", {QString(), -300, 4000, 1280, 1024});
        document.root().SetWindow("WindowOptions", {QString(), 9000, -200, 400, 435});
        document.Save();
    }
    startApp();
    const QRect frame = main().geometry();
    EXPECT_TRUE(screen().contains(frame.topLeft()));
    // No larger than the screen unless the screen is below the window's smallest size.
    EXPECT_LE(main().centralWidget()->width(), std::max(screen().width(), WindowMain::MinimumSize.width()));
    EXPECT_LE(main().centralWidget()->height(), std::max(screen().height(), WindowMain::MinimumSize.height()));
    EXPECT_TRUE(screen().contains(options().geometry()));
}

TEST_F(WindowsOnScreenTest, ShowingThePaletteRestoresRaisesAndActivatesIt)
{
    startApp();
    const struct {
        const char *how;
        std::function<void()> show;
    } ways[] = {
        {"toolbar Options", [&] { main().ToolbarItemCustom->trigger(); }},
        {"Window > Options", [&] { app->WindowOptionsMenu_Action(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        options().show();
        options().showMinimized();
        ASSERT_TRUE(options().isMinimized());
        way.show();
        EXPECT_TRUE(options().isVisible());
        EXPECT_FALSE(options().isMinimized());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&options(), Waiting::Deadline));
        way.show(); // shown and not minimised: the same command hides it
        EXPECT_FALSE(options().isVisible());
    }
}

TEST_F(WindowsOnScreenTest, SecondaryWindowsAreTitledWithACloseBoxOnly)
{
    startApp();
    app->FileAboutLumenCrafter_Action();
    WindowProgress &progress = WindowProgress::instance(main());
    const struct {
        QWidget *window;
        const char *title;
        bool closeBox;
    } windows[] = {
        {&options(), "Options — LumenCrafter 2", true},
        {&progress, "Converting — LumenCrafter 2", false},
        {&app->updateWindow(), "Check for Updates — LumenCrafter 2", true},
        {&app->aboutWindow(), "About LumenCrafter — LumenCrafter 2", true},
        {&app->preferencesWindow(), "Preferences — LumenCrafter 2", true},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.title);
        EXPECT_EQ(w.window->windowTitle(), QString(w.title));
        const Qt::WindowFlags flags = w.window->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), w.closeBox);
    }
}

TEST_F(WindowsOnScreenTest, TheLargestSizeIsTheMainWindowsOwnLimit)
{
    startApp();
    const int chrome = main().height() - main().centralWidget()->height();
    EXPECT_EQ(main().maximumSize(), WindowMain::MaximumSize + QSize(0, chrome));
    main().resize(3000, 3000); // as a window manager's resize asks
    ASSERT_TRUE(runUntilIdle());
    EXPECT_LE(main().centralWidget()->width(), WindowMain::MaximumSize.width());
    EXPECT_LE(main().centralWidget()->height(), WindowMain::MaximumSize.height());
}
