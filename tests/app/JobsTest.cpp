// Jobs: each request makes its own job with its own action word; unhandled errors; every job
// ends with the program; the program at rest.
#include "JobTestSupport.h"

#include "jobs/Jobs.h"
#include "app/NilObjectException.h"
#include "jobs/Budget.h"
#include "jobs/ExportFile.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QTimer>
#include <QFile>
#include <QScrollBar>
#include <QSlider>
#include <QPushButton>
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"

#include <future>
#include <sys/file.h>

class JobsTest : public AppFixture {};

TEST_F(JobsTest, EachJobKeepsTheActionWordItWasStartedWith)
{
    startApp();
    app->state().setAction("ConvertFiles");
    app->ExportFile();
    const std::shared_ptr<ExportFile> batch = app->state().latestJob();
    app->ShowPreview();
    const std::shared_ptr<ExportFile> preview = app->state().latestJob();

    EXPECT_NE(batch, preview);
    EXPECT_EQ(app->state().action(), "ShowPreview");
    EXPECT_EQ(batch->WhatAction, "ConvertFiles");
    EXPECT_EQ(preview->WhatAction, "ShowPreview");
    EXPECT_FALSE(batch->finished()); // the work starts on the next turn
    EXPECT_TRUE(runUntil([&] { return batch->finished() && preview->finished(); }));
}

TEST_F(JobsTest, AJobLivesOnWhenNoLongerReferenced)
{
    startApp();
    app->ShowPreview();
    std::weak_ptr<ExportFile> first = app->state().latestJob();
    app->ShowPreview(); // replaces the reference; the first job runs on
    ASSERT_FALSE(first.expired());
    EXPECT_TRUE(runUntil([&] { return first.expired(); }));
    EXPECT_TRUE(runUntil([&] { return app->state().latestJob()->finished(); }));
}

TEST_F(JobsTest, BatchHidesTheOptionsWindowAndAPreviewDoesNot)
{
    startApp();
    app->optionsWindow().show();
    app->ShowPreview();
    EXPECT_TRUE(app->optionsWindow().isVisible());
    app->state().setAction("MailFiles");
    app->ExportFile();
    EXPECT_FALSE(app->optionsWindow().isVisible());
}

TEST_F(JobsTest, CheckItemsFollowsTheListAndTheSelection)
{
    startApp();
    WindowMain &main = app->mainWindow();
    WindowOptions &options = app->optionsWindow();
    ListBox &list = *main.ListBoxFiles;

    app->CheckItems(); // empty list
    EXPECT_FALSE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_FALSE(main.ToolbarItemClipboard->isEnabled());
    EXPECT_FALSE(main.ToolbarItemMail->isEnabled());
    EXPECT_FALSE(main.ToolbarItemConvert->isEnabled());
    EXPECT_EQ(main.StaticTextInfo->text(), "");
    EXPECT_TRUE(app->state().showsPreview());

    for (const char *name : {"a.png", "b.png"}) {
        app->addFile(writePicture(name));
    }
    app->CheckItems(); // rows, none selected
    EXPECT_TRUE(main.ToolbarItemMail->isEnabled());
    EXPECT_TRUE(main.ToolbarItemConvert->isEnabled());
    EXPECT_FALSE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_FALSE(options.SliderBrightness->isEnabled());
    EXPECT_FALSE(options.PushButtonReset->isEnabled());
    EXPECT_FALSE(options.PopupMenuRotate->isEnabled());
    EXPECT_FALSE(main.ScrollBarH->isEnabled());

    list.setCell(1, 3, "15");
    list.setCell(1, 4, "-20");
    app->state().setShowsPreview(false); // select without a preview request
    list.setListIndex(1);
    app->CheckItems();
    EXPECT_TRUE(main.ToolbarItemSaveAs->isEnabled());
    EXPECT_TRUE(main.ToolbarItemClipboard->isEnabled());
    EXPECT_TRUE(options.SliderBrightness->isEnabled());
    EXPECT_EQ(options.SliderBrightness->value(), 15);
    EXPECT_EQ(options.SliderContrast->value(), -20);
    EXPECT_TRUE(main.ScrollBarV->isEnabled());
}

TEST_F(JobsTest, NilObjectErrorDeletesThePreferencesFileForGood)
{
    startApp();
    ASSERT_TRUE(QFile::exists(App::PreferencesFile()));
    // An error in a job reaches the application's handling as one in an event handler does.
    [&]() -> QCoro::Task<> {
        try {
            co_await Jobs::turn();
            throw NilObjectException();
        } catch (...) {
            Jobs::unhandled(std::current_exception());
        }
    }();
    EXPECT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
    EXPECT_FALSE(QFile::exists(App::PreferencesFile()));
    ASSERT_EQ(desktop->messages.size(), 1);
    EXPECT_TRUE(desktop->messages[0].startsWith("An error occured. Please restart LumenCrafter 2.\n\n"
                                                "If you need further help drop us a note at:\n\n"));
    EXPECT_FALSE(app->mainWindow().isVisible());
}

TEST_F(JobsTest, OtherErrorsAreLeftToTheDefaultHandling)
{
    startApp();
    EXPECT_FALSE(app->Event_UnhandledException(std::make_exception_ptr(std::out_of_range("bounds"))));
    EXPECT_TRUE(QFile::exists(App::PreferencesFile()));
    EXPECT_TRUE(desktop->messages.isEmpty());
}

// main() returns once App has gone: no event loop runs after it. Every job ends with App and is
// destroyed, whatever it waits on: a preview that the main window's resize timer asked for and
// one it superseded, each waiting for its first turn, a folder scan between its items, and a
// batch waiting on its picture's work.
TEST_F(JobsTest, EveryJobEndsAndIsDestroyedWithTheProgram)
{
    startApp();
    const QString photo = writePicture("in/photo.jpg", {1600, 1200}, "JPEG");
    writePicture("scanned/a.png");
    writePicture("scanned/b.png");
    app->addFile(photo);
    std::vector<std::weak_ptr<void>> started;
    app->state().setAction("ConvertFiles");
    app->ExportFile();
    started.push_back(app->state().latestJob());
    ASSERT_TRUE(runUntil([&] { return app->budget().started() > 0; }));
    app->addFile(path("scanned"));
    started.push_back(app->state().latestScan());
    app->ShowPreview();
    started.push_back(app->state().latestPreview());
    const QList<QTimer *> timers = app->mainWindow().findChildren<QTimer *>();
    const auto resized = std::find_if(timers.begin(), timers.end(), [](QTimer *timer) { return timer->isSingleShot(); });
    ASSERT_NE(resized, timers.end());
    ASSERT_TRUE(QMetaObject::invokeMethod(*resized, "timeout")); // the window's size has settled
    ASSERT_NE(app->state().latestPreview().get(), started.back().lock().get());
    started.push_back(app->state().latestPreview());
    EXPECT_EQ(app->jobs().running(), 4);

    app.reset();
    const auto live = std::count_if(started.begin(), started.end(), [](const std::weak_ptr<void> &job) { return !job.expired(); });
    EXPECT_EQ(live, 0);
}

// At rest, no worker of the program runs: the budget's own threads count too, where work made
// ahead that a Cancel called off may still end its step after its batch has ended.
TEST_F(JobsTest, AtRestNoWorkerOfTheBudgetRuns)
{
    startApp();
    std::promise<void> gate;
    const Lookahead::Handle ahead = app->budget().startAhead(
        [opened = gate.get_future().share()](const std::atomic_bool &) {
            opened.wait();
            return Lookahead::Prepared();
        },
        0);
    ahead->callOff(); // the step it is in still runs
    ASSERT_TRUE(runUntil([&] { return app->budget().workers() > 0; }));
    EXPECT_FALSE(Waiting::idle(app.get()));
    gate.set_value();
    EXPECT_TRUE(runUntilIdle());
    EXPECT_EQ(app->budget().workers(), 0);
    EXPECT_TRUE(ahead->isFinished());
}

class JobsBatchTest : public JobTest {};

// A batch sweeps each folder it writes into for the temporary files a crash left there, before
// its first file there: with "Same as Original" every folder of the originals. A live file of
// another program stays.
TEST_F(JobsBatchTest, ABatchSweepsEveryFolderItWritesInto)
{
    startJobs();
    prefs().SetString("SWhere", "Same as Original");
    const QStringList folders = {"in/a/LumenCrafter Pictures", "in/b/LumenCrafter Pictures"};
    for (const QString &folder : folders)
        writeFile(folder + "/.lumencrafter-dead.tmp", "left by a crash");
    const QString live = writeFile(folders[0] + "/.lumencrafter-live.tmp", "held");
    QFile held(live);
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    addRows({writePhoto("in/a/one.jpg", {64, 48}), writePhoto("in/b/two.jpg", {64, 48}),
             writePhoto("in/a/three.jpg", {64, 48})});
    ASSERT_TRUE(finish(startBatch()));
    drain();
    EXPECT_EQ(QDir(path(folders[0])).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".lumencrafter-live.tmp", "one.jpg", "three.jpg"}));
    EXPECT_EQ(QDir(path(folders[1])).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{"two.jpg"});
}
