// A renderer hands each page over in a memory file of a few it keeps, and makes a later page of the
// same size in such a file again once the program has let go of the page; never while a picture
// of it is held. The memory it keeps so counts among what the idle renderers hold, until they let
// go of it.
#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"
#include "support/CraftedPdf.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

using namespace Engine;

namespace {

// The memory files of pages this process maps now, by inode.
std::set<QByteArray> pageFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    std::set<QByteArray> inodes;
    if (!maps.open(QIODevice::ReadOnly))
        return inodes;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (line.contains("lumencrafter2-page"))
            inodes.insert(line.simplified().split(' ').value(4));
    }
    return inodes;
}

bool allOf(const QImage &picture, QRgb colour)
{
    if (picture.isNull())
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                return false;
        }
    }
    return true;
}

// A page filled with one grey.
CraftedPdf::Page filled(const char *grey)
{
    CraftedPdf::Page page;
    page.content = QByteArray(grey) + " g 0 0 612 792 re f";
    return page;
}

class PdfPageMemoryTest : public TempHome {
protected:
    // One renderer, so that every page is made by the one that made the page before.
    std::shared_ptr<Renderer::PageRenders> renders =
        std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 1);
};

} // namespace

TEST_F(PdfPageMemoryTest, APageTheProgramHoldsKeepsItsPixelsWhileItsRendererMakesTheNext)
{
    const QString file = writeFile("pages.pdf", CraftedPdf::document({filled("0"), filled("1"), filled("0")}));
    const auto pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    const QSize pixels(153, 198);

    const QImage black = pdf->render(1, pixels).picture;
    ASSERT_TRUE(allOf(black, qRgb(0, 0, 0)));
    const QImage white = pdf->render(2, pixels).picture;
    EXPECT_TRUE(allOf(white, qRgb(255, 255, 255)));
    const QImage again = pdf->render(3, pixels).picture;
    EXPECT_TRUE(allOf(again, qRgb(0, 0, 0)));
    EXPECT_TRUE(allOf(black, qRgb(0, 0, 0))) << "a page held was drawn over";
    EXPECT_TRUE(allOf(white, qRgb(255, 255, 255))) << "a page held was drawn over";
    EXPECT_EQ(pageFiles().size(), 3u);
}

TEST_F(PdfPageMemoryTest, MorePagesHeldThanARendererKeepsFilesForKeepTheirPixels)
{
    QList<CraftedPdf::Page> pages;
    for (int page = 0; page < Renderer::kPageFiles + 3; ++page)
        pages.append(filled(page % 2 ? "1" : "0"));
    const QString file = writeFile("pages.pdf", CraftedPdf::document(pages));
    const auto pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    QList<QImage> held;
    for (int page = 1; page <= pages.size(); ++page)
        held.append(pdf->render(page, QSize(153, 198)).picture);
    for (int page = 0; page < held.size(); ++page)
        EXPECT_TRUE(allOf(held[page], page % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))) << "page " << page + 1;
    EXPECT_EQ(pageFiles().size(), std::size_t(held.size()));
}

// As the program does: each page is held while its renderer makes the next, then let go of. The
// renderer makes the pages in the memory files of pages let go of, never in the one still held.
TEST_F(PdfPageMemoryTest, PagesMadeWhileTheLastIsStillHeldTakeTheFilesOfPagesLetGoOf)
{
    QList<CraftedPdf::Page> pages;
    for (int page = 0; page < 8; ++page)
        pages.append(filled(page % 2 ? "1" : "0"));
    const QString file = writeFile("pages.pdf", CraftedPdf::document(pages));
    const auto pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    std::set<QByteArray> used;
    QImage last = pdf->render(1, QSize(153, 198)).picture;
    for (int page = 2; page <= pages.size(); ++page) {
        ASSERT_EQ(pageFiles().size(), 1u);
        QImage next = pdf->render(page, QSize(153, 198)).picture;
        const std::set<QByteArray> now = pageFiles();
        ASSERT_EQ(now.size(), 2u) << "page " << page << " was made in the file of the page still held";
        EXPECT_TRUE(allOf(last, page % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))) << "page " << page - 1 << " was drawn over";
        used.insert(now.begin(), now.end());
        last = std::move(next);
    }
    EXPECT_TRUE(allOf(last, qRgb(255, 255, 255)));
    // kPageFiles files serve them all; a renderer left idle for a moment on a loaded machine lets
    // go of its files and makes new ones, once.
    EXPECT_LE(used.size(), std::size_t(pages.size() / 2)) << "a new memory file for pages that had spare ones";
}

TEST_F(PdfPageMemoryTest, TheMemoryARendererKeepsForItsNextPageCountsUntilItLetsGoOfIt)
{
    const QString file = writeFile("page.pdf", CraftedPdf::document({filled("0.5")}));
    const auto pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    const QSize pixels(2448, 3168); // 31 MB of pixels
    const qint64 bytes = 4 * qint64(pixels.width()) * pixels.height();
    EXPECT_EQ(pdf->render(1, pixels).picture.size(), pixels); // the picture goes at once
    EXPECT_TRUE(pageFiles().empty());
    EXPECT_GE(renders->idleBytes(), bytes - Renderer::kRendererBaseline);
    // Once it has waited idle for a moment it lets go of the memory, and what it holds is read
    // again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return renders->idleBytes() < bytes / 2; }, 30'000));
}
