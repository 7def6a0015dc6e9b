// The single-picture saves and the toolbar: the one-row path of Batch Convert and Send, Save As,
// the clipboard and the options toggle.
#include "JobTestSupport.h"

#include "ui/controls/EditField.h"
#include "ui/options/WindowOptions.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSoundEffect>

class SingleSaveTest : public JobTest {
protected:
    // Selects a row and waits for its preview to be on show.
    void preview(int row)
    {
        list().setListIndex(row);
        ASSERT_TRUE(runUntil([&] {
            const auto job = app->state().latestPreview();
            return (!job || job->finished()) && !main().PreviewPicture.isNull();
        }));
    }

    QSize imageSize(const QString &file) { return QImageReader(file).size(); }
};

TEST_F(SingleSaveTest, OneRowIsSavedAtOnceFromItsRenderingWithoutAProgressWindow)
{
    startJobs();
    ProgressWatch watch;
    prefs().SetString("SSize", "640");
    prefs().SetString("SSizeMode", "Max. Width");
    addAndCheck({writePhoto("in/beach.jpeg", {1600, 1200})});
    ASSERT_EQ(list().ListIndex(), -1);

    main().ToolbarItemConvert->trigger();
    EXPECT_EQ(list().ListIndex(), 0);
    ASSERT_TRUE(runUntil([&] { return !jobs->openedUrls.isEmpty(); }));

    EXPECT_EQ(outputs(outputFolder()), QStringList{"beach.jpeg.jpg"});
    EXPECT_EQ(imageSize(outputFolder() + "/beach.jpeg.jpg"), QSize(640, 480));
    EXPECT_EQ(jobs->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(outputFolder())}));
    EXPECT_EQ(watch.windowsShown, 0);
    EXPECT_EQ(list().ListIndex(), 0); // the row stays selected
    EXPECT_FALSE(main().PreviewPicture.isNull());
}

// An edited store's unknown SWhere saves to the Desktop, the folder Reveal opens for it; a name
// beginning with ":" is a file there like any other.
TEST_F(SingleSaveTest, UnknownWhereSavesOnTheDesktopAndColonNamesAreFiles)
{
    startJobs();
    prefs().SetString("SWhere", "Elsewhere");
    addAndCheck({writePhoto("in/:beach.jpg", {160, 120})});
    main().ToolbarItemConvert->trigger();
    ASSERT_TRUE(runUntil([&] { return !jobs->openedUrls.isEmpty(); }));
    EXPECT_EQ(jobs->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(desktopDir())}));
    EXPECT_TRUE(imageSize(desktopDir() + "/:beach.jpg").isValid());
}

TEST_F(SingleSaveTest, OneRowSendGoesToTheStagingFolderAndTheMailProgramOnce)
{
    startJobs();
    prefs().SetString("SendTo", "true");
    prefs().SetString("SWhere", "Same as Original");
    const QString source = writePhoto("in/a.jpg", {300, 200});
    addAndCheck({source});
    main().ToolbarItemMail->trigger();
    ASSERT_TRUE(runUntil([&] { return !jobs->started.empty(); }));
    ASSERT_TRUE(runUntilIdle()); // a second start or an opened folder would have come by now

    EXPECT_EQ(outputs(mailFolder()), QStringList{"a.jpg"});
    ASSERT_EQ(jobs->started.size(), 1u);
    EXPECT_EQ(jobs->started[0].second, QStringList{mailFolder() + "/a.jpg"});
    EXPECT_TRUE(jobs->openedUrls.isEmpty());
    // The destination folder beside the source is still made, as for a conversion.
    EXPECT_TRUE(QFileInfo(path("in/LumenCrafter Pictures")).isDir());
    EXPECT_TRUE(outputs(path("in/LumenCrafter Pictures")).isEmpty());
}

TEST_F(SingleSaveTest, OneRowWithQuitWhenDoneQuitsAfterTheSave)
{
    startJobs();
    prefs().SetBoolean("QuitWhenDone", true);
    addAndCheck({writePhoto("in/a.jpg", {300, 200})});
    main().ToolbarItemConvert->trigger();
    ASSERT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
    EXPECT_EQ(outputs(outputFolder()), QStringList{"a.jpg"});
    EXPECT_EQ(jobs->openedUrls.size(), 1);
}

TEST_F(SingleSaveTest, SaveAsWritesTheChosenNameInTheChosenFormat)
{
    startJobs();
    prefs().SetString("SFormat", "PNG");
    prefs().SetString("SRename", "Prefix");
    app->optionsWindow().EditFieldPrefix->setText("web-");
    const QString source = writePhoto("in/IMG_1.JPG", {400, 300});
    addRow(source);
    preview(0);

    jobs->saveAnswer = path("out/x.jpg");
    main().ToolbarItemSaveAs->trigger();
    ASSERT_TRUE(runUntil([&] { return QFile::exists(path("out/x.jpg")); }));
    EXPECT_EQ(jobs->saveRequests, QStringList{path("in") + "|web-IMG_1.png"});
    QImageReader written(path("out/x.jpg"));
    EXPECT_EQ(written.format(), "png");
    EXPECT_EQ(written.size(), main().PreviewPicture.size());
    EXPECT_TRUE(jobs->openedUrls.isEmpty());
    EXPECT_FALSE(quitStatus.has_value());
}

TEST_F(SingleSaveTest, SaveAsCancelledWritesNothingAndNeverOverwritesTheSource)
{
    startJobs();
    const QString source = writePhoto("in/a.jpg", {200, 100});
    const QByteArray original = [&] { QFile f(source); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    addRow(source);
    preview(0);

    main().ToolbarItemSaveAs->trigger(); // cancelled
    jobs->saveAnswer = source;           // the source itself
    main().ToolbarItemSaveAs->trigger();
    ASSERT_TRUE(runUntilIdle()); // a write would have run on a worker by now
    EXPECT_EQ(jobs->saveRequests.size(), 2);
    // Only the second one is refused, and it says why.
    EXPECT_EQ(jobs->messages, QStringList{WindowMain::SaveOverSourceRefused});
    QFile after(source);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
    EXPECT_EQ(QDir(path("in")).entryList(QDir::Files), QStringList{"a.jpg"});
}

TEST_F(SingleSaveTest, ClipboardCopiesThePreviewOrSaysThereIsNone)
{
    startJobs();
    main().ToolbarItemClipboard_Action(); // as the File menu's command does; the item is disabled
    EXPECT_EQ(jobs->messages, QStringList{"No picture is available!"});

    addRow(writePhoto("in/a.jpg", {120, 90}));
    preview(0);
    main().ToolbarItemClipboard->trigger();
    EXPECT_EQ(jobs->messages.size(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), main().PreviewPicture.size());
    const auto *sound = app->findChild<QSoundEffect *>("Forward");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->source(), QUrl("qrc:/forward.wav"));
}

TEST_F(SingleSaveTest, OptionsItemShowsAndHidesTheOptionsWindow)
{
    startJobs();
    WindowOptions &options = app->optionsWindow();
    options.hide();
    main().ToolbarItemCustom->trigger();
    EXPECT_TRUE(app->optionsWindow().isVisible());
    main().ToolbarItemCustom->trigger();
    EXPECT_FALSE(app->optionsWindow().isVisible());
}
