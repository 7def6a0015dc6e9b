// The hand-over between a later start and the running program: the framed message, the running
// program's end (this test process, as main() makes it) against plain sockets that misbehave, and
// the later start's end against a program that never answers or runs as another user.
#include "support/AppFixture.h"

#include "RuntimeFolder.h"
#include "StartedProgram.h"

#include "app/Endpoint.h"
#include "app/HandOver.h"
#include "app/HandOverFrame.h"
#include "app/HandOverLock.h"
#include "app/SingleProgram.h"
#include "platform/SpecialFolders.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QByteArray header(quint32 length)
{
    QByteArray bytes(HandOverFrame::HeaderSize, '\0');
    qToBigEndian(length, bytes.data());
    return bytes;
}

// The reader fed `bytes` in pieces of `step`, as they might arrive.
HandOverFrame::Reader::Status readInSteps(HandOverFrame::Reader &reader, const QByteArray &bytes, qsizetype step)
{
    auto status = HandOverFrame::Reader::Status::Incomplete;
    for (qsizetype at = 0; at < bytes.size() && status == HandOverFrame::Reader::Status::Incomplete; at += step) {
        QByteArray piece = bytes.mid(at, step);
        QBuffer buffer(&piece);
        buffer.open(QIODevice::ReadOnly);
        status = reader.readFrom(buffer);
    }
    return status;
}

// A plain local socket, as any program of the user's could make one.
class RawSocket {
public:
    RawSocket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    explicit RawSocket(int fd) : fd_(fd) {}
    RawSocket(RawSocket &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;
    ~RawSocket() { close(); }
    int fd() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

    // The next connection a listening socket takes within `milliseconds`; none after them.
    static RawSocket takeFrom(const RawSocket &listener, int milliseconds)
    {
        pollfd entry{listener.fd(), POLLIN, 0};
        return RawSocket(poll(&entry, 1, milliseconds) > 0 ? accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC) : -1);
    }

    static sockaddr_un address(const QString &path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        return address;
    }
    bool connectTo(const QString &path)
    {
        const sockaddr_un to = address(path);
        return ::connect(fd_, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
    }
    bool bindTo(const QString &path)
    {
        const sockaddr_un at = address(path);
        return bind(fd_, reinterpret_cast<const sockaddr *>(&at), sizeof at) == 0;
    }
    bool sendAll(const QByteArray &bytes)
    {
        return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // True once the socket has something to read (or its other end went).
    bool readable() const
    {
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, 0) > 0;
    }
    QByteArray readSome()
    {
        char bytes[256];
        const ssize_t read = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
        return read > 0 ? QByteArray(bytes, read) : QByteArray();
    }
    // Up to `size` bytes, as many as come before the other end closes.
    QByteArray readAll(qsizetype size)
    {
        QByteArray got(size, '\0');
        qsizetype at = 0;
        while (fd_ >= 0 && at < size) {
            const ssize_t read = recv(fd_, got.data() + at, size_t(size - at), 0);
            if (read <= 0)
                break;
            at += read;
        }
        return got.left(at);
    }

private:
    int fd_;
};

// Counts how often a start looks for the program: each look opens the start lock.
class LockLooks {
public:
    explicit LockLooks(const QString &lock) : fd_(inotify_init1(IN_CLOEXEC))
    {
        inotify_add_watch(fd_, QFile::encodeName(lock).constData(), IN_OPEN);
    }
    LockLooks(const LockLooks &) = delete;
    LockLooks &operator=(const LockLooks &) = delete;
    ~LockLooks() { close(fd_); }

    // True once the lock has been opened `count` times from now.
    bool await(int count)
    {
        const QDeadlineTimer deadline(30000);
        while (count > 0) {
            pollfd entry{fd_, POLLIN, 0};
            if (poll(&entry, 1, int(deadline.remainingTime())) <= 0)
                return false;
            alignas(inotify_event) char events[4096];
            const ssize_t read = ::read(fd_, events, sizeof events);
            for (ssize_t at = 0; at < read;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                count -= (event->mask & IN_OPEN) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return true;
    }

private:
    int fd_;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(HandOverFrameTest, PathsComeThroughWholeHoweverTheMessageArrives)
{
    const QStringList lists[] = {
        {},
        {"/home/user/Pictures/photo.jpg"},
        {"/tmp/with space/ä ö ü € 写真.png", "/tmp/new\nline.jpg", "/tmp/tab\there", "", "/"},
    };
    for (const QStringList &paths : lists) {
        const std::optional<QByteArray> message = HandOverFrame::encode(paths);
        ASSERT_TRUE(message);
        for (const qsizetype step : {qsizetype(1), qsizetype(3), message->size()}) {
            SCOPED_TRACE(testing::Message() << paths.join('|').toStdString() << " in steps of " << step);
            HandOverFrame::Reader reader;
            ASSERT_EQ(readInSteps(reader, *message, step), HandOverFrame::Reader::Status::Whole);
            EXPECT_EQ(reader.paths(), paths);
        }
    }
}

TEST(HandOverFrameTest, TheLengthIsCappedAndTheBodyChecked)
{
    using Status = HandOverFrame::Reader::Status;
    const struct {
        const char *name;
        QByteArray bytes;
        Status expected;
    } cases[] = {
        {"at the cap: read on", header(HandOverFrame::MaxBody) + "/a", Status::Incomplete},
        {"one byte over the cap", header(HandOverFrame::MaxBody + 1), Status::TooLarge},
        {"the largest length", header(0xffffffff), Status::TooLarge},
        {"a path without its end", header(2) + "/a", Status::Malformed},
        {"the header alone, in part", header(7).left(3), Status::Incomplete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandOverFrame::Reader reader;
        EXPECT_EQ(readInSteps(reader, c.bytes, c.bytes.size()), c.expected);
    }
    // A start never sends what the running program would refuse.
    const QString longPath(4096, QLatin1Char('x'));
    EXPECT_FALSE(HandOverFrame::encode(QStringList(int(HandOverFrame::MaxBody / 4096), longPath)));
}

class HandOverTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        RuntimeFolder::use(home() + "/run");
        endpoint_ = Endpoint::locate(SpecialFolders::Preferences()).path;
        ASSERT_FALSE(endpoint_.isEmpty());
    }

    // The running program's end, recording what it takes.
    void listen()
    {
        ASSERT_TRUE(program_.listen(endpoint_)) << program_.errorString().toStdString();
        QObject::connect(&program_, &SingleProgram::documentsReceived,
                         [this](const QStringList &paths) { received_.append(paths); });
    }
    // Runs the event loop until the running program has closed the connection: what it answered.
    static QByteArray answerOf(RawSocket &client)
    {
        QByteArray answer;
        bool closed = false;
        const bool ended = runUntil([&] {
            while (!closed && client.readable()) {
                const QByteArray bytes = client.readSome();
                closed = bytes.isEmpty();
                answer += bytes;
            }
            return closed;
        }, 30000);
        EXPECT_TRUE(ended) << "the connection stayed open";
        return answer;
    }
    // A later start's message, sent through a plain socket; true once the program has answered.
    bool handOver(const QStringList &paths)
    {
        RawSocket client;
        return client.connectTo(endpoint_) && client.sendAll(*HandOverFrame::encode(paths))
            && answerOf(client) == QByteArray(1, HandOverFrame::Taken);
    }

    static bool listening(const QString &endpoint) { return RawSocket().connectTo(endpoint); }
    static bool finished(const QProcess &program) { return program.state() == QProcess::NotRunning; }
    // The program itself, started as the desktop would, with `changes` made to this environment (a
    // null value removes the variable).
    static std::unique_ptr<QProcess> launch(const QStringList &arguments, const QList<std::pair<QString, QString>> &changes = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : changes) {
            if (value.isNull())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->start(QStringLiteral(LC_PROGRAM), arguments);
        return program;
    }

    RuntimeFolder runtime_;
    QString endpoint_;
    SingleProgram program_;
    QList<QStringList> received_;
};

TEST_F(HandOverTest, AWholeMessageIsAnsweredAndItsPathsTaken)
{
    listen();
    ASSERT_TRUE(handOver({"/tmp/a.png", "/tmp/b c.jpg"}));
    EXPECT_EQ(received_, QList<QStringList>({{"/tmp/a.png", "/tmp/b c.jpg"}}));
}

// At Quit the program closes first: a later start then finds no program, waits for this one to
// end and becomes the program, rather than handing files to a program that is ending.
TEST_F(HandOverTest, AtQuitTheProgramStopsListeningAndTakesNothingMore)
{
    listen();
    const QByteArray whole = *HandOverFrame::encode({"/tmp/late.png"});
    RawSocket late;
    ASSERT_TRUE(late.connectTo(endpoint_));
    ASSERT_TRUE(late.sendAll(whole.left(whole.size() - 1)));
    ASSERT_TRUE(handOver({"/tmp/meanwhile.png"})); // by now the program has the late connection too
    program_.close();
    late.sendAll(whole.right(1)); // too late: refused, or never read
    EXPECT_EQ(answerOf(late), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(endpoint_));
    EXPECT_FALSE(listening(endpoint_));
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(received_, QList<QStringList>({{"/tmp/meanwhile.png"}}));
}

TEST_F(HandOverTest, AnOversizedMessageIsRefusedUnread)
{
    listen();
    RawSocket client;
    ASSERT_TRUE(client.connectTo(endpoint_));
    ASSERT_TRUE(client.sendAll(header(HandOverFrame::MaxBody + 1)));
    EXPECT_EQ(answerOf(client), QByteArray()); // closed before a byte of the body came
    ASSERT_TRUE(handOver({"/tmp/after.png"}));
    EXPECT_EQ(received_, QList<QStringList>({{"/tmp/after.png"}}));
}

TEST_F(HandOverTest, SilentAndSlowSendersAreDroppedAtTheirDeadline)
{
    listen();
    const QByteArray whole = *HandOverFrame::encode({"/tmp/never.png"});
    const struct {
        const char *name;
        QByteArray sent;
    } cases[] = {
        {"nothing", {}},
        {"half a header", whole.left(2)},
        {"part of the body", whole.left(whole.size() - 3)},
    };
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (const auto &c : cases) {
        clients.push_back(std::make_unique<RawSocket>());
        ASSERT_TRUE(clients.back()->connectTo(endpoint_)) << c.name;
        ASSERT_TRUE(clients.back()->sendAll(c.sent)) << c.name;
    }
    // Others are served meanwhile.
    ASSERT_TRUE(handOver({"/tmp/meanwhile.png"}));
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(answerOf(*clients[i]), QByteArray()) << cases[i].name;
    EXPECT_EQ(received_, QList<QStringList>({{"/tmp/meanwhile.png"}}));
}

TEST_F(HandOverTest, ASenderGoneBeforeTheAnswerHandsOverNothing)
{
    listen();
    // Its end closed for sending: as good as gone, it can still be seen to get no answer.
    RawSocket halfGone;
    ASSERT_TRUE(halfGone.connectTo(endpoint_));
    ASSERT_TRUE(halfGone.sendAll(*HandOverFrame::encode({"/tmp/half-gone.png"})));
    ASSERT_EQ(shutdown(halfGone.fd(), SHUT_WR), 0);
    EXPECT_EQ(answerOf(halfGone), QByteArray());
    EXPECT_TRUE(received_.isEmpty());
    {
        RawSocket gone;
        ASSERT_TRUE(gone.connectTo(endpoint_));
        ASSERT_TRUE(gone.sendAll(*HandOverFrame::encode({"/tmp/gone.png"})));
    }
    ASSERT_TRUE(handOver({"/tmp/later.png"}));
    EXPECT_EQ(received_, QList<QStringList>({{"/tmp/later.png"}}));
}

// Ctrl+C or SIGTERM ends a later start at once while it waits for an answer that does not come.
TEST_F(HandOverTest, ASignalEndsAStartWaitingForTheAnswer)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A program that takes the message and never answers.
        QFile::remove(endpoint_);
        RawSocket listener;
        ASSERT_TRUE(listener.bindTo(endpoint_));
        ASSERT_EQ(::listen(listener.fd(), 4), 0);
        QProcess start;
        start.start(QStringLiteral(LC_PROGRAM), {"/tmp/picture.png"});
        ASSERT_TRUE(runUntil([&] { return listener.readable() || start.state() == QProcess::NotRunning; }, 30000));
        RawSocket connection(accept(listener.fd(), nullptr, nullptr));
        const QByteArray message = *HandOverFrame::encode({"/tmp/picture.png"});
        QByteArray got;
        ASSERT_TRUE(runUntil([&] {
            got += connection.readSome();
            return got.size() >= message.size() || start.state() == QProcess::NotRunning;
        }, 30000));
        EXPECT_EQ(got, message);

        ASSERT_EQ(start.state(), QProcess::Running); // waiting for the answer
        ASSERT_TRUE(StartedProgram::signal(start, signal));
        ASSERT_TRUE(start.waitForFinished(30000));
        // Ended by the signal, as the shell reports with 128 + its number, not by waiting out the answer.
        EXPECT_EQ(start.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(start.exitCode(), signal);
        EXPECT_EQ(start.readAllStandardError(), QByteArray());
    }
}

// A start meets a program, played by this test: it holds the start lock and does something with
// its socket and the start's connection. The start waits for a program that is starting or
// quitting, and otherwise says what happened.
TEST_F(HandOverTest, AStartWaitsForAProgramThatStartsOrQuitsAndSaysWhatHappenedOtherwise)
{
    enum class Program {
        NeverAccepts,      // stopped or frozen: the connection waits in its queue
        ClosesEach,        // takes each message and closes the connection without an answer
        Quits,             // closes the one connection it has, stops listening, then ends
        NeverListens,      // stuck in its start: the start lock held, no socket
        ListensLate,       // listens once the start has been waiting, and takes the files
    };
    using Outcome = HandOver::Outcome;
    const struct {
        const char *name;
        Program program;
        std::chrono::milliseconds wait;
        Outcome outcome;
        const char *message;
    } cases[] = {
        {"a program that does not answer", Program::NeverAccepts, 2s, Outcome::Failed,
         "the running program did not answer within 2 s"},
        {"a program that closes every connection", Program::ClosesEach, 60s, Outcome::Failed,
         "the running program closed the connection without taking the files"},
        {"a program that quits", Program::Quits, 60s, Outcome::RunProgram, ""},
        {"a program stuck in its start", Program::NeverListens, 2s, Outcome::Failed,
         "neither took the files nor ended within 2 s"},
        {"a program that is starting", Program::ListensLate, 60s, Outcome::Taken, ""},
    };
    const QString lockPath = Endpoint{endpoint_, {}}.lockPath();
    const QByteArray message = *HandOverFrame::encode({"/tmp/x.png"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(endpoint_);
        std::optional<HandOverLock> programLock(lockPath);
        ASSERT_EQ(programLock->tryTake(), HandOverLock::Attempt::Taken);
        RawSocket listener;
        const auto listen = [&] { return listener.bindTo(endpoint_) && ::listen(listener.fd(), 4) == 0; };
        if (c.program != Program::NeverListens && c.program != Program::ListensLate) {
            ASSERT_TRUE(listen());
        }
        std::atomic<bool> startEnded = false;
        std::thread program([&] {
            switch (c.program) {
            case Program::NeverAccepts:
            case Program::NeverListens:
                return;
            case Program::ClosesEach:
                while (!startEnded)
                    RawSocket::takeFrom(listener, 100).readAll(message.size());
                return;
            case Program::Quits: {
                // As the program's Quit does: the socket goes first, then the connection.
                RawSocket connection = RawSocket::takeFrom(listener, 60000);
                EXPECT_EQ(connection.readAll(message.size()), message);
                listener.close();
                QFile::remove(endpoint_);
                connection.close();
                // It ends only once the start has looked for it twice more.
                EXPECT_TRUE(LockLooks(lockPath).await(2));
                programLock.reset();
                return;
            }
            case Program::ListensLate: {
                EXPECT_TRUE(LockLooks(lockPath).await(2));
                EXPECT_TRUE(listen());
                RawSocket connection = RawSocket::takeFrom(listener, 60000);
                EXPECT_EQ(connection.readAll(message.size()), message);
                EXPECT_TRUE(connection.sendAll(QByteArray(1, HandOverFrame::Taken)));
                return;
            }
            }
        });
        const HandOver result = HandOver::offer(SpecialFolders::Preferences(), {"/tmp/x.png"}, c.wait);
        startEnded = true;
        program.join();
        EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(c.message)) << result.message.toStdString();
        EXPECT_EQ(result.startLock.has_value(), c.outcome == Outcome::RunProgram);
        if (c.outcome == Outcome::RunProgram) {
            EXPECT_EQ(result.endpoint, endpoint_);
            // The record names this process, this machine and this boot.
            const Endpoint::Machine here = Endpoint::Machine::current();
            EXPECT_EQ(readFile(lockPath).split('\n').mid(0, 3),
                      QByteArrayList({QByteArray::number(getpid()), here.host.toUtf8(), here.boot.toUtf8()}));
        }
    }
}

// Every start of the user on this machine finds the running program, whatever its environment
// says: a shell from su or cron, a second desktop of the user's (whose files then open in the
// program on the first desktop's display), the preferences folder named otherwise.
TEST_F(HandOverTest, StartsFromAnyEnvironmentOfTheUserHandOverToTheRunningProgram)
{
    const QString secondDesktop = home() + "/second-desktop";
    QDir().mkpath(secondDesktop);
    QFile::setPermissions(secondDesktop, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::link(configDir(), home() + "/config-link");
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> environment;
    } starts[] = {
        {"a shell outside the session (su, cron)", {{"XDG_RUNTIME_DIR", {}}}},
        {"a second desktop", {{"XDG_RUNTIME_DIR", secondDesktop}, {"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", {}}, {"QT_QPA_PLATFORM", {}}}},
        {"the preferences folder through a link", {{"XDG_CONFIG_HOME", home() + "/config-link"}}},
        {"the preferences folder spelled otherwise", {{"XDG_CONFIG_HOME", home() + "/Pictures/../.config/"}}},
        {"another cache folder", {{"XDG_CACHE_HOME", home() + "/elsewhere"}}},
    };
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "a program in the runtime folder" : "a program in its own folder");
        if (!runtimeFolder)
            RuntimeFolder::useNone(home() + "/none");
        SingleProgram program;
        ASSERT_TRUE(program.listen(Endpoint::locate(SpecialFolders::Preferences()).path));
        QList<QStringList> received;
        QObject::connect(&program, &SingleProgram::documentsReceived, [&](const QStringList &paths) { received.append(paths); });
        int index = 0;
        for (const auto &s : starts) {
            SCOPED_TRACE(s.name);
            const QString document = QStringLiteral("/tmp/start-%1.png").arg(index++);
            const std::unique_ptr<QProcess> start = launch({document}, s.environment);
            ASSERT_TRUE(runUntil([&] { return finished(*start); })) << "a second program";
            EXPECT_EQ(start->exitCode(), 0);
            EXPECT_EQ(start->readAllStandardError(), QByteArray());
            ASSERT_TRUE(runUntil([&] { return !received.isEmpty(); }));
            EXPECT_EQ(received.takeFirst(), QStringList{document});
        }
    }
}

// The program holds the start lock from its start to its end, and at its end leaves neither
// socket nor lock; one that was killed leaves both, and the next start becomes the program.
TEST_F(HandOverTest, TheProgramHoldsTheStartLockUntilItEnds)
{
    writeFile(".config/lumencrafter2.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                             "<dict>\n\t<key>AutoUpdates</key>\n\t<false/>\n</dict>\n</plist>\n");
    for (const bool runtimeFolder : {true, false}) {
        SCOPED_TRACE(runtimeFolder ? "in the runtime folder" : "in the program's own folder");
        if (!runtimeFolder)
            RuntimeFolder::useNone(home() + "/none");
        const Endpoint endpoint = Endpoint::locate(SpecialFolders::Preferences());
        for (const int signal : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(signal == SIGKILL ? "killed" : "ended");
            const std::unique_ptr<QProcess> program = launch({});
            ASSERT_TRUE(runUntil([&] { return listening(endpoint.path) || finished(*program); }));
            ASSERT_FALSE(finished(*program)) << program->readAllStandardError().toStdString();
            HandOverLock lock(endpoint.lockPath());
            EXPECT_EQ(lock.tryTake(), HandOverLock::Attempt::Held);
            EXPECT_TRUE(readFile(endpoint.lockPath()).startsWith(QByteArray::number(program->processId()) + '\n'));
            ASSERT_TRUE(StartedProgram::signal(*program, signal));
            ASSERT_TRUE(runUntil([&] { return finished(*program); }));
            EXPECT_EQ(QFileInfo::exists(endpoint.path), signal == SIGKILL);
            EXPECT_EQ(QFileInfo::exists(endpoint.lockPath()), signal == SIGKILL);
        }
    }
}

TEST(HandOverLockTest, OneHolderAtATimeAndTheFileGoesWithIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lumencrafter2-test.lock");
    HandOverLock first(path);
    HandOverLock second(path);
    ASSERT_EQ(first.tryTake(), HandOverLock::Attempt::Taken);
    EXPECT_EQ(second.tryTake(), HandOverLock::Attempt::Held);
    HandOverLock moved = std::move(first); // main() keeps the lock it was handed
    EXPECT_EQ(second.tryTake(), HandOverLock::Attempt::Held);
    moved.release();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(second.tryTake(), HandOverLock::Attempt::Taken);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(HandOverTest, AStartSendsNothingToAProgramOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    QFile::remove(endpoint_);
    RawSocket listener;
    ASSERT_TRUE(listener.bindTo(endpoint_));
    // The socket takes the user of the process that begins to listen on it.
    const pid_t child = fork();
    if (child == 0) {
        const bool other = syscall(SYS_setresgid, 65534, 65534, 65534) == 0 && syscall(SYS_setresuid, 65534, 65534, 65534) == 0;
        _exit(other && ::listen(listener.fd(), 4) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const HandOver result = HandOver::offer(SpecialFolders::Preferences(), {"/tmp/x.png"}, 5s);
    EXPECT_EQ(result.outcome, HandOver::Outcome::Failed);
    EXPECT_TRUE(result.message.contains("runs as another user")) << result.message.toStdString();
    // Its connection brought nothing and is closed.
    RawSocket connection(accept4(listener.fd(), nullptr, nullptr, SOCK_NONBLOCK));
    ASSERT_GE(connection.fd(), 0);
    char byte = 0;
    EXPECT_EQ(recv(connection.fd(), &byte, 1, 0), 0);
}
