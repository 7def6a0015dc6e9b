// The main window: its controls and layout, bounds kept across runs, docking of the options window.
#include "support/AppFixture.h"

#include "ui/controls/Canvas.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/ScreenFit.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include "prefs/plist.h"

#include <QAction>
#include <algorithm>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

// Adds nothing to AppFixture; each test starts the app with startApp and reaches the windows
// through its app member.
class WindowMainTest : public AppFixture {};

// Checks every named control against its design rectangle in the 500 x 540 content, then the
// toolbar order and the controls' starting states on an empty list.
TEST_F(WindowMainTest, EveryControlExistsByNameWithItsDesignValues)
{
    startApp();
    WindowMain &w = app->mainWindow();
    const struct {
        const char *name;
        QRect bounds;
    } controls[] = {
        {"PopupMenuPresets", {175, 365, 150, 20}}, {"StaticText1", {15, 365, 100, 20}},
        {"Canvas1", {0, 0, 484, 340}},             {"ScrollBarH", {0, 340, 484, 16}},
        {"ScrollBarV", {484, 0, 16, 340}},         {"ListBoxFiles", {15, 395, 470, 120}},
        {"StaticTextInfo", {15, 520, 469, 15}},    {"StaticTextItems", {260, 520, 225, 15}},
    };
    for (const auto &control : controls) {
        SCOPED_TRACE(control.name);
        auto *widget = w.findChild<QWidget *>(control.name);
        // ASSERT stops the case here, so a missing child is never dereferenced on the next line.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.bounds);
    }
    const char *items[] = {"ToolbarItemSaveAs", "StandardToolbarItem2", "ToolbarItemClipboard", "ToolbarItemMail",
                           "ToolbarItemConvert", "StandardToolbarItem1", "ToolbarItemCustom"};
    const QList<QAction *> toolbar = w.Toolbar->actions();
    // Asserted before the loop, which indexes toolbar[0] to toolbar[6] and would run past a
    // shorter list.
    ASSERT_EQ(toolbar.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(toolbar[i]->objectName(), items[i]);
    EXPECT_EQ(w.ToolbarItemSaveAs->text(), "Save As…");
    EXPECT_FALSE(w.ToolbarItemSaveAs->isEnabled());
    EXPECT_FALSE(w.ToolbarItemMail->isEnabled());
    // Batch Convert is enabled by design; the previews that the options window's creation
    // requested have since ended with CheckItems, which follows the (empty) list.
    EXPECT_TRUE(WindowMain(*app).ToolbarItemConvert->isEnabled());
    EXPECT_FALSE(w.ToolbarItemConvert->isEnabled());
    EXPECT_TRUE(w.ToolbarItemCustom->isEnabled());
    // QTimer intervals are in milliseconds: the check every 2 s, the idle timer every 10 ms.
    EXPECT_EQ(w.TimerCheck->interval(), 2000);
    EXPECT_EQ(w.TimerIdle->interval(), 10);
    EXPECT_TRUE(w.TimerCheck->isActive());
    EXPECT_EQ(w.StaticTextItems->text(), "0 items");
    EXPECT_EQ(w.StaticTextInfo->text(), "use drag and drop to add your photos");
    EXPECT_EQ(w.ListBoxFiles->columnCount(), 10);
    EXPECT_EQ(w.PopupMenuPresets->ListIndex(), 0);
}

// bounds() reports the content below the toolbar, not the frame, so its width and height match the
// central widget's size.
TEST_F(WindowMainTest, ContentIsTheDesignSizeBelowTheToolbarAndStretchesWithTheWindow)
{
    startApp();
    WindowMain &w = app->mainWindow();
    EXPECT_EQ(w.centralWidget()->size(), QSize(500, 540));
    EXPECT_EQ(w.bounds().width, 500);
    EXPECT_EQ(w.bounds().height, 540);
    // 101 is the lowest top the window keeps, as StoredBoundsAreKeptUsable checks with a stored
    // top of 40.
    EXPECT_GE(w.geometry().top(), 101);

    WindowRecord larger = w.bounds();
    larger.width = 800;
    larger.height = 640;
    w.setBounds(larger);
    // The resize reaches the widgets through the window system, so the sizes are awaited rather
    // than read at once.
    ASSERT_TRUE(runUntil([&] { return w.centralWidget()->size() == QSize(800, 640); }));
    EXPECT_EQ(w.centralWidget()->size(), QSize(800, 640));
    // With 300 px more width and 100 px more height, the canvas grows from 484 x 340 to 784 x 440
    // and the list from 470 to 770 wide, the lower controls move down 100, StaticTextItems moves
    // right 300 and PopupMenuPresets only 150 (175 to 325).
    EXPECT_EQ(w.CanvasPreview->geometry(), QRect(0, 0, 784, 440));
    EXPECT_EQ(w.ScrollBarV->geometry(), QRect(784, 0, 16, 440));
    EXPECT_EQ(w.ListBoxFiles->geometry(), QRect(15, 495, 770, 120));
    EXPECT_EQ(w.StaticTextItems->geometry(), QRect(560, 620, 225, 15));
    EXPECT_EQ(w.PopupMenuPresets->geometry(), QRect(325, 465, 150, 20));
}

TEST_F(WindowMainTest, BoundsSurviveQuitAndRestart)
{
    startApp();
    // Frame (menu bar and toolbar above 580) fits on the test screen, so nothing moves it.
    app->mainWindow().setBounds({QString(), 140, 110, 620, 580});
    // Closing the main window ends the app; a quit status of 0 means it ended normally before the
    // second start reads the bounds back.
    app->mainWindow().close();
    ASSERT_EQ(quitStatus, 0);

    startApp();
    const WindowRecord restored = app->mainWindow().bounds();
    EXPECT_EQ(restored.left, 140);
    EXPECT_EQ(restored.top, 110);
    EXPECT_EQ(restored.width, 620);
    EXPECT_EQ(restored.height, 580);
}

// Each case writes a stored record (name, left, top, width, height) to the preferences before
// starting; a top of 40 is raised to 101, 101 itself is kept, and a 100 x 80 size grows to the
// design 500 x 540 with its position kept.
TEST_F(WindowMainTest, StoredBoundsAreKeptUsable)
{
    const struct {
        const char *name;
        WindowRecord stored;
        QRect expected; // left, top, content width, content height
    } cases[] = {
        {"top below 101", {QString(), 50, 40, 500, 540}, {50, 101, 500, 540}},
        {"top 101 kept", {QString(), 50, 101, 500, 540}, {50, 101, 500, 540}},
        {"too small", {QString(), 50, 120, 100, 80}, {50, 120, 500, 540}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope saves and destroys the plist before startApp reads the same file.
            plist document(App::PreferencesFile());
            document.root().SetWindow("WindowMain", c.stored);
            document.Save();
        }
        startApp();
        const WindowRecord b = app->mainWindow().bounds();
        EXPECT_EQ(QRect(b.left, b.top, b.width, b.height), c.expected);
        // The app is destroyed so that the next case starts afresh from its own stored record.
        app.reset();
    }
}

// A stored 5000 x 5000 is larger than both the maximum size and the screen.
TEST_F(WindowMainTest, StoredSizeIsKeptWithinTheMaximumAndTheScreen)
{
    {
        plist document(App::PreferencesFile());
        document.root().SetWindow("WindowMain", {QString(), 50, 120, 5000, 5000});
        document.Save();
    }
    startApp();
    // The largest size is 1280 x 1024; below the top of 101 the window with its frame is a few
    // pixels too tall for the 1200 px screen, so it is that much lower.
    const WindowMain &main = app->mainWindow();
    EXPECT_EQ(main.centralWidget()->width(), 1280);
    EXPECT_LE(main.centralWidget()->height(), 1024);
    EXPECT_GE(main.centralWidget()->height(), 1024 - 10);
    EXPECT_GE(main.geometry().top(), 101);
    // The whole frame, borders and title bar included, must lie within the screen's available
    // area.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(main.frameGeometry()));
}

TEST_F(WindowMainTest, BoundsOffEveryScreenAreBroughtBackOntoIt)
{
    {
        plist document(App::PreferencesFile());
        // A left of -20000 lies on no screen.
        document.root().SetWindow("WindowMain", {QString(), -20000, 120, 500, 540});
        document.Save();
    }
    startApp();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect window = app->mainWindow().frameGeometry();
    EXPECT_TRUE(screen.contains(window)) << window.x() << "," << window.y();
}

// Frames on two side-by-side screens, 1600 x 1200 and 1024 x 768.
TEST(ScreenFit, KeepsTheWindowOnTheScreenItOverlapsMost)
{
    // The cases: a frame at 3000 overlaps neither screen and goes to the first screen's right
    // edge, 1600 - 500 = 1100; one at 1400 overlaps the first by 200 px and the second by 300, so
    // it goes into the second at 1600; a bottom of 1600 comes up to 1200 - 600 = 600; 2000 x 1300
    // is larger than the first screen and keeps its size at 0,0.
    const QList<QRect> screens = {{0, 0, 1600, 1200}, {1600, 0, 1024, 768}};
    const struct {
        QRect frame, expected;
    } cases[] = {
        {{100, 120, 500, 600}, {100, 120, 500, 600}},   // inside: unchanged
        {{1700, 100, 500, 600}, {1700, 100, 500, 600}}, // inside the second screen
        {{3000, 100, 500, 600}, {1100, 100, 500, 600}}, // overlapping none: onto the first screen
        {{1400, 100, 500, 600}, {1600, 100, 500, 600}}, // across both: onto the one it overlaps most
        {{100, -300, 500, 600}, {100, 0, 500, 600}},
        {{100, 1000, 500, 600}, {100, 600, 500, 600}},
        {{-20000, 120, 500, 600}, {0, 120, 500, 600}},
        {{100, 100, 2000, 1300}, {0, 0, 2000, 1300}},   // larger than the screen: its top left
    };
    for (const auto &c : cases)
        EXPECT_EQ(keptOnScreen(c.frame, screens), c.expected) << c.frame.x() << "," << c.frame.y();
    // With no screens there is nothing to fit into, so the frame is returned unchanged.
    EXPECT_EQ(keptOnScreen({100, 100, 500, 600}, {}), QRect(100, 100, 500, 600));
}

// Where the options window's frame goes when it docks at the main window's right: one pixel
// past the main frame's right edge, tops aligned frame to frame.
static QPoint rightOf(const QWidget &main) { return {main.frameGeometry().right() + 2, main.frameGeometry().top()}; }

// Runs once with KeepTogether on and once with it off, starting the app afresh each time.
TEST_F(WindowMainTest, OptionsWindowDocksAtTheRightEdgeOnlyWithKeepTogether)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "KeepTogether on" : "KeepTogether off");
        startApp();
        app->root().SetBoolean("KeepTogether", keep);
        WindowOptions &options = app->optionsWindow();
        // Puts the options window far from the main window's right edge, so a dock is seen as a
        // move.
        options.move(900, 700);
        ASSERT_TRUE(runUntilIdle());
        // Read back rather than assumed to be 900,700, since the window manager may place the
        // frame differently.
        const QPoint away = options.frameGeometry().topLeft();
        WindowMain &w = app->mainWindow();
        w.setBounds({QString(), 100, 120, 500, 540});
        ASSERT_TRUE(runUntilIdle()); // the move and the resize handled, the resize settled
        EXPECT_EQ(options.frameGeometry().topLeft(), keep ? rightOf(w) : away);

        w.setBounds({QString(), 100, 120, 700, 540}); // a resize docks once it has settled
        // With KeepTogether off the predicate is true at once, and nothing is awaited.
        ASSERT_TRUE(runUntil([&] { return !keep || options.frameGeometry().topLeft() == rightOf(w); }));
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(options.frameGeometry().topLeft(), keep ? rightOf(w) : away);
        endApp();
    }
}

// With KeepTogether on, moving the main window also moves a hidden options window to the docked
// place, and it stays hidden.
TEST_F(WindowMainTest, HiddenOptionsWindowMovesWithoutShowing)
{
    startApp();
    app->root().SetBoolean("KeepTogether", true);
    app->optionsWindow().hide();
    app->mainWindow().setBounds({QString(), 200, 130, 500, 540});
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(app->optionsWindow().isVisible());
    EXPECT_EQ(app->optionsWindow().frameGeometry().topLeft(), rightOf(app->mainWindow()));
}

// A 400 x 435 palette docks one pixel past the main frame's right edge, 599 + 2 = 601.
TEST(ScreenFit, DocksThePaletteWhereItStaysWhollyOnTheScreen)
{
    const QSize palette(400, 435);
    const QRect screen(0, 0, 1280, 1024);
    const QRect half(0, 0, 640, 512); // the same screen at scale 2
    const struct {
        const char *name;
        QRect main;
        QList<QRect> screens;
        QPoint expected;
    } cases[] = {
        {"fits at the right", {100, 120, 500, 600}, {screen}, {601, 120}},
        {"room on both sides: at the right", {600, 120, 500, 600}, {{0, 0, 1920, 1080}}, {1101, 120}},
        {"first start, centred: 11 px short at the right and the left", {390, 200, 500, 600}, {screen}, {880, 200}},
        {"near the right edge: at the left", {780, 100, 500, 600}, {screen}, {379, 100}},
        {"maximised: the nearest place on the screen", {0, 0, 1280, 1024}, {screen}, {880, 0}},
        {"scale 2", {0, 0, 500, 600}, {half}, {240, 0}},
        {"low on the screen: moved up", {100, 800, 500, 200}, {screen}, {601, 589}},
        {"above the screen: moved down", {100, -50, 500, 600}, {screen}, {601, 0}},
        {"on the second screen", {1400, 100, 500, 600}, {screen, {1280, 0, 1920, 1080}}, {1901, 100}},
        {"no screens", {1200, 100, 500, 600}, {}, {1701, 100}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect docked = dockedBeside(c.main, palette, c.screens);
        EXPECT_EQ(docked, QRect(c.expected, palette));
        // Containment is only checked where there are screens to contain the result.
        if (!c.screens.isEmpty())
            EXPECT_TRUE(std::any_of(c.screens.begin(), c.screens.end(), [&](QRect s) { return s.contains(docked); }));
    }
}

// On a 640 x 512 screen, a frame larger than it becomes the whole screen, except that a 500 x 600
// minimum keeps its height at 600, starting at the screen's top.
TEST(ScreenFit, FitsAWindowToTheScreenButNotBelowItsMinimum)
{
    const QList<QRect> screen = {{0, 0, 640, 512}}; // 1280 x 1024 at scale 2
    const struct {
        QRect frame;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {{100, 100, 500, 400}, {500, 400}, {100, 100, 500, 400}}, // fits: unchanged
        {{50, 120, 1280, 1080}, {500, 400}, {0, 0, 640, 512}},    // larger: the whole screen
        {{50, 120, 1280, 1080}, {500, 600}, {0, 0, 640, 600}},    // never below the minimum
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedOnScreen(c.frame, c.minimum, screen), c.expected) << c.frame.width();
}

// The main window's frame (1 px borders, a title bar of 20 and a bottom edge of 5 around its
// 500 x 616 smallest size: 502 x 641) with its top kept at or below 81, the frame's top for a
// window top of 101.
TEST(ScreenFit, FitsBelowTheLowestTopWhereTheMinimumAllows)
{
    const QSize minimum(502, 641);
    // A record 1125 tall with its top at 81 is cut to 1024 - 81 = 943. A top of 600 rises to 1024
    // - 641 = 383. On a 720 px screen, 720 - 81 = 639 is 2 px short of 641, so the top becomes 79.
    // On a 540 px screen the minimum cannot fit below any top, so it goes to 0.
    const int lowestTop = 81;
    const struct {
        const char *name;
        QRect frame;
        QRect screen;
        QRect expected;
    } cases[] = {
        {"fits below: unchanged", {100, 300, 502, 641}, {0, 0, 1280, 1024}, {100, 300, 502, 641}},
        {"above the lowest top: moved down to it", {100, 20, 502, 641}, {0, 0, 1280, 1024}, {100, 81, 502, 641}},
        {"a stored record taller than the screen: shorter, its top kept", {59, 81, 702, 1125}, {0, 0, 1280, 1024},
         {59, 81, 702, 943}},
        {"taller and wider: both made smaller, on the screen", {-300, 4000, 1282, 1125}, {0, 0, 1280, 1024},
         {0, 81, 1280, 943}},
        {"low on the screen: moved up, not made smaller", {100, 600, 502, 641}, {0, 0, 1280, 1024},
         {100, 383, 502, 641}},
        {"the minimum 2 px taller than the room below (1920 x 1080 at 1.5): rises by 2", {375, 81, 502, 641},
         {0, 0, 1280, 720}, {375, 79, 502, 641}},
        {"the minimum taller than the screen (1920 x 1080 at 2): at the screen's top", {56, 81, 502, 641},
         {0, 0, 960, 540}, {56, 0, 502, 641}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedOnScreen(c.frame, minimum, {c.screen}, lowestTop), c.expected) << c.name;
}

// At a first start the main window stands where the platform puts a new window (centred);
// where that leaves no room for the palette at its right, it moves left just enough.
TEST(ScreenFit, MakesRoomForThePaletteAtTheMainWindowsRight)
{
    // The main frame at 389 ends at 890, so the palette at 892 would end at 1293, 14 px past 1279,
    // and the main frame moves to 375. On the second screen, the palette's right edge at 3199 puts
    // the main frame at 2295. At scale 2, 640 px is narrower than 502 + 402, so nothing moves.
    const QSize palette(402, 456);
    const QRect screen(0, 0, 1280, 1024);
    const QRect second(1280, 0, 1920, 1080);
    const struct {
        const char *name;
        QRect main;
        QList<QRect> screens;
        int expectedLeft;
    } cases[] = {
        {"centred on 1280 x 1024: 14 px short, moved left by 14", {389, 198, 502, 641}, {screen}, 375},
        {"centred on 1920 x 1080 at 1.5: moved left", {389, 88, 502, 641}, {{0, 0, 1280, 720}}, 375},
        {"room at the right: unchanged", {100, 198, 502, 641}, {screen}, 100},
        {"exactly room at the right: unchanged", {375, 198, 502, 641}, {screen}, 375},
        {"no room side by side (1280 x 1024 at 2): unchanged", {69, 0, 502, 641}, {{0, 0, 640, 512}}, 69},
        {"on the second screen: within it", {2600, 100, 502, 641}, {screen, second}, 2295},
        {"no screens: unchanged", {389, 198, 502, 641}, {}, 389},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect moved = roomForPaletteAtRight(c.main, palette, c.screens);
        EXPECT_EQ(moved, QRect(QPoint(c.expectedLeft, c.main.top()), c.main.size()));
        // Only a frame that was moved must show that the palette now docks at its right rather
        // than its left.
        if (moved != c.main) // the palette docks at its right, wholly on the screen
            EXPECT_EQ(dockedBeside(moved, palette, c.screens).left(), moved.right() + 2);
    }
}

// Runs with the stored WindowOptionsVisible set to true and then to false, destroying the app
// between the runs.
TEST_F(WindowMainTest, OpenShowsTheOptionsWindowOnlyWhenItWasVisible)
{
    for (const bool visible : {true, false}) {
        {
            plist document(App::PreferencesFile());
            document.root().SetBoolean("WindowOptionsVisible", visible);
            document.Save();
        }
        startApp();
        // optionsWindow() is only asked for once hasOptionsWindow() reports that there is one.
        EXPECT_EQ(app->hasOptionsWindow() && app->optionsWindow().isVisible(), visible);
        app.reset();
    }
}
