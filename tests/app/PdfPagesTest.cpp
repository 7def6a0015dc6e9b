// PDF pages whose cost Poppler decides inside itself, in the program: a page past its bound is a
// page the system cannot open and the batch goes on; a page that takes Poppler minutes stops once
// nobody wants it (Quit, a later preview), yet Cancel still finishes the row it is in; a renderer
// that dies costs its page only.
#include "JobTestSupport.h"

#include "renderer/PageRenders.h"
#include "support/CapturedErrors.h"
#include "support/CraftedPdf.h"
#include "ui/windows/WindowProgress.h"

#include <QPainter>
#include <QPushButton>
#include <QThreadPool>

#include <csignal>

namespace {

// A page that takes Poppler minutes.
constexpr int kLongJunk = 1024;

class PdfPagesTest : public JobTest {
protected:
    QString writeCrafted(const QString &relative, const QList<CraftedPdf::Page> &pages)
    {
        return writeFile(relative, CraftedPdf::document(pages));
    }
    // Whether a page is being rendered for the program.
    bool rendering() const { return app->budget().renderers()->requests() > 0; }
    // The renderer of the one page being rendered, once its work has been asked for (not the one
    // reading a document's pages); 0 before.
    pid_t pageRenderer() const
    {
        const std::vector<int> working = app->budget().renderers()->pageRenderers();
        return working.size() == 1 ? pid_t(working.front()) : 0;
    }
    // Waits for the renderer of the one page being rendered.
    pid_t waitForPageRenderer()
    {
        pid_t renderer = 0;
        runUntil([&] { return (renderer = pageRenderer()) > 0; });
        return renderer;
    }
};

TEST_F(PdfPagesTest, TheProgramEndsAtOnceWhileAPageTakesPopplerMinutes)
{
    const struct {
        const char *what;
        std::function<void()> start;
    } cases[] = {
        {"in the preview", [this] { list().setListIndex(0); }},
        {"in a batch", [this] { startBatch(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startJobs();
        addRows({writeCrafted("in/junk.pdf", {CraftedPdf::junkPage(kLongJunk)})});
        c.start();
        const pid_t renderer = waitForPageRenderer();
        ASSERT_GT(renderer, 0);
        endApp(); // the end of App, as Quit and the end of the session come to it
        EXPECT_TRUE(runUntil([&] { return !CraftedPdf::alive(renderer); }));
    }
}

// Qt's painting splits large fills over its global pool and waits for them there: nothing of the
// program runs on that pool, so the window paints while a batch and a preview wait for pages that
// take Poppler minutes, also when the pool has a single thread.
TEST_F(PdfPagesTest, TheWindowPaintsWhilePagesRenderForTheBatchAndThePreview)
{
    startJobs();
    QThreadPool &qtPool = *QThreadPool::globalInstance();
    const int threads = qtPool.maxThreadCount();
    qtPool.setMaxThreadCount(1);
    addRows({writeCrafted("in/junk.pdf", {CraftedPdf::junkPage(kLongJunk)}), writeCrafted("in/more.pdf", {CraftedPdf::junkPage(kLongJunk)})});
    list().setListIndex(1);
    ASSERT_TRUE(runUntil([&] { return rendering(); }));
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return batch->PDFpage == 1 && app->budget().renderers()->requests() >= 2; }));
    EXPECT_EQ(qtPool.activeThreadCount(), 0);
    QImage canvas(4000, 4000, QImage::Format_ARGB32_Premultiplied);
    QPainter(&canvas).fillRect(canvas.rect(), QColor(10, 20, 30, 128)); // split over the pool
    EXPECT_EQ(canvas.pixelColor(3999, 3999).alpha(), 128);
    qtPool.setMaxThreadCount(threads);
}

TEST_F(PdfPagesTest, ALaterPreviewStopsThePageOfTheEarlierOne)
{
    startJobs();
    prefs().SetString("SSize", "Same as Original");
    addRows({writeCrafted("in/junk.pdf", {CraftedPdf::junkPage(kLongJunk)}), writePhoto("in/photo.jpg", {64, 48})});
    list().setListIndex(0);
    const pid_t renderer = waitForPageRenderer(); // the junk page's, not the one that read the document
    ASSERT_GT(renderer, 0);
    list().setListIndex(1);
    ASSERT_TRUE(runUntil([&] {
        const auto preview = app->state().latestPreview();
        return (!preview || preview->finished()) && !rendering() && !CraftedPdf::alive(renderer);
    }));
    EXPECT_EQ(main().PreviewPicture.size(), QSize(64, 48));
}

// Cancel finishes the row at its turn, every chosen page, however long a page takes.
TEST_F(PdfPagesTest, CancelFinishesTheDocumentWhosePageTakesLong)
{
    startJobs();
    prefs().SetString("SPDF", "All Pages");
    addRows({writeCrafted("in/doc.pdf", {CraftedPdf::junkPage(8), CraftedPdf::plainPage()}), writePhoto("in/after.jpg", {100, 80})});
    const auto batch = startBatch();
    ASSERT_TRUE(runUntil([&] { return batch->PDFpage == 1 && rendering(); }));
    WindowProgress::existing(main())->PushButtonCancel->click();
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(outputs(outputFolder()), (QStringList{"doc [1|2].jpg", "doc [2|2].jpg"}));
    EXPECT_EQ(list().ListCount(), 2); // the later row was not looked at
}

TEST_F(PdfPagesTest, APagePastItsBoundIsOneTheSystemCannotOpenAndTheNextRowIsConverted)
{
    startJobs();
    addRows({writeCrafted("in/bomb.pdf", {CraftedPdf::jpegPage()}), writePhoto("in/after.jpg", {100, 80})});
    ASSERT_TRUE(finish(startBatch()));
    EXPECT_EQ(outputs(outputFolder()), QStringList{"after.jpg"});
    EXPECT_EQ(list().ListCount(), 2);
}

// A page that needs more than the budget admitted for it, here 150 MB for its picture's
// coefficients, is made again alone under its full bound: at its turn, and when it was made ahead.
TEST_F(PdfPagesTest, APageThatNeedsMoreThanTheBudgetAdmittedIsMadeAgainAlone)
{
    startJobs();
    prefs().SetString("SPDF", "All Pages");
    const CraftedPdf::Page large = CraftedPdf::jpegPage(7000);
    addRows({writeCrafted("in/large.pdf", {large}), writeCrafted("in/doc.pdf", {CraftedPdf::plainPage(), large})});
    ASSERT_TRUE(finish(startBatch()));
    EXPECT_EQ(outputs(outputFolder()), (QStringList{"doc [1|2].jpg", "doc [2|2].jpg", "large [1|1].jpg"}));
}

TEST_F(PdfPagesTest, ARendererKilledInTheMiddleOfAPageLosesThatPageOnly)
{
    startJobs();
    addRows({writeCrafted("in/junk.pdf", {CraftedPdf::junkPage(kLongJunk)}), writeCrafted("in/plain.pdf", {CraftedPdf::plainPage()}),
             writePhoto("in/after.jpg", {100, 80})});
    const auto batch = startBatch();
    // The junk page's renderer, once its page has been asked for: killed before, the page would
    // render in another one and take its whole time bound.
    const pid_t renderer = waitForPageRenderer();
    ASSERT_TRUE(CraftedPdf::signalProcess(renderer, SIGKILL));
    ASSERT_TRUE(finish(batch));
    EXPECT_EQ(outputs(outputFolder()), (QStringList{"after.jpg", "plain [1|1].jpg"}));
}

// A page to convert that gives no picture is named once on standard error, and the document's
// other pages are written: a page whose crop box and media box do not meet (it has no size), also
// between pages that have one, and a page past its bound.
TEST_F(PdfPagesTest, APageThatGivesNoPictureIsNamedOnceAndTheOtherPagesAreWritten)
{
    using CraftedPdf::outsideCropPage, CraftedPdf::plainPage;
    const struct {
        const char *what;
        QList<CraftedPdf::Page> pages;
        QStringList written;
        QByteArray named;
    } cases[] = {
        {"crop box outside the media box, last", {plainPage(), plainPage(), outsideCropPage()},
         {"doc [1|3].jpg", "doc [2|3].jpg"}, "page 3 has no size"},
        {"crop box outside the media box, between", {plainPage(), outsideCropPage(), plainPage()},
         {"doc [1|3].jpg", "doc [3|3].jpg"}, "page 2 has no size"},
        {"past its bound", {plainPage(), CraftedPdf::jpegPage()}, {"doc [1|2].jpg"}, "page 2 could not be made"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startJobs();
        prefs().SetString("SPDF", "All Pages");
        const QString path = writeCrafted("in/doc.pdf", c.pages);
        addRows({path});
        CapturedErrors errors;
        ASSERT_TRUE(finish(startBatch()));
        const QList<QByteArray> lines = errors.linesNaming(path);
        EXPECT_EQ(outputs(outputFolder()), c.written);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').constData();
        EXPECT_TRUE(lines.front().contains(c.named)) << lines.front().constData();
        QDir(outputFolder()).removeRecursively();
    }
}

} // namespace
