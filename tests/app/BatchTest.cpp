// The batch job: rows walked anew each pass, rows that are no pictures removed, progress and
// Cancel, the job's own action word, the end steps, and quitting while pixel work runs.
#include "JobTestSupport.h"

#include "app/MenuBar1.h"
#include "jobs/JobOptions.h"
#include "engine/ExportFormat.h"
#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"
#include "engine/Pipeline.h"
#include "prefs/PreferenceKeys.h"
#include "ui/controls/StaticText.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QThreadPool>

class BatchTest : public JobTest {
protected:
    // The temporary files a picture is written into before it gets its name.
    static QStringList temporaries(const QString &folder)
    {
        return QDir(folder).entryList({".lumencrafter-*"}, QDir::Files | QDir::Hidden);
    }

    // Whether the folder comes to hold no temporary file: work made ahead that the batch no
    // longer wants may still be ending on its worker after the batch has finished, and its
    // file goes with it.
    static bool temporariesGo(const QString &folder)
    {
        return runUntil([&] { return temporaries(folder).isEmpty(); });
    }
};

TEST_F(BatchTest, ConvertsThePicturesAndRemovesTheRowOfAFileThatIsNoPicture)
{
    startJobs();
    ProgressWatch watch;
    addRows({writePhoto("in/A.jpg", {320, 240}), writeFile("in/notes.txt", "just text"),
             writePhoto("in/B.png", {200, 100}, "PNG")});

    const auto batch = startBatch();
    ASSERT_TRUE(finish(batch));

    EXPECT_EQ(outputs(outputFolder()), (QStringList{"A.jpg", "B.jpg"}));
    ASSERT_EQ(list().ListCount(), 2);
    EXPECT_EQ(list().Cell(0, 0), "A.jpg");
    EXPECT_EQ(list().Cell(1, 0), "B.png");
    EXPECT_EQ(watch.windowsShown, 1);
    EXPECT_EQ(watch.values, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));
    // End steps: the folder of the last save opens, the progress window is gone, the gate is open.
    EXPECT_EQ(jobs->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(outputFolder())}));
    EXPECT_EQ(WindowProgress::existing(main()), nullptr);
    EXPECT_TRUE(app->state().showsPreview());
    EXPECT_EQ(list().ListIndex(), -1);
}

TEST_F(BatchTest, RowsWithoutPicturesOnlyAreRemovedAndNoFolderOpens)
{
    startJobs();
    addRows({writeFile("in/a.txt", "a"), path("in/gone.jpg")});
    const auto batch = startBatch();
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(list().ListCount(), 0);
    EXPECT_TRUE(outputs(outputFolder()).isEmpty());
    EXPECT_TRUE(jobs->openedUrls.isEmpty());
    EXPECT_EQ(WindowProgress::existing(main()), nullptr);
}

TEST_F(BatchTest, CancelDuringAPdfFinishesItsPagesAndExaminesNoFurtherRow)
{
    startJobs();
    prefs().SetString("SPDF", "All Pages");
    addRows({writePdf("in/doc.pdf", 5), writePhoto("in/after.jpg", {100, 80})});
    const auto batch = startBatch();
    // Pages are made ahead and written behind the batch, so the batch itself says when it is
    // among the document's pages.
    ASSERT_TRUE(runUntil([&] { return batch->PDFpage >= 1; }));
    ASSERT_EQ(batch->WhatLine, 0);
    WindowProgress *progress = WindowProgress::existing(main());
    ASSERT_NE(progress, nullptr);
    progress->PushButtonCancel->click();
    EXPECT_FALSE(app->state().batchRunning());
    EXPECT_TRUE(progress->PushButtonCancel->isHidden());
    ASSERT_TRUE(finish(batch));

    EXPECT_EQ(outputs(outputFolder()), (QStringList{"doc [1|5].jpg", "doc [2|5].jpg", "doc [3|5].jpg",
                                                    "doc [4|5].jpg", "doc [5|5].jpg"}));
    EXPECT_EQ(list().ListCount(), 2); // the later row was not looked at
    EXPECT_TRUE(temporariesGo(outputFolder()));
    EXPECT_EQ(jobs->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(outputFolder())}));
    EXPECT_EQ(WindowProgress::existing(main()), nullptr);
    EXPECT_FALSE(app->state().batchRunning()); // stays clear until the next batch
}

TEST_F(BatchTest, APreviewDuringTheBatchChangesNeitherItsDestinationNorItsEndSteps)
{
    startJobs();
    const QString source = writePhoto("in/a.jpg", {400, 300});
    addRows({source, writePhoto("in/b.jpg", {400, 300}), writePhoto("in/c.jpg", {400, 300})});
    list().setListIndex(0);
    const auto batch = startBatch("ConvertFiles");
    ASSERT_TRUE(runUntil([&] { return WindowProgress::existing(main()) != nullptr; }));
    app->ShowPreview(); // as a resize of the main window does
    EXPECT_EQ(app->state().action(), "ShowPreview");
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(batch->WhatAction, "ConvertFiles");
    EXPECT_EQ(outputs(outputFolder()), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(jobs->openedUrls, (QList<QUrl>{QUrl::fromLocalFile(outputFolder())}));
}

TEST_F(BatchTest, MailHandsTheStagingFilesToTheMailProgramAndOpensNoFolder)
{
    startJobs();
    prefs().SetString("SendTo", "true"); // a program on PATH
    QDir().mkpath(mailFolder());
    writeFile(".config/LumenCrafterMail/old.jpg", "from the last send");
    writeFile("keep/kept.txt", "not in the staging folder");
    QDir().mkpath(mailFolder() + "/sub");
    writeFile(".config/LumenCrafterMail/sub/inner.txt", "inside a folder");
    QFile::link(path("keep/kept.txt"), mailFolder() + "/link.txt");
    addAndCheck({writePhoto("in/a.jpg", {300, 200}), writePhoto("in/b.jpg", {300, 200})});
    main().ToolbarItemMail->trigger();
    ASSERT_EQ(app->state().action(), "MailFiles");
    const auto batch = app->state().latestJob();
    ASSERT_TRUE(finish(batch));

    // Only the staging folder's direct files went; the folder inside and the link's target stay.
    EXPECT_FALSE(QFile::exists(mailFolder() + "/old.jpg"));
    EXPECT_TRUE(QFile::exists(mailFolder() + "/sub/inner.txt"));
    EXPECT_TRUE(QFile::exists(path("keep/kept.txt")));
    ASSERT_EQ(jobs->started.size(), 1u);
    EXPECT_TRUE(jobs->started[0].first.endsWith("/true"));
    EXPECT_EQ(jobs->started[0].second, (QStringList{mailFolder() + "/a.jpg", mailFolder() + "/b.jpg"}));
    EXPECT_TRUE(jobs->openedUrls.isEmpty());
    EXPECT_TRUE(outputs(outputFolder()).isEmpty());
}

TEST_F(BatchTest, QuitWhenDoneEndsTheProgramAfterTheEndSteps)
{
    startJobs();
    prefs().SetBoolean("QuitWhenDone", true);
    prefs().SetBoolean("ShowWhenDone", false);
    addRows({writePhoto("in/a.jpg", {200, 100}), writePhoto("in/b.jpg", {200, 100})});
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
    EXPECT_EQ(*quitStatus, 0);
    EXPECT_EQ(outputs(outputFolder()), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_TRUE(jobs->openedUrls.isEmpty());
    EXPECT_FALSE(main().isVisible());
    EXPECT_TRUE(app->state().showsPreview()); // CheckItems ran before the close
    ASSERT_TRUE(finish(batch));
}

TEST_F(BatchTest, RowsAddedDuringTheBatchAreConvertedAndTheBarStaysWithinItsMaximum)
{
    startJobs();
    ProgressWatch watch;
    addRows({writePhoto("in/a.jpg", {300, 200}), writePhoto("in/b.jpg", {300, 200})});
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return WindowProgress::existing(main()) != nullptr; }));
    addRows({writePhoto("in/c.jpg", {300, 200}), writePhoto("in/d.jpg", {300, 200}),
             writePhoto("in/e.jpg", {300, 200})});
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(outputs(outputFolder()).size(), 5);
    ASSERT_EQ(watch.values.size(), 5u);
    for (const auto &[value, maximum] : watch.values)
        EXPECT_LE(value, maximum);
    EXPECT_EQ(watch.values.back(), (std::pair<int, int>{5, 5}));
}

TEST_F(BatchTest, FilesMadeAheadAreByteForByteThoseMadeOneAtATime)
{
    ASSERT_GT(ExportFile::lookaheadDepth(), 0) << "this machine makes no picture ahead";
    startJobs();
    prefs().SetString("SSize", "320");
    prefs().SetString("SSizeMode", "Max. Size");
    prefs().SetString("SWatermark", "Filename");
    prefs().SetString("SQuality", "High");
    QStringList sources;
    for (int i = 0; i < 6; ++i)
        sources.append(writePhoto(QString("in/p%1.jpg").arg(i), {640 + 40 * i, 480}));
    addRows(sources);
    const auto batch = startBatch();
    // A change during the batch applies from the next picture on, so pictures made ahead with
    // the old quality must not be written. Files are written behind the batch, so the batch
    // itself says when it has made its first picture.
    ASSERT_TRUE(runUntil([&] { return batch->WhatLine >= 1; }));
    prefs().SetString("SQuality", "Low");
    ASSERT_TRUE(finish(batch));

    // Each file is the pipeline's output for one of the two qualities, by itself; once the low
    // quality shows up, every later file has it.
    bool low = false;
    for (int i = 0; i < 6; ++i) {
        QFile written(outputFolder() + QString("/p%1.jpg").arg(i));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << i;
        const QByteArray bytes = written.readAll();
        const QStringList cells{QFileInfo(sources[i]).fileName(), sources[i], "-", "0", "0"};
        Engine::PictureRequest request = JobOptions::read(*app, cells, Engine::fileKindText(sources[i]), {"ConvertFiles", {}, 0});
        const QImage alone = Engine::renderPicture(request).picture;
        const QByteArray lowBytes = Engine::encodePicture(alone, request.output);
        request.output.quality = "High";
        const QByteArray highBytes = Engine::encodePicture(alone, request.output);
        ASSERT_NE(lowBytes, highBytes);
        if (bytes == lowBytes)
            low = true;
        else
            EXPECT_FALSE(low) << "p" << i << " went back to the old quality";
        EXPECT_TRUE(bytes == (low ? lowBytes : highBytes)) << "p" << i;
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(temporariesGo(outputFolder()));
}

// Pictures made ahead are written into their folder as it stood then; when the folder changes
// during the batch, the later files still arrive whole in the new one, in row order, and neither
// folder keeps a temporary file.
TEST_F(BatchTest, AFolderChangedDuringTheBatchGetsTheLaterFilesWhole)
{
    ASSERT_GT(ExportFile::lookaheadDepth(), 0) << "this machine makes no picture ahead";
    startJobs();
    prefs().SetString("SFormat", "PNG");
    const QString other = path("other");
    QDir().mkpath(other);
    QStringList sources;
    for (int i = 0; i < 8; ++i)
        sources.append(writePhoto(QString("in/p%1.jpg").arg(i), {900 + 20 * i, 700}));
    addRows(sources);
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return batch->WhatLine >= 1; }));
    prefs().SetString("SWhere", "Custom");
    prefs().SetString("Where", other);
    ASSERT_TRUE(finish(batch));

    bool moved = false;
    for (int i = 0; i < 8; ++i) {
        const QString name = QString("p%1.png").arg(i);
        const bool here = QFileInfo::exists(outputFolder() + "/" + name);
        const bool there = QFileInfo::exists(other + "/" + name);
        EXPECT_NE(here, there) << qPrintable(name);
        if (there)
            moved = true;
        else
            EXPECT_FALSE(moved) << qPrintable(name) << " went back to the old folder";
        QFile written((there ? other : outputFolder()) + "/" + name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << qPrintable(name);
        const QStringList cells{QFileInfo(sources[i]).fileName(), sources[i], "-", "0", "0"};
        const Engine::PictureRequest request = JobOptions::read(*app, cells, Engine::fileKindText(sources[i]), {"ConvertFiles", {}, 0});
        EXPECT_TRUE(written.readAll() == Engine::encodePicture(Engine::renderPicture(request).picture, request.output)) << qPrintable(name);
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(temporariesGo(outputFolder()));
    EXPECT_TRUE(temporariesGo(other));
}

// PDF pages made ahead on several workers, each on a document of its own, and PNG files deflated
// in bands side by side come out as one page made at its turn: a size changed during the batch
// applies from the next page on, and pages made ahead with the old size are not written.
TEST_F(BatchTest, PdfPagesMadeAheadAreByteForByteThoseMadeOneAtATime)
{
    ASSERT_GT(ExportFile::lookaheadDepth(), 0) << "this machine makes no page ahead";
    startJobs();
    prefs().SetString("SPDF", "All Pages");
    prefs().SetString("SFormat", "PNG");
    prefs().SetString("SSize", "320");
    prefs().SetString("SSizeMode", "Max. Size");
    const QString source = writePdf("in/doc.pdf", 6);
    addRows({source});
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return batch->PDFpage >= 1; }));
    prefs().SetString("SSize", "640");
    ASSERT_TRUE(finish(batch));

    const std::shared_ptr<Engine::PdfDocument> document = Engine::PdfDocument::open(source, app->budget().renderers());
    ASSERT_TRUE(document);
    const QStringList cells{QFileInfo(source).fileName(), source, "-", "0", "0"};
    bool changed = false;
    for (int page = 1; page <= 6; ++page) {
        QFile written(outputFolder() + QString("/doc [%1|6].png").arg(page));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << page;
        const QByteArray bytes = written.readAll();
        QByteArray made[2];
        for (const int size : {0, 1}) {
            prefs().SetString("SSize", size ? "640" : "320");
            Engine::PictureRequest request = JobOptions::read(*app, cells, Engine::fileKindText(source), {"ConvertFiles", {}, 0});
            request.pdf = document;
            request.pdfPage = page;
            request.pdfPages = 6;
            made[size] = Engine::encodePicture(Engine::renderPicture(request).picture, request.output);
        }
        ASSERT_NE(made[0], made[1]);
        if (bytes == made[1])
            changed = true;
        else
            EXPECT_FALSE(changed) << "page " << page << " went back to the old size";
        EXPECT_TRUE(bytes == made[changed ? 1 : 0]) << "page " << page;
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(temporariesGo(outputFolder()));
}

TEST_F(BatchTest, QuittingWhilePixelWorkRunsWaitsForItAndDoesNotCrash)
{
    startJobs();
    prefs().SetString("SSize", "Same as Original");
    prefs().SetString("SSizeMode", "Max. Width");
    addRows({writePhoto("in/big.png", {3000, 2000}, "PNG"), writePhoto("in/next.png", {3000, 2000}, "PNG")});
    const auto batch = startBatch();
    // Into the pixel work of a row, which runs on a worker of the budget's.
    ASSERT_TRUE(runUntil([&] { return !batch->finished() && app->budget().workers() > 0; }));
    endApp();
    EXPECT_TRUE(temporaryFiles(outputFolder()).isEmpty());
}

TEST_F(BatchTest, TheActionWordChoosesTheJobWhateverItsCase)
{
    startJobs();
    ProgressWatch watch;
    addRows({writePhoto("in/a.jpg", {100, 80})});
    const auto unknown = startBatch("Nothing");
    ASSERT_TRUE(finish(unknown));
    EXPECT_EQ(watch.windowsShown, 0);
    EXPECT_TRUE(outputs(outputFolder()).isEmpty());

    const auto batch = startBatch("convertFILES");
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(watch.windowsShown, 1);
    EXPECT_EQ(outputs(outputFolder()), QStringList{"a.jpg"});
}

// The budget's promise on the whole scheduler: a PDF's pages and photos, made ahead and at their
// turn, by two batches at once, never hold more than the one budget together; every page and
// picture is made within it.
TEST_F(BatchTest, EverythingTheBatchesHoldAtOnceStaysWithinTheOneBudget)
{
    startJobs();
    convertToFullSizePng();
    prefs().SetString("SPDF", "All Pages");
    addRows({writePdf("in/doc.pdf", 4)});
    addRows(writePhotos("in", 8, {800, 600}));
    Lookahead::Budget &budget = app->budget();
    // One A4 page at its own size (with its renderer's own memory) and one photo do not fit
    // together; two photos do.
    const qint64 bytes = Renderer::kRendererBaseline + (qint64(8) << 20);
    budget.setBytes(bytes);

    const auto first = startBatch();
    ASSERT_TRUE(runUntil([&] { return first->PDFpage >= 1; }));
    const auto second = startBatch(); // Batch Convert again while the first runs
    ASSERT_TRUE(finish(first));
    ASSERT_TRUE(finish(second));

    EXPECT_EQ(outputs(outputFolder()).size(), 12);
    EXPECT_LE(budget.peak(), bytes);
    EXPECT_EQ(budget.started(), 2 * 12); // each made once, none beside the budget
    ASSERT_TRUE(runUntil([&] { return budget.held() == 0; }));
    EXPECT_TRUE(temporaries(outputFolder()).isEmpty());
}

TEST_F(BatchTest, CancelCallsOffThePicturesMadeAheadAtOnce)
{
    ASSERT_GT(ExportFile::lookaheadDepth(), 0) << "this machine makes no picture ahead";
    startJobs();
    convertToFullSizePng();
    addRows(writePhotos("in", 16));
    Lookahead::Budget &budget = app->budget();
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return budget.ahead() > 0; }));
    WindowProgress::existing(main())->PushButtonCancel->click();
    EXPECT_EQ(budget.ahead(), 0);
    ASSERT_TRUE(finish(batch));
    EXPECT_LT(outputs(outputFolder()).size(), 16); // a picture made ahead never had its turn
    ASSERT_TRUE(runUntil([&] { return budget.held() == 0; }));
    EXPECT_TRUE(temporaryFiles(outputFolder()).isEmpty());
}

// However the program ends during a batch, with pictures made ahead waiting in temporary files
// and a job waiting on its work for ever, the end removes them: at the end of App, as main()'s
// end does. The job object may go later still.
TEST_F(BatchTest, EndingTheProgramDuringABatchLeavesNoTemporaryFile)
{
    const struct {
        const char *end;
        std::function<void(App &)> close;
    } ends[] = {
        {"Quit", [](App &app) { app.MenuBar1().item("FileQuit")->trigger(); }},
        {"the close box", [](App &app) { app.mainWindow().close(); }},
        {"the end of the session", [](App &app) { app.EndSession(); }},
    };
    const struct {
        const char *where;
        const char *SWhere;
        const char *folder; // in the home
    } destinations[] = {
        {"the default folder", "Default", "Pictures/LumenCrafter Pictures"},
        {"beside the originals", "Same as Original", "in/LumenCrafter Pictures"},
    };
    for (const auto &end : ends) {
        for (const auto &destination : destinations) {
            SCOPED_TRACE(std::string(end.end) + ", " + destination.where);
            startJobs();
            convertToFullSizePng();
            prefs().SetString("SWhere", destination.SWhere);
            addRows(writePhotos("in", 16));
            const QString folder = path(destination.folder);
            std::shared_ptr<ExportFile> batch = startBatch();
            ASSERT_TRUE(runUntil([&] { return !temporaryFiles(folder).isEmpty(); }));
            end.close(*app);
            ASSERT_TRUE(runUntil([&] { return quitStatus.has_value(); }));
            app.reset();
            EXPECT_TRUE(temporaryFiles(folder).isEmpty()) << temporaryFiles(folder).join(", ").toStdString();
            batch.reset();
            drain();
            EXPECT_TRUE(temporaryFiles(folder).isEmpty());
            QDir(folder).removeRecursively();
        }
    }
}

// Finished work lets the batch look ahead again at any moment, also while the row whose turn has
// come still reads its settings: its work made ahead stays for it, and nothing is made twice.
TEST_F(BatchTest, TheRowWhoseTurnHasComeKeepsItsWorkMadeAhead)
{
    ASSERT_GT(ExportFile::lookaheadDepth(), 0) << "this machine makes no picture ahead";
    startJobs();
    addRows(writePhotos("in", 4, {400, 300}));
    Lookahead::Budget &budget = app->budget();
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] {
        if (batch->WhatLine != 1 || batch->WhatSettings.count('*') >= 11)
            return false;
        // Row 1 reads its settings; work that finishes now is heard of before it goes on.
        budget.startAhead([](const std::atomic_bool &) { return Lookahead::Prepared(); }, 0)->finished().waitForFinished();
        return true;
    }));
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(outputs(outputFolder()).size(), 4);
    EXPECT_EQ(budget.started(), 4 + 1); // each picture once, and the piece above
}
