// The start-up check: the main window's download and its poll of the version file.
#include "UpdateFixture.h"

#include "update/URLAccess.h"

#include "ui/windows/WindowUpdate.h"

// Every test here ticks the main window's check by hand through TimerCheck_Action, because the
// fixture has cut TimerCheck's timeout off from the main window.
class StartupCheckTest : public UpdateFixture {};

TEST_F(StartupCheckTest, ANewerBuildShowsTheUpdateWindowByItself)
{
    server.body = "LumenCrafter 2.0.2 build 070828";
    startWithServer();
    WindowMain &main = app->mainWindow();
    ASSERT_NE(main.startupDownload, nullptr);
    // The start-up download writes the version file from the local server's answer; the window
    // appears only at the first tick, not when the file arrives.
    ASSERT_TRUE(runUntil([] { return versionFileThere(); }));
    EXPECT_EQ(server.paths, QStringList{"/LumenCrafterVersion.txt"});
    EXPECT_FALSE(app->hasUpdateWindow());

    // One tick that finds a newer build stops both timers, so CheckUpdate stays at 1.
    main.TimerCheck_Action();
    EXPECT_EQ(main.CheckUpdate, 1);
    EXPECT_FALSE(main.TimerCheck->isActive());
    EXPECT_FALSE(main.TimerIdle->isActive());
    ASSERT_TRUE(app->hasUpdateWindow());
    EXPECT_TRUE(app->updateWindow().isVisible());
    EXPECT_EQ(app->updateWindow().windowModality(), Qt::NonModal); // not a sheet
}

TEST_F(StartupCheckTest, AnEqualOrOlderBuildIsTakenAndNothingShown)
{
    // The first body has the running build (070827), the second an older one, and the third ends
    // in no number, so its build reads as 0; none of them is newer.
    for (const QByteArray body : {QByteArray("2.0.1 build 070827"), QByteArray("2.0.0 build 070001"),
                                  QByteArray("<html>an error page</html>")}) {
        SCOPED_TRACE(body.toStdString());
        server.body = body;
        startWithServer();
        WindowMain &main = app->mainWindow();
        ASSERT_TRUE(runUntil([] { return versionFileThere(); }));
        main.TimerCheck_Action();
        // The tick deletes the file even though it shows nothing.
        EXPECT_FALSE(versionFileThere()) << "the file is consumed";
        EXPECT_FALSE(main.TimerCheck->isActive());
        EXPECT_FALSE(main.TimerIdle->isActive());
        EXPECT_FALSE(app->hasUpdateWindow());
    }
}

TEST_F(StartupCheckTest, TheSixthTickGivesUpAndLeavesALateFile)
{
    server.status = 404; // the download fails: no file ever comes
    startWithServer();
    WindowMain &main = app->mainWindow();
    // The local server may have answered already while the program started.
    ASSERT_TRUE(runUntil([&] { return main.startupDownload->Ended(); }));
    EXPECT_FALSE(versionFileThere());

    // Ticks one to five find no file and keep both timers running for the next tick.
    for (int tick = 1; tick <= 5; ++tick) {
        main.TimerCheck_Action();
        EXPECT_TRUE(main.TimerCheck->isActive()) << "tick " << tick;
        EXPECT_TRUE(main.TimerIdle->isActive()) << "tick " << tick;
    }
    // The file arrives just before the sixth tick, which gives up without reading it.
    putVersionFile("2.0.2 build 070828");
    main.TimerCheck_Action();
    EXPECT_EQ(main.CheckUpdate, 6);
    EXPECT_FALSE(main.TimerCheck->isActive());
    EXPECT_FALSE(main.TimerIdle->isActive());
    EXPECT_TRUE(versionFileThere()) << "a file that comes late stays for a later look";
    EXPECT_FALSE(app->hasUpdateWindow());
}

TEST_F(StartupCheckTest, WithoutAutoUpdatesNothingIsFetchedYetALyingFileIsTaken)
{
    server.body = "2.0.2 build 070828";
    // Passing false stores AutoUpdates as false before the start, so no start-up download is made.
    startWithServer(false);
    WindowMain &main = app->mainWindow();
    EXPECT_EQ(main.startupDownload, nullptr);
    // Waiting until every transfer has ended means the server has seen every request it will get,
    // so the empty path list really means nothing was fetched.
    ASSERT_TRUE(runUntilTransfersEnd());
    EXPECT_TRUE(server.paths.isEmpty());

    main.TimerCheck_Action();
    EXPECT_TRUE(main.TimerCheck->isActive()) << "no file yet";
    putVersionFile("2.0.2 build 070828");
    main.TimerCheck_Action();
    EXPECT_FALSE(versionFileThere());
    EXPECT_FALSE(main.TimerCheck->isActive());
    ASSERT_TRUE(app->hasUpdateWindow());
    EXPECT_TRUE(app->updateWindow().isVisible());
}

TEST_F(StartupCheckTest, ANewerBuildFoundWhileTheWindowIsOpenShowsThatWindowAgain)
{
    server.status = 404;
    startWithServer();
    app->CheckForUpdates();
    WindowUpdate &window = app->updateWindow();
    // With the update window's own poll stopped, the main window's tick is the only reader of the
    // file.
    window.TimerPoll->stop(); // the start-up poll takes the copy below
    putVersionFile("2.0.2 build 070828");
    app->mainWindow().TimerCheck_Action();
    EXPECT_FALSE(versionFileThere());
    EXPECT_EQ(&app->updateWindow(), &window) << "no second window";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::WindowModal) << "still the sheet it was";
}
