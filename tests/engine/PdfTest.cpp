#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "engine/Pipeline.h"
#include "renderer/PageRenders.h"
#include "renderer/PopplerMessages.h"
#include "EngineTestSupport.h"
#include "support/CraftedPdf.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <unistd.h>

using namespace Engine;

TEST(PdfPages, RangeTable)
{
    const struct {
        int pages;
        const char *choice;
        int from;
        int to;
        PdfRange expected;
    } cases[] = {
        {5, "All Pages", 3, 4, {1, 5}},
        {5, "all pages", 0, 0, {1, 5}},
        {5, "Custom", 2, 9, {2, 5}},
        {5, "Custom", 4, 2, {2, 2}},
        {5, "Custom", 7, 9, {5, 5}},
        {5, "Custom", 0, 0, {1, 1}},
        {5, "Custom", -3, 3, {1, 3}},
        {0, "All Pages", 1, 1, {1, 0}},     // no pages: nothing to convert
        {0, "Custom", 1, 3, {0, 0}},        // page 0 does not exist: nothing rendered
    };
    for (const auto &c : cases) {
        const PdfRange range = getPdfPages(c.pages, QString::fromLatin1(c.choice), c.from, c.to);
        EXPECT_EQ(range.start, c.expected.start) << c.choice << " " << c.from << "-" << c.to;
        EXPECT_EQ(range.finish, c.expected.finish) << c.choice << " " << c.from << "-" << c.to;
    }
    const PdfRange kept = getPdfPages(5, QStringLiteral("Odd Pages"), 1, 5, PdfRange{2, 3});
    EXPECT_EQ(kept.start, 2);
    EXPECT_EQ(kept.finish, 3);
}

class PdfTest : public TempHome {
protected:
    std::shared_ptr<Renderer::PageRenders> renders = std::make_shared<Renderer::PageRenders>();

    PictureRequest pageRequest(const std::shared_ptr<PdfDocument> &pdf, const QString &file, int page, const char *mode)
    {
        PictureRequest r;
        r.row.path = file;
        r.kind = fileKindText(file);
        r.pdf = pdf;
        r.pdfPage = page;
        r.pdfPages = pdf ? pdf->pageCount() : 0;
        r.size.size = {SizeChoice::Pixels, 640};
        r.size.sizeMode = sizeModeOf(QString::fromLatin1(mode));
        return r;
    }
};

TEST_F(PdfTest, PagesRenderAtTheTargetSizeOnWhite)
{
    const QString file = TestPictures::makePdf(path("docs/report.pdf"), 5);
    ASSERT_TRUE(isPictureFile(file));
    EXPECT_EQ(fileKindText(file), kPdfKind);
    const std::shared_ptr<PdfDocument> pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 5);
    EXPECT_NEAR(pdf->pageSize(1).width(), 612, 1);

    const struct {
        const char *mode;
        QSize size;
    } cases[] = {{"Max. Width", {640, 828}}, {"Max. Size", {495, 640}}, {"Auto", {612, 792}}};
    for (const auto &c : cases) {
        const Rendered rendered = getPdfPicture(pageRequest(pdf, file, 2, c.mode));
        ASSERT_EQ(rendered.picture.size(), c.size) << c.mode;
        EXPECT_EQ(rendered.newSize, 640);
        EXPECT_EQ(rendered.info, QStringLiteral("%1, %2 x %3 pixels").arg(kPdfKind).arg(c.size.width()).arg(c.size.height()));
        EXPECT_TRUE(TestPictures::near(rendered.picture, c.size.width() - 2, c.size.height() - 2, Qt::white, 2)) << c.mode;
        EXPECT_TRUE(TestPictures::near(rendered.picture, 5, 5, Qt::black, 30)) << c.mode;
    }
}

TEST_F(PdfTest, MissingPagesAndUnreadableDocumentsGiveNoPicture)
{
    const QString file = TestPictures::makePdf(path("two.pdf"), 2);
    const std::shared_ptr<PdfDocument> pdf = PdfDocument::open(file, renders);
    for (int page : {0, 3, -1}) {
        PictureRequest r = pageRequest(pdf, file, page, "Max. Width");
        r.newSize = 99;
        const Rendered rendered = getPdfPicture(r);
        EXPECT_TRUE(rendered.picture.isNull()) << page;
        EXPECT_EQ(rendered.newSize, 99) << page;
    }
    const QString broken = TestPictures::writeFile(path("broken.pdf"), "%PDF-1.4 nothing else");
    EXPECT_TRUE(isPictureFile(broken));
    EXPECT_FALSE(PdfDocument::open(broken, renders));
    EXPECT_FALSE(PdfDocument::open(path("absent.pdf"), renders));
    EXPECT_TRUE(getPdfPicture(pageRequest(nullptr, broken, 1, "Max. Width")).picture.isNull());
}

TEST_F(PdfTest, PosterSizedPagesAreRefused)
{
    const QString file = TestPictures::makePdf(path("poster.pdf"), 1, QSizeF(14400, 14400));
    const std::shared_ptr<PdfDocument> pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    PictureRequest r = pageRequest(pdf, file, 1, "Max. Width");
    r.size.size = {SizeChoice::Percentage};
    r.size.percentage = 9999;   // 1.4 million pixels wide
    EXPECT_TRUE(getPdfPicture(r).picture.isNull());
}

// A custom range converts each chosen page into a file named with its page tag.
TEST_F(PdfTest, ConvertsTheChosenPagesUnderTaggedNames)
{
    const QString file = TestPictures::makePdf(path("docs/report.pdf"), 5);
    const std::shared_ptr<PdfDocument> pdf = PdfDocument::open(file, renders);
    const PdfRange range = getPdfPages(pdf->pageCount(), QStringLiteral("Custom"), 3, 4);
    QStringList written;
    for (int page = range.start; page <= range.finish; ++page) {
        PictureRequest r = pageRequest(pdf, file, page, "Max. Width");
        r.output.format = QStringLiteral("PSD");
        r.naming.rename = Rename::PrefixAndSuffix;
        r.naming.prefix = QStringLiteral("web-");
        r.naming.suffix = QStringLiteral("-s");
        const Conversion c = convertPicture(r);
        EXPECT_EQ(c.saved.status, SaveStatus::Saved);
        written << QFileInfo(c.saved.file).fileName();
        bool available = false;
        const std::optional<QSize> size = TestPictures::identifySize(c.saved.file, &available);
        if (available) {
            EXPECT_EQ(size, QSize(640, 828));
        }
    }
    EXPECT_EQ(written, QStringList({"web-report [3|5]-s.psd", "web-report [4|5]-s.psd"}));
}

// ---- Pages rendered out of process ------------------------------------------------------------

// A page whose cost Poppler decides inside one image decode: refused under its bound, whichever
// bound, as a page the system cannot open; the next page renders in a new renderer.
TEST_F(PdfTest, APagePastItsBoundIsRefusedAndTheNextPageRenders)
{
    const auto bomb = PdfDocument::open(writeFile("bomb.pdf", CraftedPdf::document({CraftedPdf::jpegPage()})), renders);
    const auto plain = PdfDocument::open(writeFile("plain.pdf", CraftedPdf::document({CraftedPdf::plainPage()})), renders);
    ASSERT_TRUE(bomb && plain);
    const QSize a4(612, 792);
    for (const qint64 bytes : {qint64(64) << 20, qint64(0)}) { // what a batch admits; the full bound
        const PdfPage refused = bomb->render(1, a4, {nullptr, bytes});
        EXPECT_TRUE(refused.picture.isNull()) << bytes;
        EXPECT_TRUE(refused.overBound) << bytes;
    }
    const PdfPage next = plain->render(1, a4);
    ASSERT_EQ(next.picture.size(), a4);
    EXPECT_FALSE(next.overBound);
    EXPECT_TRUE(TestPictures::near(next.picture, 600, 780, Qt::white, 2));
}

// Requests for the same page share its one render, which goes on while any of them wants it and
// stops (its renderer ends) once none does.
TEST_F(PdfTest, OneRenderServesEveryRequestForAPageAndStopsWhenNoneWantsIt)
{
    const auto junk = PdfDocument::open(writeFile("junk.pdf", CraftedPdf::document({CraftedPdf::junkPage(1024)})), renders);
    ASSERT_TRUE(junk);
    std::atomic_bool stopFirst = false;
    std::atomic_bool stopSecond = false;
    QFuture<PdfPage> first = QtConcurrent::run([&] { return junk->render(1, {612, 792}, {&stopFirst}); });
    QFuture<PdfPage> second = QtConcurrent::run([&] { return junk->render(1, {612, 792}, {&stopSecond}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return renders->requests() == 2 && !CraftedPdf::renderers().empty(); }, 30'000));
    const std::vector<pid_t> rendering = CraftedPdf::renderers();
    EXPECT_EQ(rendering.size(), 1u);

    stopFirst = true;
    first.waitForFinished();
    EXPECT_TRUE(first.result().picture.isNull());
    EXPECT_EQ(renders->requests(), 1);
    EXPECT_EQ(CraftedPdf::renderers(), rendering); // the second request still wants the page

    stopSecond = true;
    second.waitForFinished();
    EXPECT_TRUE(second.result().picture.isNull());
    EXPECT_FALSE(second.result().overBound);
    EXPECT_TRUE(QTest::qWaitFor([] { return CraftedPdf::renderers().empty(); }, 30'000));
}

// Poppler reports each damaged token of a page; the renderer passes the first five lines of a
// document to standard error, and the program's own reading of documents passes none.
TEST_F(PdfTest, PopplerSaysAtMostFiveLinesADocument)
{
    const QString junk = writeFile("junk.pdf", CraftedPdf::document({CraftedPdf::junkPage(2)}));
    const QString broken = writeFile("broken.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endobj\n");
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO); // also the renderer's, which starts meanwhile
    {
        const auto pages = std::make_shared<Renderer::PageRenders>();
        const auto pdf = PdfDocument::open(junk, pages);
        PdfDocument::open(broken, pages); // read again by Poppler, which complains about it
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->render(1, {612, 792}).picture.size(), QSize(612, 792));
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0);
    const QList<QByteArray> lines = captured.readAll().split('\n');
    const auto fromRenderer = std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith("lumencrafter2-renderer: ");
    });
    EXPECT_EQ(fromRenderer, Renderer::PopplerMessages::kLinesPerDocument);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return !line.isEmpty(); }),
              fromRenderer);
}
