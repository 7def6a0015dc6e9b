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

#include <functional>
#include <memory>
#include <optional>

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

// Save As writes the row it names, in the name and folder it offers, also when the picture on
// show renders another row or the row as it was: the selection or the row moved while the
// preview gate was closed (Select All closes it, as a batch does). That row is rendered once and
// shown; the picture on show is written when it is that row's.
TEST_F(SingleSaveTest, SaveAsWritesTheRowItNamesWhateverPictureIsOnShow)
{
    startJobs();
    convertToFullSizePng();
    const auto solid = [&](const QString &relative, QColor colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path(relative), "PNG");
        return path(relative);
    };
    const struct {
        const char *name;
        std::function<void()> move; // from row B on show
        QString named;               // the row Save As names
        QColor colour;
        QSize size;
    } cases[] = {
        {"row B on show", [] {}, "b.png", Qt::blue, {40, 20}},
        {"Select All", [&] { app->EditSelectAll_Action(); }, "a.png", Qt::red, {40, 20}},
        {"row A chosen with the gate closed",
         [&] {
             app->state().setShowsPreview(false);
             list().setListIndex(0);
             app->state().setShowsPreview(true);
         },
         "a.png", Qt::red, {40, 20}},
        {"row B turned with the gate closed",
         [&] {
             app->state().setShowsPreview(false);
             list().setCell(1, 2, "Left");
             app->state().setShowsPreview(true);
         },
         "b.png", Qt::blue, {20, 40}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        list().DeleteAllRows();
        addRow(solid("red/a.png", Qt::red, {40, 20}));
        addRow(solid("blue/b.png", Qt::blue, {40, 20}));
        preview(1);
        ASSERT_EQ(main().PreviewPicture.pixelColor(0, 0), QColor(Qt::blue));
        const qint64 onShow = main().PreviewPicture.cacheKey();
        c.move();
        ASSERT_TRUE(runUntilIdle());

        const QString saved = path(QStringLiteral("out/%1.png").arg(c.name));
        jobs->saveAnswer = saved;
        jobs->saveRequests.clear();
        main().ToolbarItemSaveAs->trigger();
        ASSERT_TRUE(runUntil([&] { return QFile::exists(saved); }));
        const QString folder = QFileInfo(list().Cell(c.named == "a.png" ? 0 : 1, 1)).absolutePath();
        EXPECT_EQ(jobs->saveRequests.join(' ').toStdString(), (folder + "|" + c.named).toStdString());
        const QImage written(saved);
        EXPECT_EQ(written.size(), c.size);
        EXPECT_EQ(written.pixelColor(0, 0), c.colour);
        EXPECT_EQ(main().PreviewPicture.pixelColor(0, 0), c.colour) << "the row rendered is shown";
        // The picture on show is written when it renders the row as it is, and not made again.
        EXPECT_EQ(main().PreviewPicture.cacheKey() == onShow, c.named == "b.png" && c.size == QSize(40, 20));
        ASSERT_TRUE(runUntilIdle());
    }
}

// Save As renders the row its prompt named, as the row was when the prompt opened, also when rows
// are removed while the prompt is open; when that row itself has gone, nothing is written and the
// user is told why, never the picture of the row that took its place.
TEST_F(SingleSaveTest, SaveAsWritesTheRowItsPromptNamedOrSaysWhyNothingWasWritten)
{
    startJobs();
    // Its answer comes once the list has changed beneath the prompt.
    class ChangingDesktop : public JobDesktop {
    public:
        std::function<void()> meanwhile;
        QString chooseSaveFile(QWidget *parent, const QString &folder, const QString &suggested) override
        {
            meanwhile();
            return JobDesktop::chooseSaveFile(parent, folder, suggested);
        }
    };
    auto owned = std::make_unique<ChangingDesktop>();
    ChangingDesktop &desktop = *owned;
    app->setDesktop(std::move(owned));
    convertToFullSizePng();
    const auto solid = [&](const QString &relative, QColor colour) {
        QImage image(QSize(40, 20), QImage::Format_RGB32);
        image.fill(colour);
        image.save(path(relative), "PNG");
        return path(relative);
    };
    const struct {
        const char *name;
        int selected;
        int removed;             // the row removed while the prompt is open
        QString suggested;
        std::optional<QColor> written;
    } cases[] = {
        {"a row before it removed", 1, 0, "b.png", QColor(Qt::blue)},
        {"a row after it removed", 0, 1, "a.png", QColor(Qt::red)},
        {"the row itself removed", 0, 0, "a.png", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        list().DeleteAllRows();
        addRow(solid("red/a.png", Qt::red));
        addRow(solid("blue/b.png", Qt::blue));
        preview(c.selected);
        const QString saved = path(QStringLiteral("out/%1.png").arg(c.name));
        desktop.saveAnswer = saved;
        desktop.saveRequests.clear();
        desktop.messages.clear();
        desktop.meanwhile = [&] { list().RemoveRow(c.removed); };
        main().ToolbarItemSaveAs->trigger();
        ASSERT_EQ(desktop.saveRequests.size(), 1);
        EXPECT_TRUE(desktop.saveRequests.front().endsWith("|" + c.suggested));
        if (c.written) {
            ASSERT_TRUE(runUntil([&] { return QFile::exists(saved); }));
            EXPECT_EQ(QImage(saved).pixelColor(0, 0), *c.written);
            EXPECT_TRUE(desktop.messages.isEmpty());
        } else {
            ASSERT_TRUE(runUntil([&] { return !desktop.messages.isEmpty(); }));
            EXPECT_EQ(desktop.messages, QStringList{WindowMain::SaveRowRemoved});
            ASSERT_TRUE(runUntilIdle());
            EXPECT_FALSE(QFile::exists(saved));
        }
        ASSERT_TRUE(runUntilIdle());
    }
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
