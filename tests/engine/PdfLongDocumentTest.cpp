// A page of a long document costs the same wherever it stands: a renderer keeps the document open
// (what Poppler has learnt of its page tree, which a document opened afresh walks from page 1)
// while later pages of it are still to come, and lets go of it a moment after its last page, or
// after a page nobody said more follow of (a preview). Its pages go to the renderer that keeps
// it, a page of another document to another renderer; what a kept document holds counts among
// what the renderers hold, and is given up when work needs that memory.
#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"
#include "support/CraftedPdf.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <numeric>
#include <thread>

using namespace Engine;

namespace {

// Pages enough that what Poppler learns of them (about 0.9 KB a page) stands well above a
// renderer's baseline.
constexpr int kPages = 20'000;
constexpr qint64 kTreeBytes = qint64(8) << 20;
const QSize kPixels(61, 79);

// Whether a renderer still maps the memory of the last page it made, which it lets go of once no
// work has come for a moment.
bool keepsPageMemory(pid_t renderer)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(renderer));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("lumencrafter2-page");
}

// Whether a renderer holds a walked page tree of the long document.
bool holdsTree(pid_t renderer) { return CraftedPdf::proportionalBytes(renderer) > Renderer::kRendererBaseline + kTreeBytes; }

int renderersHoldingTrees()
{
    const std::vector<pid_t> now = CraftedPdf::renderers();
    return int(std::count_if(now.begin(), now.end(), holdsTree));
}

class PdfLongDocumentTest : public TempHome {
protected:
    QString longDocument() { return writeFile("long.pdf", CraftedPdf::claimingPages(kPages, kPages)); }
    // The one renderer alive, once there is one.
    static pid_t onlyRenderer()
    {
        pid_t found = 0;
        QTest::qWaitFor([&] {
            const std::vector<pid_t> now = CraftedPdf::renderers();
            found = now.size() == 1 ? now.front() : 0;
            return found > 0;
        }, 30'000);
        return found;
    }
};

} // namespace

TEST_F(PdfLongDocumentTest, ARendererKeepsTheDocumentWhileLaterPagesAreToComeAndLetsGoAfterTheLast)
{
    const struct {
        const char *what;
        int through;   // the last page to convert (0: a preview)
        int page;
        bool keeps;
    } cases[] = {
        {"a page before the last", kPages, 1, true},
        {"the last page", kPages, kPages, false},
        {"a range's last page", kPages / 2, kPages / 2, false},
        {"a preview", 0, 1, false},
    };
    const QString file = longDocument();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 1);
        const auto pdf = PdfDocument::open(file, renders);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), kPages);
        pdf->convertThrough(c.through);
        ASSERT_EQ(pdf->render(c.page, kPixels).picture.size(), kPixels);
        if (!c.keeps) { // it lets go of the document, or ends for what it holds
            EXPECT_TRUE(QTest::qWaitFor([] {
                const std::vector<pid_t> now = CraftedPdf::renderers();
                return std::none_of(now.begin(), now.end(), holdsTree);
            }, 30'000));
            continue;
        }
        const pid_t renderer = onlyRenderer();
        ASSERT_GT(renderer, 0);
        // Its moment without work has passed once it has let go of the page's memory.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !keepsPageMemory(renderer); }, 30'000));
        EXPECT_TRUE(holdsTree(renderer));
        EXPECT_GE(renders->idleBytes(), kTreeBytes); // counted while it is kept
        // The next page is made by it, from where it stands.
        ASSERT_EQ(pdf->render(c.page + 1, kPixels).picture.size(), kPixels);
        EXPECT_EQ(CraftedPdf::renderers(), std::vector<pid_t>{renderer});
    }
}

// Two renderers: the one that read the document's pages keeps them for the batch's pages; a page
// of another document goes to the other, and the long document's next page back to the first,
// so that only one renderer ever walks the long page tree.
TEST_F(PdfLongDocumentTest, PagesGoToTheRendererThatKeepsTheirDocument)
{
    const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 2);
    const auto pdf = PdfDocument::open(longDocument(), renders);
    ASSERT_TRUE(pdf);
    pdf->convertThrough(kPages);
    const auto other = PdfDocument::open(writeFile("other.pdf", CraftedPdf::document({CraftedPdf::plainPage()})), renders);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->render(1, kPixels).picture.size(), kPixels);
    ASSERT_EQ(pdf->render(kPages / 2, kPixels).picture.size(), kPixels);
    ASSERT_EQ(other->render(1, {62, 80}).picture.size(), QSize(62, 80));
    ASSERT_EQ(pdf->render(kPages - 1, kPixels).picture.size(), kPixels);
    const std::vector<pid_t> now = CraftedPdf::renderers();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(std::count_if(now.begin(), now.end(), holdsTree), 1);
}

// Work that needs the memory a kept document holds gets it: a renderer that keeps a document is
// ended for room wanted, and for none.
TEST_F(PdfLongDocumentTest, KeptDocumentsAreEndedOnlyForTheRoomWanted)
{
    const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 2);
    const auto pdf = PdfDocument::open(longDocument(), renders);
    ASSERT_TRUE(pdf);
    pdf->convertThrough(kPages);
    ASSERT_EQ(pdf->render(2, kPixels).picture.size(), kPixels);
    ASSERT_EQ(CraftedPdf::renderers().size(), 1u);
    const pid_t keeping = CraftedPdf::renderers().front();
    ASSERT_TRUE(holdsTree(keeping));
    EXPECT_GE(renders->heldBeyondBaseline(), kTreeBytes);

    EXPECT_EQ(renders->endIdleFor(0), 0);
    EXPECT_TRUE(CraftedPdf::alive(keeping));
    EXPECT_GE(renders->endIdleFor(1), kTreeBytes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !CraftedPdf::alive(keeping); }, 30'000));
    EXPECT_LT(renders->heldBeyondBaseline(), kTreeBytes);
    // The next page opens the document again in a new renderer and is made all the same.
    EXPECT_EQ(pdf->render(3, kPixels).picture.size(), kPixels);
}

// Whether a renderer shares a walked page tree with another: a copy of the renderer that walked it.
bool sharesTree(pid_t renderer) { return CraftedPdf::sharedDirtyBytes(renderer) > kTreeBytes; }

// A range far into a long document, its pages asked for three at a time. The renderer that read
// the document has walked its whole page tree: while more of its pages are to come and the
// renderers have room, it makes copies of itself that share the tree, and the pages go to them
// too; otherwise the pages wait for it, and no renderer walks the tree again.
TEST_F(PdfLongDocumentTest, AFarRangeIsSharedByCopiesOfTheRendererThatWalkedTheTree)
{
    constexpr int kFirst = 15'001;
    const struct {
        const char *what;
        qint64 room;
        int pages;
        bool shared;
    } cases[] = {
        {"pages to come and room for copies", qint64(1) << 30, 300, true},
        {"no room for a copy", 0, 300, false},
        {"a single page", qint64(1) << 30, 1, false},
    };
    const QString file = longDocument();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QTest::qWaitFor([] { return CraftedPdf::renderers().empty(); }, 30'000));
        const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 3);
        renders->setRoom(c.room);
        const auto pdf = PdfDocument::open(file, renders);
        ASSERT_TRUE(pdf);
        pdf->convertThrough(kFirst + c.pages); // one page more is to come: none lets go of the document
        std::vector<int> pages(size_t(c.pages));
        std::iota(pages.begin(), pages.end(), kFirst);
        QThreadPool three;
        three.setMaxThreadCount(3);
        std::atomic_int made = 0;
        QtConcurrent::blockingMap(&three, pages, [&](int page) { made += pdf->render(page, kPixels).picture.size() == kPixels; });
        EXPECT_EQ(made, c.pages);
        const std::vector<pid_t> now = CraftedPdf::renderers();
        const auto sharing = std::count_if(now.begin(), now.end(), sharesTree);
        if (c.shared) {
            EXPECT_GE(sharing, 2);
        } else {
            EXPECT_EQ(sharing, 0);
            EXPECT_EQ(renderersHoldingTrees(), 1);
        }
    }
}

// A copy is the host's renderer, not a child of the renderer it was made from: it stays when that
// renderer ends, and makes the pages that follow.
TEST_F(PdfLongDocumentTest, CopiesStayWhenTheRendererTheyWereMadeFromEnds)
{
    constexpr int kFirst = 15'001;
    constexpr int kRange = 60;
    const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 3);
    renders->setRoom(qint64(1) << 30);
    const auto pdf = PdfDocument::open(longDocument(), renders);
    ASSERT_TRUE(pdf);
    pdf->convertThrough(kFirst + 2 * kRange);
    const pid_t reader = onlyRenderer();
    std::vector<int> pages(static_cast<size_t>(kRange));
    std::iota(pages.begin(), pages.end(), kFirst);
    QThreadPool three;
    three.setMaxThreadCount(3);
    QtConcurrent::blockingMap(&three, pages, [&](int page) { pdf->render(page, kPixels); });
    std::vector<pid_t> copies = CraftedPdf::renderers();
    std::erase(copies, reader);
    std::erase_if(copies, [](pid_t renderer) { return !sharesTree(renderer); });
    ASSERT_FALSE(copies.empty());

    ASSERT_TRUE(CraftedPdf::signalProcess(reader, SIGKILL));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !CraftedPdf::alive(reader); }, 30'000));
    for (const pid_t copy : copies)
        EXPECT_TRUE(CraftedPdf::alive(copy));
    std::iota(pages.begin(), pages.end(), kFirst + kRange);
    std::atomic_int made = 0;
    QtConcurrent::blockingMap(&three, pages, [&](int page) { made += pdf->render(page, kPixels).picture.size() == kPixels; });
    EXPECT_EQ(made, kRange);
}

// The renderer that read a long document's pages stays for them although the idle renderers are
// as many as are kept: it takes the place of one that keeps no document for pages to come.
TEST_F(PdfLongDocumentTest, TheRendererThatReadTheDocumentStaysForItsPages)
{
    const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 1);
    const QString file = longDocument();
    std::shared_ptr<PdfDocument> pdf;
    std::thread reading([&] { pdf = PdfDocument::open(file, renders); });
    // Meanwhile a page of another document fills the one idle place.
    const auto other = PdfDocument::open(writeFile("other.pdf", CraftedPdf::document({CraftedPdf::plainPage()})), renders);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->render(1, kPixels).picture.size(), kPixels);
    reading.join();
    ASSERT_TRUE(pdf);
    EXPECT_EQ(renderersHoldingTrees(), 1);
    // Its pages then go to it, from where it stands.
    pdf->convertThrough(kPages);
    ASSERT_EQ(pdf->render(kPages / 2 + 1, kPixels).picture.size(), kPixels);
    EXPECT_EQ(renderersHoldingTrees(), 1);
}
