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
#include <QMainWindow>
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

// Started with the palette hidden, it has no frame yet when the main window makes room for it
// at a first start: shown later, it still docks wholly on the screen, frame included.
TEST_F(WindowsOnScreenTest, APaletteFirstShownAfterAHiddenStartDocksWhollyOnTheScreen)
{
    {
        plist document(App::PreferencesFile());
        document.root().SetBoolean("WindowOptionsVisible", false);
        document.Save();
    }
    startApp();
    settle();
    ASSERT_FALSE(options().isVisible());
    app->WindowOptionsMenu_Action();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&options(), Waiting::Deadline));
    settle();
    const QRect palette = options().frameGeometry();
    EXPECT_TRUE(screen().contains(palette)) << palette.left() << ".." << palette.right();
    const bool sideBySide = main().frameGeometry().width() + 1 + palette.width() <= screen().width();
    if (sideBySide) { // docked at the main window's right
        EXPECT_EQ(palette.left(), main().frameGeometry().right() + 2);
        EXPECT_EQ(palette.top(), main().frameGeometry().top());
    }
}

// Whether the smallest main window with its frame fits the screen below a top of 101: at
// scale 1; at scale 2 (640 x 512) it fits neither there nor on the screen at all.
static bool minimumFitsBelowTheTopRule(const QMainWindow &main, QRect screen)
{
    const int frame = main.frameGeometry().height() - main.geometry().height();
    const int chrome = main.height() - main.centralWidget()->height();
    return 101 + WindowMain::MinimumSize.height() + chrome + frame <= screen.bottom() + 1;
}

// The record as the close stores it: the window's own bounds, without its frame.
static void expectRecordOfTheWindowItself(App &app)
{
    const QRect client(app.mainWindow().geometry().topLeft(), app.mainWindow().centralWidget()->size());
    app.mainWindow().close();
    plist stored(App::PreferencesFile());
    WindowRecord record;
    stored.root().GetWindow("WindowMain", record);
    EXPECT_EQ(QRect(record.left, record.top, record.width, record.height), client);
}

TEST_F(WindowsOnScreenTest, AtAFirstStartThePaletteDocksAtTheRightOfTheMainWindow)
{
    startApp(); // no record: the platform's place, centred on the screen
    ASSERT_TRUE(options().isVisible());
    const bool sideBySide = main().frameGeometry().width() + 1 + options().frameGeometry().width() <= screen().width();
    if (sideBySide) {
        ASSERT_TRUE(runUntil([&] { return options().frameGeometry().left() == main().frameGeometry().right() + 2; }));
        EXPECT_FALSE(main().frameGeometry().intersects(options().frameGeometry()));
        EXPECT_EQ(options().frameGeometry().top(), main().frameGeometry().top());
        // Moved left from the centred place only as far as the palette needs.
        if (main().frameGeometry().center().x() < screen().center().x())
            EXPECT_EQ(options().frameGeometry().right(), screen().right());
    } else { // scale 2: the main window stays centred, the palette as near as the screen allows
        settle();
        EXPECT_EQ(main().frameGeometry().center().x(), screen().center().x());
    }
    EXPECT_TRUE(screen().contains(options().frameGeometry()));
    if (minimumFitsBelowTheTopRule(main(), screen())) {
        EXPECT_GE(main().geometry().top(), 101);
        EXPECT_TRUE(screen().contains(main().frameGeometry()));
    } else {
        EXPECT_EQ(main().frameGeometry().top(), screen().top());
    }
    expectRecordOfTheWindowItself(*app);
}

TEST_F(WindowsOnScreenTest, AStoredRecordIsUsedAsStoredAtTheCentredPlace)
{
    // The centred place of a first start, stored: the main window stays there.
    startApp();
    settle();
    const QRect centred(screen().center().x() - 250, std::max(101, screen().top()), 500, 540);
    app.reset();
    {
        plist document(App::PreferencesFile());
        document.root().SetWindow("WindowMain", {QString(), centred.left(), centred.top(), 500, 540});
        document.Save();
    }
    startApp();
    settle();
    EXPECT_EQ(main().geometry().left(), centred.left());
    EXPECT_TRUE(screen().contains(options().frameGeometry()));
}

TEST_F(WindowsOnScreenTest, AStoredRecordTallerThanTheScreenEndsOnItBelowTheTopRule)
{
    // Made on a taller monitor: 1024 high, the whole height of a 1280 x 1024 screen.
    {
        plist document(App::PreferencesFile());
        document.root().SetWindow("WindowMain", {QString(), 60, 120, 700, 1024});
        document.Save();
    }
    startApp();
    settle();
    const QSize content = main().centralWidget()->size();
    EXPECT_GE(content.height(), WindowMain::MinimumSize.height());
    EXPECT_LT(content.height(), 1024);
    EXPECT_EQ(content.width(), std::min(700, std::max(screen().width() - 2, WindowMain::MinimumSize.width())));
    if (minimumFitsBelowTheTopRule(main(), screen())) {
        // As tall as the screen allows below the top of 101.
        EXPECT_EQ(main().geometry().top(), 101);
        EXPECT_TRUE(screen().contains(main().frameGeometry()));
        EXPECT_EQ(main().frameGeometry().bottom(), screen().bottom());
    } else { // scale 2: the smallest height, from the screen's top
        EXPECT_EQ(content.height(), WindowMain::MinimumSize.height());
        EXPECT_EQ(main().frameGeometry().top(), screen().top());
    }
    expectRecordOfTheWindowItself(*app);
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
