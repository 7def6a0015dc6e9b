// The hand-over between a later start and the running program: the framed message, the running
// program's end (this test process, as main() makes it) against plain sockets that misbehave, and
// the later start's end against a program that never answers or runs as another user.
#include "support/AppFixture.h"

#include "RuntimeFolder.h"

#include "app/Endpoint.h"
#include "app/HandOver.h"
#include "app/HandOverFrame.h"
#include "app/SingleProgram.h"
#include "platform/SpecialFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <csignal>
#include <thread>
#include <poll.h>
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
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;
    ~RawSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int fd() const { return fd_; }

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

private:
    int fd_;
};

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
        ASSERT_EQ(kill(pid_t(start.processId()), signal), 0);
        ASSERT_TRUE(start.waitForFinished(30000));
        // Ended by the signal, as the shell reports with 128 + its number, not by waiting out the answer.
        EXPECT_EQ(start.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(start.exitCode(), signal);
        EXPECT_EQ(start.readAllStandardError(), QByteArray());
    }
}

TEST_F(HandOverTest, AStartGivesUpOnAProgramThatDoesNotAnswer)
{
    const QByteArray message = *HandOverFrame::encode({"/tmp/x.png"});
    for (const bool takesMessage : {false, true}) {
        SCOPED_TRACE(takesMessage ? "takes the message and closes" : "takes nothing");
        QFile::remove(endpoint_);
        RawSocket listener;
        ASSERT_TRUE(listener.bindTo(endpoint_));
        ASSERT_EQ(::listen(listener.fd(), 4), 0);
        std::thread program;
        if (takesMessage)
            program = std::thread([&] {
                RawSocket connection(accept(listener.fd(), nullptr, nullptr));
                QByteArray got(message.size(), '\0');
                for (qsizetype at = 0; at < got.size();) {
                    const ssize_t read = recv(connection.fd(), got.data() + at, size_t(got.size() - at), 0);
                    if (read <= 0)
                        break;
                    at += read;
                }
            });
        const HandOver result = HandOver::offer(SpecialFolders::Preferences(), {"/tmp/x.png"}, 2s);
        if (program.joinable())
            program.join();
        EXPECT_EQ(result.outcome, HandOver::Outcome::Failed);
        EXPECT_TRUE(result.message.contains("the running program did not answer")) << result.message.toStdString();
        EXPECT_FALSE(result.startLock);
    }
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
