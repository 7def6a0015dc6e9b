#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "engine/Pipeline.h"
#include "renderer/PageRenders.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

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
