// The version file: its build rule, taking it, the transfer that writes it, and the main
// window's start-up poll over it.
#include "support/AppFixture.h"
#include "support/SpecialFiles.h"

#include "LocalHttpServer.h"
#include "update/URLAccess.h"
#include "update/UpdateCheck.h"
#include "update/VersionFile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <iostream>
#include <unistd.h>

namespace {
void putVersionFile(const QByteArray &bytes)
{
    QFile file(VersionFile::path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}
} // namespace

class VersionFileTest : public AppFixture {};

TEST_F(VersionFileTest, TheBuildIsTheNumberTheLastSixBytesStartWith)
{
    const struct {
        QByteArray text;
        double build;
    } cases[] = {
        {"LumenCrafter 2.0.2 build 070827", 70827},
        {"2.0.2 build 070827\r\n", 827},       // the line break counts among the six bytes
        {"42", 42},                            // shorter than six bytes: taken whole
        {"", 0},
        {"<html><body>Not Found</body></html>", 0},
        {"build 12ab34", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(VersionFile::buildOf(c.text), c.build);
    }
    EXPECT_TRUE(VersionFile::isNewer(70826, 70827));
    EXPECT_FALSE(VersionFile::isNewer(70827, 70827));
    EXPECT_FALSE(VersionFile::isNewer(70828, 70827));
}

TEST_F(VersionFileTest, TakingReadsTheFileAsSingleBytesAndDeletesIt)
{
    EXPECT_EQ(VersionFile::path(), configDir() + "/LumenCrafterVersion.txt");
    EXPECT_FALSE(VersionFile::take().has_value()); // no file: nothing taken

    putVersionFile("Caf\xE9 2.0.2 build 070828");
    std::optional<VersionFile::Contents> taken = VersionFile::take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->text, QString::fromUtf8("Café 2.0.2 build 070828"));
    EXPECT_EQ(taken->build, 70828);
    EXPECT_FALSE(QFile::exists(VersionFile::path()));

    // A large file: only its beginning is kept for showing; the build still comes from its end.
    putVersionFile(QByteArray(100 * 1024, 'x') + "070829");
    taken = VersionFile::take();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->text.size(), VersionFile::MaximumShownSize);
    EXPECT_EQ(taken->build, 70829);
    EXPECT_FALSE(QFile::exists(VersionFile::path()));
}

// What else than a file can lie at the version file's name is no version file: it is taken as no file
// yet and left where it is. A pipe there used to freeze the window at the start-up check or the
// update window's poll (the close box and SIGTERM went unheard until something wrote to the pipe);
// the update window's Close deleted whatever was there.
TEST_F(VersionFileTest, WhatIsNoFileAtTheNameIsNoVersionFileAndStays)
{
    using namespace std::chrono_literals;
    const QString at = VersionFile::path();
    const QString file = writeFile("elsewhere/version.txt", "2.0.2 build 070828");
    const struct {
        const char *name;
        std::function<bool()> make; // false: this case cannot be made here
    } cases[] = {
        {"a pipe", [&] { return SpecialFiles::makePipe(at); }},
        {"a link to a pipe", [&] { return SpecialFiles::makePipe(path("elsewhere/pipe")) && QFile::link(path("elsewhere/pipe"), at); }},
        {"a link to a file", [&] { return QFile::link(file, at); }},
        {"a folder", [&] { return QDir().mkpath(at); }},
        {"a device", [&] { return SpecialFiles::makeDevice(at, SpecialFiles::Device::Zero); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("elsewhere/")).removeRecursively();
        writeFile("elsewhere/version.txt", "2.0.2 build 070828");
        if (!c.make()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root can make it\n";
            continue;
        }
        const QString before = SpecialFiles::listing(home());
        std::future<std::optional<VersionFile::Contents>> taken = std::async(std::launch::async, VersionFile::take);
        const bool ended = taken.wait_for(30s) == std::future_status::ready;
        if (!ended) {
            // A reader waiting for a pipe's writer is let go, so that the test can end.
            const int writer = ::open(QFile::encodeName(at).constData(), O_WRONLY | O_NONBLOCK);
            ::close(writer);
        }
        ASSERT_TRUE(ended) << "the version file's reader waited";
        EXPECT_FALSE(taken.get().has_value());
        VersionFile::discard();
        EXPECT_EQ(SpecialFiles::listing(home()), before);
        QFile::remove(at);
        QDir(at).removeRecursively();
    }
    // A file is taken and deleted; one still lying there when the update window closes is deleted.
    putVersionFile("2.0.2 build 070828");
    VersionFile::discard();
    EXPECT_FALSE(QFileInfo::exists(at));
}

TEST_F(VersionFileTest, TheTransferWritesTheFileOnlyWhenItSucceeds)
{
    LocalHttpServer server;
    const struct {
        const char *name;
        int status;
        QByteArray body;
        bool cutShort;
        bool refused;
        bool written;
    } cases[] = {
        {"complete answer", 200, "2.0.2 build 070828", false, false, true},
        {"empty answer", 200, "", false, false, true},
        {"not found", 404, "<html>Not Found</html>", false, false, false},
        {"server error", 500, "oops", false, false, false},
        {"cut short", 200, "2.0.2 build 07", true, false, false},
        {"too large", 200, QByteArray(URLAccess::MaximumSize + 1, 'x'), false, false, false},
        {"refused", 200, "", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        putVersionFile("an earlier copy");
        server.status = c.status;
        server.body = c.body;
        server.cutShort = c.cutShort;

        URLAccess transfer(nullptr);
        transfer.File = VersionFile::path();
        transfer.URL = c.refused ? localUpdatePlaces().versionFile : server.url("LumenCrafterVersion.txt");
        transfer.ReplaceExisting = true;
        QSignalSpy finished(&transfer, &URLAccess::finished);
        transfer.Open();
        ASSERT_TRUE(runUntil([&] { return !finished.isEmpty(); }));
        EXPECT_EQ(finished.first().first().toBool(), c.written);
        // Replaced only by a complete answer; a failed one leaves what was there.
        EXPECT_EQ(contentsOf(VersionFile::path()), c.written ? c.body : QByteArray("an earlier copy"));
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(configDir()).entryList({"LumenCrafterVersion*"}, QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(VersionFileTest, StartupTicksTakeTheFileOnTheFirstFiveAndGiveUpOnTheSixth)
{
    using UpdateCheck::Tick;
    const double running = 70827;
    const struct {
        QByteArray text;
        Tick tick;
    } found[] = {
        {"2.0.2 build 070828", Tick::Newer},
        {"2.0.1 build 070827", Tick::Current},
        {"2.0.0 build 070826", Tick::Current},
        {"short", Tick::Current},
    };
    for (const auto &c : found) {
        SCOPED_TRACE(c.text.toStdString());
        int count = 0;
        putVersionFile(c.text);
        EXPECT_EQ(UpdateCheck::startupTick(count, running), c.tick);
        EXPECT_EQ(count, 1);
        EXPECT_FALSE(QFile::exists(VersionFile::path()));
    }

    int count = 0;
    for (int tick = 1; tick <= 5; ++tick)
        EXPECT_EQ(UpdateCheck::startupTick(count, running), Tick::Waiting) << "tick " << tick;
    putVersionFile("2.0.2 build 070828");
    EXPECT_EQ(UpdateCheck::startupTick(count, running), Tick::GivenUp);
    EXPECT_TRUE(QFile::exists(VersionFile::path())) << "the sixth tick does not look";
}
