#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "engine/Pipeline.h"
#include "platform/FileIdentity.h"
#include "renderer/PageRenders.h"
#include "renderer/PageTransfer.h"
#include "renderer/PopplerMessages.h"
#include "renderer/RendererHost.h"
#include "renderer/RendererProcess.h"
#include "EngineTestSupport.h"
#include "support/CapturedErrors.h"
#include "support/ChildProcess.h"
#include "support/CraftedPdf.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

    // A document replaced after its pages were counted and sized: its pages are not the pages of
    // the file now at its name.
    const QString replaced = TestPictures::makePdf(path("replaced.pdf"), 2);
    const std::shared_ptr<PdfDocument> before = PdfDocument::open(replaced, renders);
    ASSERT_TRUE(before);
    ASSERT_TRUE(QFile::remove(replaced));
    TestPictures::makePdf(replaced, 3);
    EXPECT_TRUE(before->render(1, {100, 100}).picture.isNull());
    EXPECT_FALSE(PdfDocument::open(replaced, renders)->render(1, {100, 100}).picture.isNull());
}

// A document that gives no pages is named on standard error with why, once, unless nobody wants
// it any more.
TEST_F(PdfTest, ADocumentThatGivesNoPagesIsNamedWithWhy)
{
    const QString broken = TestPictures::writeFile(path("broken.pdf"), "%PDF-1.4 nothing else");
    const QString plain = TestPictures::makePdf(path("plain.pdf"), 1);
    const auto unstartable = std::make_shared<Renderer::PageRenders>(path("no-such-renderer"), 1);
    const std::atomic_bool stopped = true;
    const struct {
        const char *what;
        QString file;
        std::shared_ptr<Renderer::PageRenders> renders;
        const std::atomic_bool *stop;
        QByteArray why; // empty: no line
    } cases[] = {
        {"not a PDF inside", broken, renders, nullptr, "it could not be opened as a PDF"},
        {"gone", path("absent.pdf"), renders, nullptr, "it could not be opened as a PDF"},
        {"no renderer starts", plain, unstartable, nullptr, "the PDF renderer could not start"},
        {"nobody wants it", broken, renders, &stopped, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CapturedErrors errors;
        EXPECT_FALSE(PdfDocument::open(c.file, c.renders, c.stop));
        const QList<QByteArray> lines = errors.linesNaming(c.file);
        if (c.why.isEmpty()) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').constData();
            continue;
        }
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').constData();
        EXPECT_TRUE(lines.front().contains(c.why)) << lines.front().constData();
        EXPECT_TRUE(lines.front().contains("none of its pages is converted")) << lines.front().constData();
    }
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
// bound and whichever way the decoder allocates (libjpeg's coefficients, OpenJPEG's aligned
// tiles), as a page the system cannot open; the next page renders in a new renderer.
TEST_F(PdfTest, APagePastItsBoundIsRefusedAndTheNextPageRenders)
{
    const auto plain = PdfDocument::open(writeFile("plain.pdf", CraftedPdf::document({CraftedPdf::plainPage()})), renders);
    ASSERT_TRUE(plain);
    const struct {
        const char *bomb;
        CraftedPdf::Page page;
    } bombs[] = {{"DCT", CraftedPdf::jpegPage()}, {"JPX", CraftedPdf::jpxPage()}};
    const QSize a4(612, 792);
    for (const auto &b : bombs) {
        const auto bomb = PdfDocument::open(writeFile(QString("%1.pdf").arg(b.bomb), CraftedPdf::document({b.page})), renders);
        ASSERT_TRUE(bomb) << b.bomb;
        for (const qint64 bytes : {qint64(64) << 20, qint64(0)}) { // what a batch admits; the full bound
            const PdfPage refused = bomb->render(1, a4, {nullptr, bytes});
            EXPECT_TRUE(refused.picture.isNull()) << b.bomb << " " << bytes;
            EXPECT_TRUE(refused.overBound) << b.bomb << " " << bytes;
        }
    }
    const PdfPage next = plain->render(1, a4);
    ASSERT_EQ(next.picture.size(), a4);
    EXPECT_FALSE(next.overBound);
    EXPECT_TRUE(TestPictures::near(next.picture, 600, 780, Qt::white, 2));
}

// The program reads a document's page count and sizes through a renderer: a cross-reference
// table that claims ten million entries costs that renderer 400 MB, and the program nothing. A
// renderer that holds that much afterwards is not kept waiting for the next page.
TEST_F(PdfTest, ADocumentIsReadInARendererThatKeepsNothingOfItAfterwards)
{
    const QString file = writeFile("xref.pdf", CraftedPdf::claimingXref(10'000'000));
    const qint64 before = CraftedPdf::anonymousBytes(getpid());
    const auto pdf = PdfDocument::open(file, renders);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
    EXPECT_NEAR(pdf->pageSize(1).height(), 792, 1);
    EXPECT_LT(CraftedPdf::anonymousBytes(getpid()) - before, qint64(64) << 20);
    EXPECT_EQ(pdf->render(1, {61, 79}).picture.size(), QSize(61, 79));
    EXPECT_LE(renders->idleBytes(), Renderer::kKeptRendererBytes);
    for (const pid_t renderer : CraftedPdf::renderers())
        EXPECT_LE(CraftedPdf::proportionalBytes(renderer), Renderer::kKeptRendererBytes) << renderer;
}

// A document has the pages Poppler can open, whatever its page tree and cross-reference table
// claim: its count sizes nothing in the program. A page whose size is no finite positive number
// (a media box 400 digits wide, infinite to Poppler) is no page, at any size asked.
TEST_F(PdfTest, ADocumentHasThePagesPopplerCanOpenAndPagesWithoutAFiniteSizeAreNone)
{
    const struct {
        const char *what;
        QByteArray pdf;
        int pages;
        bool sized;
    } cases[] = {
        {"2 pages claiming 2,000,000", CraftedPdf::claimingPages(2, 2'000'000), 2, true},
        {"2 pages claiming 10,000,000", CraftedPdf::claimingPages(2, 10'000'000), 2, true},
        {"a width of 400 digits", CraftedPdf::mediaBoxWidth(QByteArray(400, '9')), 1, false},
        {"a width of 0", CraftedPdf::mediaBoxWidth("0"), 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = writeFile("claims.pdf", c.pdf);
        const qint64 before = CraftedPdf::anonymousBytes(getpid());
        const auto pdf = PdfDocument::open(file, renders);
        ASSERT_TRUE(pdf);
        EXPECT_LT(CraftedPdf::anonymousBytes(getpid()) - before, qint64(8) << 20);
        EXPECT_EQ(pdf->pageCount(), c.pages);
        EXPECT_EQ(pdf->pageSize(1).isValid(), c.sized);
        for (const char *mode : {"Auto", "Max. Width", "Max. Size"})
            EXPECT_EQ(getPdfPicture(pageRequest(pdf, file, 1, mode)).picture.isNull(), !c.sized) << mode;
        EXPECT_EQ(pdf->render(1, {100, 100}).picture.isNull(), !c.sized);
    }
}

// A renderer's answer is taken only as far as it is sane: sizes that are no finite positive number
// are no sizes, and an answer of more pages than a document may have is refused whole.
TEST_F(PdfTest, ARendererAnswerOfInsaneSizesOrTooManyPagesIsNotTaken)
{
    const double infinite = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<QSizeF> sent{{612, 792}, {infinite, 792}, {nan, 792}, {612, -infinite}, {-612, 792}, {0, 792}, {1e-3, 1e6}};
    const QList<QSizeF> taken{{612, 792}, {}, {}, {}, {}, {}, {1e-3, 1e6}};
    const struct {
        const char *what;
        QList<QSizeF> sizes;
        Renderer::Answer answer;
    } cases[] = {
        {"sizes", sent, Renderer::Answer::Document},
        {"too many pages", QList<QSizeF>(Renderer::kMaxPages + 1, QSizeF(612, 792)), Renderer::Answer::Broken},
    };
    for (const auto &c : cases) {
        int sockets[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
        ASSERT_TRUE(Renderer::sendDocument(sockets[0], c.sizes, {}));
        const Renderer::Received received = Renderer::receiveAnswer(sockets[1], {});
        EXPECT_EQ(received.answer, c.answer) << c.what;
        if (c.answer == Renderer::Answer::Document)
            EXPECT_EQ(received.sizes, taken);
        else
            EXPECT_TRUE(received.sizes.isEmpty()) << c.what;
        close(sockets[0]);
        close(sockets[1]);
    }
}

namespace {
// A request for the page of a file under a short time bound, as PdfDocument makes it.
Renderer::PageRequest timedPage(const QString &file, std::chrono::milliseconds time)
{
    Renderer::PageRequest request;
    request.path = file;
    request.file = *FileIdentity::of(file);
    request.page = 1;
    request.pixels = {612, 792};
    request.allowance = PdfDocument::pageBound(request.pixels);
    request.time = time;
    return request;
}
} // namespace

// A page past its time bound is one the system cannot open, whether it runs for ever (forms that
// draw each other 16 times, 9 deep) or does not run at all (stopped from outside, where its own
// processor clock never comes to the bound); the next page renders.
TEST_F(PdfTest, APagePastItsTimeIsRefusedWhetherItRunsOrIsStopped)
{
    const QString endless = writeFile("endless.pdf", CraftedPdf::document({CraftedPdf::formsPage(9)}));
    const QString plain = writeFile("plain.pdf", CraftedPdf::document({CraftedPdf::plainPage()}));
    const struct {
        const char *what;
        bool stop;
    } cases[] = {{"running", false}, {"stopped", true}};
    for (const auto &c : cases) {
        QFuture<Renderer::PageRenders::Result> rendering =
            QtConcurrent::run([&] { return renders->render(timedPage(endless, std::chrono::seconds(1))); });
        if (c.stop) {
            pid_t renderer = 0;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const std::vector<int> working = renders->pageRenderers();
                renderer = working.empty() ? 0 : pid_t(working.front());
                return renderer > 0;
            }, 30'000));
            ASSERT_TRUE(CraftedPdf::signalProcess(renderer, SIGSTOP));
        }
        // Its bound is processor time, which a loaded machine gives out slowly: waited for without a
        // deadline of the test's own (ctest bounds the test).
        rendering.waitForFinished();
        EXPECT_EQ(rendering.result().outcome, Renderer::PageRenders::Outcome::OverTime) << c.what;
        EXPECT_TRUE(rendering.result().page.isNull()) << c.what;
        const Renderer::PageRenders::Result next = renders->render(timedPage(plain, std::chrono::seconds(10)));
        EXPECT_EQ(next.outcome, Renderer::PageRenders::Outcome::Made) << c.what;
    }
}

// The program bounds a renderer's work itself, whatever the renderer does: one whose own timer
// failed or that lies, and that spins or waits for ever without answering (as on a read that
// hangs), is ended past its bounds as over its time, as is one stopped from outside.
TEST_F(PdfTest, TheProgramEndsARendererPastItsBoundsWhateverItDoes)
{
    const QString plain = writeFile("plain.pdf", CraftedPdf::document({CraftedPdf::plainPage()}));
    enum class Does { Spins, Waits, IsStopped };
    const struct {
        const char *what;
        Does does;
    } cases[] = {{"spins", Does::Spins}, {"waits", Does::Waits}, {"is stopped", Does::IsStopped}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int sockets[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
        // A renderer that takes the work and never answers.
        const pid_t pid = ChildProcess::start([&] {
            if (!Renderer::receiveRequest(sockets[1]))
                return 1;
            for (volatile bool waiting = true; waiting;) {
                if (c.does != Does::Spins)
                    pause();
            }
            return 0;
        });
        ASSERT_GT(pid, 0);
        close(sockets[1]);
        const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        ASSERT_GE(pidfd, 0);
        {
            Renderer::RendererProcess renderer(pid, pidfd, sockets[0]);
            ASSERT_TRUE(renderer.ask(timedPage(plain, std::chrono::seconds(1))));
            if (c.does == Does::IsStopped)
                ASSERT_TRUE(CraftedPdf::signalProcess(pid, SIGSTOP));
            // Waited for without a deadline of the test's own: one that spins is ended by the
            // processor time it used, which a loaded machine gives out slowly.
            std::optional<Renderer::RendererProcess::Result> result;
            while (!(result = renderer.answer(50))) {
            }
            EXPECT_EQ(result->outcome, Renderer::RendererProcess::Outcome::OverTime);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
}

// A host that does not answer (stopped, frozen) holds up neither the next page nor the end: it is
// ended within its time to answer, its process reaped, and a new host makes the renderer.
TEST_F(PdfTest, AStoppedHostIsReplacedAndHoldsUpNothing)
{
    const QString plain = writeFile("plain.pdf", CraftedPdf::document({CraftedPdf::plainPage()}));
    const auto pages = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), 1);
    const auto stopHost = [&] {
        const std::vector<pid_t> hosts = CraftedPdf::hosts();
        EXPECT_EQ(hosts.size(), 1u);
        const pid_t host = hosts.empty() ? 0 : hosts.front();
        EXPECT_TRUE(CraftedPdf::signalProcess(host, SIGSTOP));
        for (const pid_t renderer : CraftedPdf::renderers())
            CraftedPdf::signalProcess(renderer, SIGKILL); // no idle renderer is left to take
        EXPECT_TRUE(QTest::qWaitFor([] { return CraftedPdf::renderers().empty(); }, 30'000));
        return host;
    };
    ASSERT_EQ(pages->render(timedPage(plain, std::chrono::seconds(10))).outcome, Renderer::PageRenders::Outcome::Made);
    const pid_t stopped = stopHost();
    ASSERT_EQ(pages->render(timedPage(plain, std::chrono::seconds(10))).outcome, Renderer::PageRenders::Outcome::Made);
    EXPECT_FALSE(CraftedPdf::exists(stopped)) << "reaped";
    EXPECT_NE(CraftedPdf::hosts(), std::vector<pid_t>{stopped});

    stopHost();
    QFuture<Renderer::PageRenders::Result> waiting =
        QtConcurrent::run([&] { return pages->render(timedPage(plain, std::chrono::seconds(10))); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->requests() == 1; }, 30'000));
    QElapsedTimer clock;
    clock.start();
    pages->stop();
    EXPECT_EQ(waiting.result().outcome, Renderer::PageRenders::Outcome::Stopped);
    EXPECT_LT(clock.elapsed(), Renderer::RendererHost::kAnswerTime.count());
}

// A renderer that cannot be made for want of a resource is tried again as renderers end, within
// the work's time bound; past it, or at once when no renderer is alive to end, the work fails with
// one line on standard error: never a crash, never work dropped without a word. The host that cannot fork (EAGAIN under RLIMIT_NPROC) says so
// and stays, with every renderer it made. Run by another user than root, for whom the limit
// holds, in a child process of its own.
TEST_F(PdfTest, ARendererThatCannotBeMadeIsTriedAgainAsRenderersEndAndPastItsBoundSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run as a user of its own";
    QTemporaryDir shared; // readable by that user
    ASSERT_TRUE(shared.isValid());
    const QString plain = shared.filePath("plain.pdf");
    const QString junk = shared.filePath("junk.pdf");
    for (const auto &[file, pdf] : {std::pair{plain, CraftedPdf::document({CraftedPdf::plainPage()})},
                                    std::pair{junk, CraftedPdf::document({CraftedPdf::junkPage(1024)})}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadOther);
    }
    // A copy of the renderer program that user can run: the build may lie in a folder closed to
    // other users (a checkout in root's home).
    const QString program = shared.filePath("lumencrafter2-renderer");
    ASSERT_TRUE(QFile::copy(Renderer::PageRenders::besideProgram(), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // A user of its own, which no other process has: the limit counts every process of the user,
    // and other tests run processes as "nobody" meanwhile.
    const uid_t user = 1'500'000'000 + uid_t(getpid());
    constexpr int kCannotRun = 20;
    const struct {
        const char *what;
        rlim_t tasks; // of that user
        size_t hosts;
        int lines;    // on standard error
    } cases[] = {
        {"no thread to start renderers", 1, 0, 2},     // this process alone
        {"no fork", 3, 1, 2},                          // and the thread that starts renderers, the host
        {"no fork until a renderer ends", 6, 1, 0},    // and two threads, the renderer of a long page
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryFile said;
        ASSERT_TRUE(said.open());
        const pid_t child = ChildProcess::start([&] {
            dup2(said.handle(), STDERR_FILENO);
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
                return 10;
            const rlimit limit{c.tasks, c.tasks};
            if (setrlimit(RLIMIT_NPROC, &limit) != 0)
                return 11;
            if (access(QFile::encodeName(program).constData(), X_OK) != 0)
                return kCannotRun;
            const auto pages = std::make_shared<Renderer::PageRenders>(program, 1);
            // A bound of hours: with no renderer alive, none will end to free what a new one
            // needs, and the work fails at once.
            Renderer::PageRequest read = timedPage(plain, std::chrono::hours(2));
            read.kind = Renderer::PageRequest::Kind::Document;
            if (c.lines == 0) {
                // The long page takes the one renderer there is room for; the document waits for
                // it and is read once it ends.
                std::atomic_bool stopLong = false;
                std::atomic_bool waited = false;
                std::thread longPage([&] { pages->render(timedPage(junk, std::chrono::seconds(60)), &stopLong); });
                std::thread stopper([&] {
                    while (!stopLong && !(waited = pages->waitingForRenderers() > 0))
                        std::this_thread::yield();
                    stopLong = true;
                });
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (pages->pageRenderers().empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                read.time = std::chrono::seconds(30);
                const Renderer::PageRenders::Outcome outcome = pages->render(read).outcome;
                stopLong = true;
                stopper.join();
                longPage.join();
                if (!waited)
                    return 16; // a renderer was made at once
                return outcome == Renderer::PageRenders::Outcome::Document ? 0 : 15;
            }
            std::vector<pid_t> host;
            for (int attempt = 0; attempt < 2; ++attempt) {
                if (pages->render(read).outcome != Renderer::PageRenders::Outcome::Died)
                    return 12;
                if (attempt == 0)
                    host = CraftedPdf::hosts();
                if (host.size() != c.hosts)
                    return 14;
                if (CraftedPdf::hosts() != host)
                    return 13; // the host was replaced
            }
            return 0;
        });
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << " ended by signal " << WTERMSIG(status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun)
            GTEST_SKIP() << "a user of its own cannot run " << program.toStdString() << " (a folder on its path is closed to that user)";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        said.seek(0);
        const QByteArray text = said.readAll();
        const QList<QByteArray> lines = text.split('\n');
        const QByteArray line = "no PDF renderer to read " + QFile::encodeName(plain);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QByteArray &said) { return said.contains(line); }), c.lines)
            << text.toStdString();
    }
}

// An answer that carries more than the one descriptor it may is refused, and every descriptor it
// carried is closed.
TEST_F(PdfTest, AnAnswerWithMoreDescriptorsThanItMayCarryIsRefusedAndClosesThemAll)
{
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets), 0);
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size(); };
    const int before = openDescriptors();
    for (int round = 0; round < 20; ++round) {
        const Renderer::Opened opened;
        // A page answer whose control message carries two descriptors.
        int extra[2];
        ASSERT_EQ(pipe(extra), 0);
        QByteArray header;
        {
            int plainPair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, plainPair), 0);
            Renderer::sendNothing(plainPair[0], opened);
            header.resize(256);
            header.resize(qsizetype(recv(plainPair[1], header.data(), size_t(header.size()), 0)));
            close(plainPair[0]);
            close(plainPair[1]);
        }
        iovec part{header.data(), size_t(header.size())};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(2 * sizeof(int));
        std::memcpy(CMSG_DATA(rights), extra, sizeof extra);
        ASSERT_EQ(sendmsg(sockets[0], &message, 0), ssize_t(header.size()));
        close(extra[0]);
        close(extra[1]);
        EXPECT_EQ(Renderer::receiveAnswer(sockets[1], {}).answer, Renderer::Answer::Broken);
    }
    EXPECT_EQ(openDescriptors(), before);
    close(sockets[0]);
    close(sockets[1]);
}

// An answer whose descriptor this process has no room for (its descriptor limit reached) is work
// to do again for want of a resource, not a renderer or a host that is gone: the document's
// sizes, and a new renderer's pidfd.
TEST_F(PdfTest, AnAnswerWhoseDescriptorFindsNoRoomIsAShortageNotAnEnd)
{
    const pid_t child = ChildProcess::start([] {
        int answers[2];
        int forks[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, answers) != 0
            || socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, forks) != 0)
            return 10;
        if (!Renderer::sendDocument(answers[0], {QSizeF(612, 792)}, {}) || !Renderer::sendRenderer(forks[0], getpid(), answers[0]))
            return 11;
        const rlimit limit{64, 64};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 12;
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        if (errno != EMFILE)
            return 13;
        if (Renderer::receiveAnswer(answers[1], {}).answer != Renderer::Answer::Short)
            return 14;
        const Renderer::Forked forked = Renderer::receiveRenderer(forks[1]);
        return forked.pid < 0 && forked.error == EMFILE ? 0 : 15;
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Requests for the same page share its one render, which goes on while any of them wants it and
// stops (its renderer ends) once none does. Only a file known to be that version as the render
// began is shared: one whose last change lies in an earlier tick of the clock.
TEST_F(PdfTest, OneRenderServesEveryRequestForAPageAndStopsWhenNoneWantsIt)
{
    const auto junk = PdfDocument::open(writeFile("junk.pdf", CraftedPdf::document({CraftedPdf::junkPage(1024)})), renders);
    ASSERT_TRUE(junk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return junk->file().settledBefore(FileIdentity::coarseNow()); }, 30'000));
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

// Poppler reports each damaged token of a page; the lines of a document reach standard error at
// most five times each time a job opens it, however many renderers render its pages side by side.
TEST_F(PdfTest, PopplerSaysAtMostFiveLinesADocumentAcrossItsRenderers)
{
    const QString junk = writeFile("junk.pdf", CraftedPdf::document(QList<CraftedPdf::Page>(4, CraftedPdf::junkPage(2))));
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO); // also the renderers', which start meanwhile
    constexpr int kOpenings = 2;
    {
        const auto pages = std::make_shared<Renderer::PageRenders>();
        QThreadPool workers;
        workers.setMaxThreadCount(4);
        for (int opening = 0; opening < kOpenings; ++opening) {
            const auto pdf = PdfDocument::open(junk, pages);
            ASSERT_TRUE(pdf);
            std::vector<QFuture<PdfPage>> rendering;
            for (int page = 1; page <= 4; ++page)
                rendering.push_back(QtConcurrent::run(&workers, [&pdf, page] { return pdf->render(page, {612, 792}); }));
            for (QFuture<PdfPage> &page : rendering)
                EXPECT_EQ(page.result().picture.size(), QSize(612, 792));
        }
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0);
    const QList<QByteArray> lines = captured.readAll().split('\n');
    const auto fromRenderer = std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) {
        return line.startsWith("lumencrafter2-renderer: ");
    });
    EXPECT_EQ(fromRenderer, kOpenings * Renderer::PopplerMessages::kLinesPerDocument);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return !line.isEmpty(); }),
              fromRenderer);
}

// Pages take a slot each while they render: beyond the slots they wait without reaching a
// renderer, a waiting page that is stopped gives none, and a slot that comes free goes to a page
// still waiting.
TEST_F(PdfTest, PagesRenderNoMoreAtOnceThanTheirSlots)
{
    const auto pageSlots = std::make_shared<RenderSlots>(1);
    const QString file = writeFile("slots.pdf", CraftedPdf::document({CraftedPdf::junkPage(1024), CraftedPdf::plainPage()}));
    const auto pdf = PdfDocument::open(file, renders, nullptr, pageSlots);
    ASSERT_TRUE(pdf);
    std::atomic_bool stopJunk = false;
    std::atomic_bool stopWaiting = false;
    QFuture<PdfPage> junk = QtConcurrent::run([&] { return pdf->render(1, {612, 792}, {&stopJunk}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return renders->requests() == 1; }, 30'000));
    QFuture<PdfPage> stopped = QtConcurrent::run([&] { return pdf->render(2, {100, 100}, {&stopWaiting}); });
    QFuture<PdfPage> next = QtConcurrent::run([&] { return pdf->render(2, {120, 120}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageSlots->waiting() == 2; }, 30'000));
    EXPECT_EQ(renders->requests(), 1); // neither reached a renderer

    stopWaiting = true;
    stopped.waitForFinished();
    EXPECT_TRUE(stopped.result().picture.isNull());
    EXPECT_EQ(pageSlots->waiting(), 1);

    stopJunk = true;
    junk.waitForFinished();
    EXPECT_TRUE(junk.result().picture.isNull());
    next.waitForFinished();
    EXPECT_EQ(next.result().picture.size(), QSize(120, 120));
    EXPECT_EQ(pageSlots->taken(), 0);
}

// A slot that comes free goes to the page that has waited longest, so that pages reach the
// renderers in the order they asked.
TEST(RenderSlots, AFreedSlotGoesToTheLongestWaiting)
{
    RenderSlots pageSlots(1);
    std::optional<RenderSlots::Slot> first = pageSlots.take();
    ASSERT_TRUE(*first);
    std::mutex mutex;
    std::vector<int> order;
    const auto waiter = [&](int id) {
        const RenderSlots::Slot slot = pageSlots.take();
        const std::lock_guard lock(mutex);
        order.push_back(id);
    };
    std::thread second(waiter, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageSlots.waiting() == 1; }, 30'000));
    std::thread third(waiter, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageSlots.waiting() == 2; }, 30'000));
    first.reset();
    second.join();
    third.join();
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_EQ(pageSlots.taken(), 0);
}

// A long document's pages far into it go to copies of the renderer that walked its page tree, made
// while pages ask for them: its pages ask for renderers without slots.
TEST_F(PdfTest, OnlyDocumentsOfAtMostSoManyPagesRenderInSlots)
{
    const auto pageSlots = std::make_shared<RenderSlots>(1);
    const struct {
        const char *what;
        int pages;
        std::shared_ptr<RenderSlots> given;
        bool inSlots;
    } cases[] = {
        {"a book", 352, pageSlots, true},
        {"as many pages as render in slots", PdfDocument::kPagesInSlots, pageSlots, true},
        {"one page more", PdfDocument::kPagesInSlots + 1, pageSlots, false},
        {"opened without slots", 352, nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = writeFile(QString("doc-%1.pdf").arg(c.pages), CraftedPdf::claimingPages(c.pages, c.pages));
        const auto pdf = PdfDocument::open(file, renders, nullptr, c.given);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), c.pages);
        EXPECT_EQ(pdf->rendersInSlots(), c.inSlots);
    }
}
