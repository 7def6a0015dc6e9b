// Pictures of the update window for a person to look at. Run on demand:
//   LC_SCREENSHOTS=/some/folder test_update --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
#include "UpdateFixture.h"

#include "ui/windows/WindowUpdate.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class UpdateScreenshot : public UpdateFixture {};

TEST_F(UpdateScreenshot, DISABLED_SearchingAndFound)
{
    const QString folder = qEnvironmentVariable("LC_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    server.status = 404;
    startWithServer(false);
    app->CheckForUpdates();
    WindowUpdate &window = app->updateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, Waiting::Deadline));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(window.grab().save(folder + "/update-searching.png"));

    server.status = 200;
    server.body = "2.0.2 build 070828";
    window.PushButtonClose_Action();
    ASSERT_TRUE(runUntil([&] { return !app->hasUpdateWindow(); }));
    app->CheckForUpdates();
    WindowUpdate &again = app->updateWindow();
    ASSERT_TRUE(runUntil([&] { return !again.TimerPoll->isActive(); }));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(again.grab().save(folder + "/update-found.png"));
    // The whole screen: the window over the main window.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/update-over-main.png"));
}
