// The update window: its texts, its own download and poll, its links, and the options window
// hidden while it is open.
#include "UpdateFixture.h"

#include "app/Version.h"
#include "ui/controls/ProgressWheel.h"
#include "ui/controls/StaticText.h"
#include "ui/options/WindowOptions.h"
#include "ui/windows/WindowUpdate.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <sys/stat.h>

// Shared steps for the update window tests, built on UpdateFixture's app, server and runUntil.
class WindowUpdateTest : public UpdateFixture {
protected:
    // The window shown as the Check for Updates command shows it, once its poll has taken
    // the file its own download wrote.
    WindowUpdate &openAndWaitForTheFile()
    {
        // Opens the window through the command and returns it once its poll timer has stopped.
        // EXPECT rather than ASSERT lets a timeout still return the window, so the calling test
        // goes on and reports its own failures.
        app->CheckForUpdates();
        WindowUpdate &window = app->updateWindow();
        EXPECT_TRUE(runUntil([&] { return !window.TimerPoll->isActive(); }));
        return window;
    }

    // Waits until the app no longer has an update window. Each Close or Download in these tests is
    // followed by this wait instead of an immediate check.
    bool updateWindowGone()
    {
        return runUntil([&] { return !app->hasUpdateWindow(); });
    }
};

// The start-up download gets a 404, so the window opens knowing nothing. The server then answers
// 200 with a newer version for the window's own download. The test checks the state before the
// poll and again after it.
TEST_F(WindowUpdateTest, SearchingAtFirstThenTheLatestVersionAndTheLinksForANewerOne)
{
    server.status = 404; // the start-up download finds nothing
    startWithServer(false);
    server.status = 200;
    server.body = "LumenCrafter 2.0.2 build 070828";
    app->CheckForUpdates();
    WindowUpdate &window = app->updateWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::WindowModal); // a sheet of the main window
    EXPECT_EQ(window.parentWidget(), &app->mainWindow());
    EXPECT_EQ(window.windowTitle(), "Check for Updates — LumenCrafter 2");
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.LabelYourVersion->text(), "your version");
    EXPECT_EQ(window.LabelLatestVersion->text(), "latest version");
    EXPECT_EQ(window.StaticTextCurrent->text(), Version::current());
    EXPECT_EQ(window.StaticTextCurrent->text(), "2.0.1 build 070827");
    EXPECT_EQ(window.StaticTextLatest->text(), QString::fromUtf8("searching…"));
    EXPECT_FALSE(window.ProgressWheel1->isHidden());
    EXPECT_FALSE(window.PushButtonDownload->isEnabled());
    EXPECT_FALSE(window.PushButtonNews->isEnabled());
    EXPECT_TRUE(window.PushButtonNews1->isEnabled());
    EXPECT_TRUE(window.PushButtonClose->isDefault());
    EXPECT_EQ(window.PushButtonDownload->text(), "Download ");
    EXPECT_EQ(window.CheckBoxAtStartup->text(), "Check for updates at startup");
    // startWithServer(false) starts with AutoUpdates stored off, and the box shows that stored
    // value.
    EXPECT_FALSE(window.CheckBoxAtStartup->isChecked()) << "AutoUpdates was stored off";

    // ASSERT here because every later check depends on the poll having taken the file.
    ASSERT_TRUE(runUntil([&] { return !window.TimerPoll->isActive(); }));
    EXPECT_EQ(window.StaticTextLatest->text(), "LumenCrafter 2.0.2 build 070828");
    EXPECT_TRUE(window.ProgressWheel1->isHidden());
    EXPECT_TRUE(window.PushButtonDownload->isEnabled());
    EXPECT_TRUE(window.PushButtonNews->isEnabled());
    // The poll deletes the version file once it has read it.
    EXPECT_FALSE(versionFileThere());
    // Exactly one request has reached the server: the window's own download.
    EXPECT_EQ(server.paths, QStringList{"/LumenCrafterVersion.txt"});

    // Shown again by the command: the same window, no second download.
    app->CheckForUpdates();
    // A second command reuses the open window. Waiting for transfers to end proves that no second
    // request went out.
    EXPECT_EQ(&app->updateWindow(), &window);
    ASSERT_TRUE(runUntilTransfersEnd());
    EXPECT_EQ(server.paths.size(), 1);
}

// The app restarts for each body. The Latest text shows the body word for word as plain text, so
// markup is never rendered, and Download and News are enabled only when the test expects an offer.
TEST_F(WindowUpdateTest, AnEqualOrOlderBuildOffersNothingAndMarkupStaysText)
{
    const struct {
        QByteArray body;
        bool offered;
    } cases[] = {
        {"2.0.1 build 070827", false},
        {"2.0.0 build 000001", false},
        {"<b>bold</b> <a href=\"x\">link</a>", false},
        {"<b>new</b> 070900", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        server.body = c.body;
        startWithServer(false);
        WindowUpdate &window = openAndWaitForTheFile();
        // fromLatin1 matches because every body here is ASCII.
        EXPECT_EQ(window.StaticTextLatest->text(), QString::fromLatin1(c.body));
        EXPECT_EQ(window.StaticTextLatest->textFormat(), Qt::PlainText);
        EXPECT_EQ(window.PushButtonDownload->isEnabled(), c.offered);
        EXPECT_EQ(window.PushButtonNews->isEnabled(), c.offered);
        // Closes the window so that the next case opens a fresh one.
        window.PushButtonClose_Action();
    }
}

TEST_F(WindowUpdateTest, TheLinksOpenOnlyTheConfiguredPages)
{
    server.body = "2.0.2 build 070828";
    startWithServer(false);
    WindowUpdate &window = openAndWaitForTheFile();
    // News and News1 open their pages and leave the window up. Download opens its page and closes
    // the window, and openedUrls keeps the order of the three calls.
    window.PushButtonNews_Action();
    window.PushButtonNews1_Action();
    EXPECT_TRUE(app->hasUpdateWindow()) << "the window stays open";
    window.PushButtonDownload_Action();
    const UpdatePlaces places = localUpdatePlaces(server.port());
    EXPECT_EQ(desktop->openedUrls, (QList<QUrl>{places.news, places.webSite, places.download}));
    EXPECT_TRUE(updateWindowGone()) << "Download closes the window";
}

// The default start leaves the options window shown. Opening the update window hides it, and
// closing restores the visibility recorded at opening, not the visibility at closing.
TEST_F(WindowUpdateTest, TheOptionsWindowIsHiddenWhileOpenAndComesBackAsItWas)
{
    server.status = 404;
    startWithServer();
    WindowOptions &options = app->optionsWindow();
    ASSERT_TRUE(options.isVisible()) << "WindowOptionsVisible is on by default";

    app->CheckForUpdates();
    EXPECT_FALSE(options.isVisible());
    app->updateWindow().PushButtonClose_Action();
    EXPECT_TRUE(updateWindowGone());
    EXPECT_TRUE(options.isVisible());

    // Hidden at opening: hidden again at closing, even when shown in between.
    options.hide();
    app->CheckForUpdates();
    options.show();
    app->updateWindow().PushButtonClose_Action();
    EXPECT_TRUE(updateWindowGone());
    EXPECT_FALSE(options.isVisible());
}

TEST_F(WindowUpdateTest, CloseDeletesALyingCopyAndEscapeLeavesTheSameWay)
{
    server.status = 404;
    startWithServer();
    // Runs once with Close and once with Escape; both must leave the same way.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        app->CheckForUpdates();
        WindowUpdate &window = app->updateWindow();
        // With the poll stopped, only leaving can remove the file written below.
        window.TimerPoll->stop(); // the copy below stays where it is until the window leaves
        putVersionFile("2.0.2 build 070828");
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &key);
        } else {
            window.PushButtonClose_Action();
        }
        // Checked before waiting for the window to go, so the copy is deleted as part of Close or
        // Escape itself.
        EXPECT_FALSE(versionFileThere());
        EXPECT_TRUE(updateWindowGone());
        EXPECT_TRUE(app->optionsWindow().isVisible());
    }
    // Without a copy lying there Close only closes; a pipe at the name (not a version file) stays.
    app->CheckForUpdates();
    app->updateWindow().PushButtonClose_Action();
    EXPECT_TRUE(updateWindowGone());
    // Puts a FIFO at the version file's path; mkfifo returns 0 on success.
    const QByteArray pipe = QFile::encodeName(VersionFile::path());
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    app->CheckForUpdates();
    // Stopping the poll keeps it from opening the pipe.
    app->updateWindow().TimerPoll->stop();
    app->updateWindow().PushButtonClose_Action();
    EXPECT_TRUE(updateWindowGone());
    // lstat reports the entry itself without following links, so the test expects Close to leave a
    // non-file at that name as it was.
    struct stat left {};
    EXPECT_TRUE(lstat(pipe.constData(), &left) == 0 && S_ISFIFO(left.st_mode));
}

// The default start has AutoUpdates on. Reading back with the opposite default proves each toggle
// was stored at once and is not just the default.
TEST_F(WindowUpdateTest, TheCheckBoxStoresAutoUpdatesAtOnce)
{
    server.status = 404;
    startWithServer();
    app->CheckForUpdates();
    WindowUpdate &window = app->updateWindow();
    EXPECT_TRUE(window.CheckBoxAtStartup->isChecked());
    window.CheckBoxAtStartup->setChecked(false);
    EXPECT_FALSE(app->root().GetBoolean("AutoUpdates", true));
    window.CheckBoxAtStartup->setChecked(true);
    EXPECT_TRUE(app->root().GetBoolean("AutoUpdates", false));
}

// The menu handler shows the same window as the command does, window-modal over the main window.
TEST_F(WindowUpdateTest, TheCheckForUpdatesCommandShowsItAsASheet)
{
    server.status = 404;
    startWithServer();
    app->FileUpdate_Action();
    ASSERT_TRUE(app->hasUpdateWindow());
    EXPECT_TRUE(app->updateWindow().isVisible());
    EXPECT_EQ(app->updateWindow().windowModality(), Qt::WindowModal);
}
