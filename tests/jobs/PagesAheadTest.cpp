// The pages of a PDF made ahead: within the program's budget beside everything else it holds, and
// called off, with the files they made, when the document's turn ends before theirs.
#include "jobs/PagesAhead.h"

#include "TemporaryFiles.h"
#include "jobs/Budget.h"
#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"
#include "support/TempHome.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <gtest/gtest.h>

using Engine::PictureRequest;
using Lookahead::Budget;

namespace {

class PagesAheadTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        output = path("out");
        QDir().mkpath(output);
        file = path("in/doc.pdf");
        QPdfWriter writer(file);
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 1; page <= 8; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(100, 100, QString::number(page));
        }
        painter.end();
        document = Engine::PdfDocument::open(file, renders);
        ASSERT_TRUE(document);
    }

    PictureRequest page(int number) const
    {
        PictureRequest made;
        made.row.name = QStringLiteral("doc.pdf");
        made.row.path = file;
        made.kind = QStringLiteral("Portable Document Format (PDF)");
        made.size.size = {Engine::SizeChoice::SameAsOriginal};
        made.output.format = QStringLiteral("PNG");
        made.destination.where = Engine::Where::Custom;
        made.destination.wherePath = output;
        made.pdf = document;
        made.pdfPage = number;
        made.pdfPages = 8;
        return made;
    }

    // Starts pages ahead as the batch does, while they may start; returns how many started.
    int startPages(Lookahead::PagesAhead &ahead, int from) const
    {
        return ahead.startFrom(from, 8, [this](int number) { return page(number); }) - from;
    }

    QString file;
    QString output;
    std::shared_ptr<Renderer::PageRenders> renders = std::make_shared<Renderer::PageRenders>();
    std::shared_ptr<Engine::PdfDocument> document;
};

TEST_F(PagesAheadTest, PagesStartOnlyWithinTheBudgetBesideEverythingItHolds)
{
    const qint64 cost = Lookahead::workingSet(page(1));
    ASSERT_GT(cost, 0);
    const struct {
        const char *what;
        qint64 bytes;
        qint64 heldBeforehand; // a picture of another row, made ahead
        int pages;
        int threads = 8;
    } cases[] = {
        {"room for two pages", 2 * cost + cost / 2, 0, 2},
        {"a picture holds room for one", 2 * cost + cost / 2, cost, 1},
        {"no room", cost / 2, 0, 0},
        {"pages run on half as many threads again as pictures", 8 * cost, 0, 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Budget budget(c.bytes, c.threads);
        std::atomic_bool release = false;
        if (c.heldBeforehand > 0) {
            budget.startAhead([&release](const std::atomic_bool &stop) {
                while (!release && !stop)
                    QThread::msleep(1);
                return Lookahead::Prepared();
            }, c.heldBeforehand);
        }
        Lookahead::PagesAhead ahead(budget, 8, 8);
        EXPECT_EQ(startPages(ahead, 2), c.pages);
        EXPECT_LE(budget.held(), c.bytes);
        release = true;
    }
}

// The look-ahead costs the same at each page however many pages a document has or claims: a page
// without a size is no work to start, one call looks at a bounded number of pages, and at most
// its count of pages wait made ahead.
TEST_F(PagesAheadTest, TheLookAheadDoesBoundedWorkAndStartsNothingForPagesWithoutASize)
{
    Budget budget(Budget::standardBytes, 8);
    Lookahead::PagesAhead ahead(budget, 8, 3);
    const auto request = [this](int number) { return page(number); };
    EXPECT_EQ(ahead.startFrom(9, 2'000'000, request), 9 + Lookahead::PagesAhead::kPagesLooked); // none of these exist
    EXPECT_EQ(budget.started(), 0);
    EXPECT_EQ(ahead.startFrom(2, 8, request), 5);
    EXPECT_EQ(budget.ahead(), 3);
}

TEST_F(PagesAheadTest, APageMadeAheadIsTheOneMadeAtItsTurnAndStalePagesAreNotUsed)
{
    Budget budget(Budget::standardBytes, 8);
    Lookahead::PagesAhead ahead(budget, 8, 8);
    ASSERT_EQ(startPages(ahead, 2), 7);
    const Lookahead::Handle second = ahead.take(page(2));
    ASSERT_TRUE(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->isFinished(); }, 30'000));
    const Lookahead::Prepared made = second->take();
    ASSERT_TRUE(made.made && made.encoded.staged);
    const Lookahead::Prepared alone = Lookahead::prepare(page(2));
    EXPECT_TRUE(made.encoded.staged->contents() == alone.encoded.staged->contents());

    PictureRequest other = page(3);
    other.row.brightness = QStringLiteral("20");
    EXPECT_FALSE(ahead.take(other)); // made with other options: made anew at its turn
    EXPECT_FALSE(ahead.take(page(3))); // and gone
}

TEST_F(PagesAheadTest, PagesNotTakenAreCalledOffWithTheirFilesWhenTheDocumentsTurnEnds)
{
    Budget budget(Budget::standardBytes, 8);
    {
        Lookahead::PagesAhead ahead(budget, 8, 8);
        ASSERT_EQ(startPages(ahead, 2), 7);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !temporaryFiles(output).isEmpty(); }, 30'000));
        EXPECT_EQ(budget.ahead(), 7);
    }
    EXPECT_EQ(budget.ahead(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return budget.held() == 0; }, 30'000));
    EXPECT_TRUE(temporaryFiles(output).isEmpty());
}

} // namespace
