// The work a batch makes ahead of a picture's turn: used only when it is the very same work on the
// very same file, dropped when stale.
#include "jobs/Lookahead.h"

#include "jobs/Budget.h"

#include "engine/PngWriter.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using Engine::CropKind;
using Engine::PictureRequest;
using Engine::Rename;
using Engine::Rotation;
using Engine::SizeChoice;
using Engine::WatermarkKind;
using Engine::Where;

namespace {

class LookaheadTest : public TempHome {
protected:
    // A JPEG of the given size, filled with one colour.
    QString picture(const QString &name, QSize size, QColor colour = QColor(90, 140, 200))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name);
        EXPECT_TRUE(image.save(file, "JPEG", 90));
        return file;
    }

    static PictureRequest request(const QString &file)
    {
        PictureRequest made;
        made.row.name = QFileInfo(file).fileName();
        made.row.path = file;
        made.kind = QStringLiteral("JPEG image");
        made.size.size = {SizeChoice::Pixels, 320};
        return made;
    }

    // The encoded file, wherever it waits: in a temporary file in its folder, or in memory.
    static QByteArray contents(const Lookahead::Prepared &made)
    {
        return made.encoded.staged ? made.encoded.staged->contents() : made.encoded.bytes;
    }

    static Lookahead::Prepared waitFor(const Lookahead::Handle &work)
    {
        work->finished().waitForFinished();
        return work->take();
    }

    Lookahead::Budget budget{qint64(64) << 20};
};

TEST_F(LookaheadTest, WorkMadeAheadIsUsedForTheSameRequestAndGivesTheBytesOfMakingItAtItsTurn)
{
    const QString file = picture("a.jpg", {800, 600});
    Lookahead::Queue queue(budget, 4);
    queue.start(request(file), 1000);
    EXPECT_TRUE(queue.holds(file));
    EXPECT_EQ(budget.ahead(), 1);

    // The name and the destination are applied at the write: they do not spoil the work.
    PictureRequest now = request(file);
    now.naming.rename = Rename::Prefix;
    now.naming.prefix = QStringLiteral("small-");
    now.destination.where = Where::SameAsOriginal;
    const Lookahead::Handle ahead = queue.take(now);
    ASSERT_TRUE(ahead);
    EXPECT_FALSE(queue.holds(file)); // taken out of the queue
    EXPECT_EQ(budget.ahead(), 0);    // claimed for its turn
    const Lookahead::Prepared made = waitFor(ahead);
    ASSERT_TRUE(made.made);
    const QByteArray alone = contents(Lookahead::prepare(now));
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_TRUE(contents(made) == alone);
    EXPECT_TRUE(made.rendered.picture.isNull()); // only the bytes wait, not the pixels
}

TEST_F(LookaheadTest, WorkIsDroppedWhenTheOptionsOrTheFileChangedBeforeItsTurn)
{
    const struct {
        const char *what;
        std::function<void(PictureRequest &)> options;
        bool rewriteFile;
    } cases[] = {
        {"other quality", [](PictureRequest &r) { r.output.quality = QStringLiteral("Low"); }, false},
        {"other format", [](PictureRequest &r) { r.output.format = QStringLiteral("PNG"); }, false},
        {"other size", [](PictureRequest &r) { r.size.size = {SizeChoice::Pixels, 640}; }, false},
        {"rotated row", [](PictureRequest &r) { r.row.rotation = Rotation::Right; }, false},
        {"file replaced", [](PictureRequest &) {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = picture(QStringLiteral("b.jpg"), {640, 480});
        Lookahead::Queue queue(budget, 4);
        queue.start(request(file), 1000);
        if (c.rewriteFile) {
            const QDateTime before = QFileInfo(file).lastModified();
            picture(QStringLiteral("b.jpg"), {700, 500}, Qt::red);
            QFile rewritten(file); // a later modification time, however fine the clock
            ASSERT_TRUE(rewritten.open(QIODevice::ReadWrite));
            ASSERT_TRUE(rewritten.setFileTime(before.addSecs(1), QFileDevice::FileModificationTime));
        }
        PictureRequest now = request(file);
        c.options(now);
        EXPECT_FALSE(queue.take(now));
        EXPECT_FALSE(queue.holds(file)); // stale work leaves the queue too
        EXPECT_EQ(budget.ahead(), 0);     // and is called off
    }
}

TEST_F(LookaheadTest, KeepOnlyDropsTheWorkOfRowsThatAreGone)
{
    const QString a = picture("a.jpg", {64, 64});
    const QString b = picture("b.jpg", {64, 64});
    const QString c = picture("c.jpg", {64, 64});
    Lookahead::Queue queue(budget, 4);
    for (const QString &file : {a, b, c})
        queue.start(request(file), 100);
    queue.keepOnly({c, a});
    EXPECT_TRUE(queue.holds(a));
    EXPECT_FALSE(queue.holds(b));
    EXPECT_TRUE(queue.holds(c));
    EXPECT_EQ(budget.ahead(), 2);
    EXPECT_FALSE(queue.take(request(b)));
}

TEST_F(LookaheadTest, TheQueueHoldsAtMostItsPicturesWhateverTheBytes)
{
    const QString a = picture("a.jpg", {64, 64});
    const QString b = picture("b.jpg", {64, 64});
    Lookahead::Queue queue(budget, 2);
    queue.start(request(a), 10);
    EXPECT_FALSE(queue.full());
    queue.start(request(b), 10);
    EXPECT_TRUE(queue.full());
}

// Work made ahead holds its estimate while it runs, then only the encoded file it keeps in memory:
// none when the file waits in a temporary file in its folder.
TEST_F(LookaheadTest, FinishedWorkHoldsOnlyTheEncodedBytesItKeepsInMemory)
{
    const QString file = picture("a.jpg", {64, 64});
    const struct {
        const char *what;
        Engine::Action action;
        bool inMemory;
    } cases[] = {
        {"a folder to write into", Engine::Action::ConvertFiles, false},
        {"no folder", Engine::Action::ShowPreview, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PictureRequest made = request(file);
        made.destination.action = c.action;
        Lookahead::Queue queue(budget, 4);
        queue.start(made, 9'000);
        const Lookahead::Handle work = queue.take(made);
        ASSERT_TRUE(work);
        work->finished().waitForFinished();
        const QByteArray bytes = contents(Lookahead::prepare(made));
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(budget.held(), c.inMemory ? bytes.size() : 0);
        EXPECT_TRUE(contents(work->take()) == bytes);
        EXPECT_EQ(budget.held(), 0);
    }
}

TEST_F(LookaheadTest, TheWorkingSetGrowsWithThePictureAndIsZeroForAnUnreadableFile)
{
    const QString small = picture("small.jpg", {200, 150});
    const QString large = picture("large.jpg", {2000, 1500});
    EXPECT_GT(Lookahead::workingSet(request(large)), Lookahead::workingSet(request(small)));
    EXPECT_GE(Lookahead::workingSet(request(large)), qint64(2000) * 1500 * 4); // the decoded picture
    EXPECT_EQ(Lookahead::workingSet(request(writeFile("not.jpg", "not a picture"))), 0);
    EXPECT_EQ(Lookahead::workingSet(request(path("missing.jpg"))), 0);
}

// A picture kept at its own size is decoded once and never copied; a PNG goes to its file band by
// band, so its output is not held whole; a JPEG is encoded whole first.
TEST_F(LookaheadTest, TheWorkingSetCountsOnlyWhatIsHeldAtOnce)
{
    const qint64 pixels = qint64(3000) * 2000;
    const QString file = picture("large.jpg", {3000, 2000});
    PictureRequest kept = request(file);
    kept.size.size = {SizeChoice::Pixels, 3000};
    kept.size.sizeMode = Engine::SizeMode::MaxWidth;
    kept.output.format = QStringLiteral("PNG");
    EXPECT_EQ(Lookahead::workingSet(kept), 4 * pixels + std::min(3 * pixels, Engine::pngBytesInFlight()));
    kept.output.format = QStringLiteral("JPG");
    EXPECT_EQ(Lookahead::workingSet(kept), 4 * pixels + pixels / 2);
}

TEST_F(LookaheadTest, SameWorkIgnoresTheWriteSideAndTheClockButNotThePixels)
{
    const QString file = picture("a.jpg", {64, 64});
    const PictureRequest base = request(file);
    const struct {
        const char *what;
        std::function<void(PictureRequest &)> change;
        bool same;
    } cases[] = {
        {"destination", [](PictureRequest &r) { r.destination.wherePath = QStringLiteral("/elsewhere"); }, true},
        {"previous folder", [](PictureRequest &r) { r.destination.previousFolder = QStringLiteral("/x"); }, true},
        {"suffix", [](PictureRequest &r) { r.naming.suffix = QStringLiteral("-web"); }, true},
        {"an instant without a time watermark", [](PictureRequest &r) { r.watermark.now = r.watermark.now.addSecs(3600); }, true},
        {"the job's size for a size word", [](PictureRequest &r) { r.newSize = 999; }, true},
        {"brightness", [](PictureRequest &r) { r.row.brightness = QStringLiteral("10"); }, false},
        {"watermark text", [](PictureRequest &r) {
             r.watermark.kind = WatermarkKind::Text;
             r.watermark.text = QStringLiteral("other");
         }, false},
        {"crop", [](PictureRequest &r) { r.crop.kind = CropKind::ByRatio; r.crop.popupIndex = 3; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PictureRequest now = base;
        c.change(now);
        EXPECT_EQ(Lookahead::sameWork(base, now), c.same);
    }
    // A date watermark made at another instant of the same day is the same picture; another
    // day is not.
    PictureRequest dated = base;
    dated.watermark.kind = WatermarkKind::Date;
    dated.watermark.now = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
    PictureRequest later = dated;
    later.watermark.now = QDateTime(QDate(2026, 5, 1), QTime(9, 30));
    PictureRequest nextDay = dated;
    nextDay.watermark.now = QDateTime(QDate(2026, 5, 2), QTime(9, 0));
    EXPECT_TRUE(Lookahead::sameWork(dated, later));
    EXPECT_FALSE(Lookahead::sameWork(dated, nextDay));
}

} // namespace

namespace {

TEST_F(LookaheadTest, CancelledWorkIsNeverUsedAndStopsBetweenItsSteps)
{
    const QString file = picture("a.jpg", {800, 600});
    Lookahead::Queue queue(budget, 4);
    queue.start(request(file), 1000);
    queue.stop();
    EXPECT_EQ(budget.ahead(), 0);
    EXPECT_FALSE(queue.take(request(file))); // made anew at its turn, if ever

    std::atomic_bool stop = true;
    const Lookahead::Prepared stopped = Lookahead::prepareUnlessStopped(request(file), stop);
    EXPECT_FALSE(stopped.made);
    EXPECT_TRUE(stopped.encoded.bytes.isEmpty());
    EXPECT_FALSE(stopped.encoded.staged);
    stop = false;
    EXPECT_TRUE(contents(Lookahead::prepareUnlessStopped(request(file), stop)) == contents(Lookahead::prepare(request(file))));
}

TEST_F(LookaheadTest, AQueueGoesWhileItsWorkStillRuns)
{
    // The work taken from it for its turn finishes by itself; the rest is called off.
    const QString file = picture("large.jpg", {3000, 2000});
    Lookahead::Handle running;
    {
        Lookahead::Queue queue(budget, 4);
        queue.start(request(file), 1000);
        running = queue.take(request(file));
    }
    EXPECT_TRUE(waitFor(running).made); // work taken for its turn is not called off
}

} // namespace
