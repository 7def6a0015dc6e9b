// What a crash leaves of the temporary files that writes go into, and what the next write into
// the folder removes: only the dead files of the program's own naming, never a live one of this
// or another running program.
#include "WriteFixture.h"

#include <QRegularExpression>
#include <atomic>
#include <csignal>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using ReplaceFile::Result;

namespace {

constexpr int kDeadlineMs = 30000;

// A forked child process running `body`, whose result is its exit code. The child can say it is
// ready and wait for the parent's go, so the parent acts while the child holds its files.
class Child {
public:
    explicit Child(const std::function<int(Child &)> &body)
    {
        if (::pipe2(ready_, O_CLOEXEC) != 0 || ::pipe2(go_, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0)
            ::_exit(body(*this));
    }
    ~Child()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {ready_[0], ready_[1], go_[0], go_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // In the child: tells the parent it is ready, then waits for its go.
    void readyThenWait()
    {
        char byte = 'r';
        if (::write(ready_[1], &byte, 1) == 1)
            (void)::read(go_[0], &byte, 1);
    }
    // In the parent.
    bool ready()
    {
        char byte = 0;
        return readable(ready_[0]) && ::read(ready_[0], &byte, 1) == 1;
    }
    void go()
    {
        const char byte = 'g';
        (void)::write(go_[1], &byte, 1);
    }
    // How the child ended (waitpid's status), or -1 when it did not end within the deadline.
    int end()
    {
        const int pidFd = int(::syscall(SYS_pidfd_open, pid_, 0));
        const bool ended = pidFd >= 0 && readable(pidFd);
        if (pidFd >= 0)
            ::close(pidFd);
        int status = -1;
        if (ended && ::waitpid(pid_, &status, 0) == pid_)
            ended_ = true;
        return ended_ ? status : -1;
    }

private:
    // Waits until `fd` is readable: a byte in a pipe, the end of a process on its pidfd.
    static bool readable(int fd)
    {
        pollfd poller{fd, POLLIN, 0};
        return ::poll(&poller, 1, kDeadlineMs) == 1 && (poller.revents & POLLIN);
    }

    pid_t pid_ = -1;
    bool ended_ = false;
    int ready_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

} // namespace

class TemporaryFileTest : public WriteFixture {};

// kill -9 in the middle of a batch: a picture made ahead and one at its turn, linked under its
// temporary name and not yet renamed. An unnamed file vanishes with the process; what has a name
// stays until the next write into the folder removes it.
TEST_F(TemporaryFileTest, ACrashLeavesNothingOnceTheFolderIsWrittenAgain)
{
    for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
        SCOPED_TRACE(nameOf(kind));
        const QString folder = path(QStringLiteral("%1/").arg(nameOf(kind)));
        writeFile(nameOf(kind) + QStringLiteral("/photo.jpg"), "photo");
        Child crashed([&](Child &) {
            ReplaceFile::Staged madeAhead(folder, kind);
            madeAhead.append("made ahead", 10);
            madeAhead.finish();
            ReplaceFile::TemporaryFile atItsTurn(folder, kind);
            atItsTurn.link();
            ::raise(SIGKILL);
            return 0;
        });
        const int status = crashed.end();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const bool unnamed = kind == Kind::Unnamed && takesUnnamedFiles(folder);
        EXPECT_EQ(entries(folder).size(), unnamed ? 2 : 3); // the photo and what had a name
        EXPECT_EQ(ReplaceFile::write(folder + "next.jpg", "next"), Result::Written);
        EXPECT_EQ(entries(folder), (QStringList{"next.jpg", "photo.jpg"}));
        EXPECT_EQ(contents(folder + "photo.jpg"), "photo");
    }
}

// A program that ends at once, its writes still running (_exit after its saves), leaves nothing:
// every temporary file that has a name loses it first, and none gets one afterwards.
TEST_F(TemporaryFileTest, AProgramThatEndsAtOnceLeavesNothing)
{
    for (const Kind kind : {Kind::Unnamed, Kind::Named}) {
        SCOPED_TRACE(nameOf(kind));
        const QString folder = path(QStringLiteral("%1/").arg(nameOf(kind)));
        writeFile(nameOf(kind) + QStringLiteral("/photo.jpg"), "photo");
        Child ended([&](Child &) {
            ReplaceFile::Staged madeAhead(folder, kind);
            madeAhead.append("made ahead", 10);
            madeAhead.finish();
            ReplaceFile::TemporaryFile atItsTurn(folder, kind);
            atItsTurn.link();
            ReplaceFile::removeNamedTemporaries();
            ReplaceFile::TemporaryFile later(folder, kind);
            if (later.link() || ReplaceFile::TemporaryFile(folder, Kind::Named).isOpen())
                return 1; // a name made after the end
            ::_exit(0);
        });
        EXPECT_EQ(ended.end(), 0);
        EXPECT_EQ(entries(folder), QStringList{"photo.jpg"});
    }
}

// The sweep before a write removes the temporary files of the program's own naming that no
// program holds, and nothing else: not files of other names, links, folders or pipes, and not the
// live files of another running program or of this one, which still take their names afterwards.
TEST_F(TemporaryFileTest, ASweepTakesOnlyDeadFilesOfItsOwnNaming)
{
    const QString folder = path("out/");
    Child otherProgram([&](Child &self) {
        ReplaceFile::Staged live(folder, Kind::Named);
        live.append("other", 5);
        live.finish();
        self.readyThenWait();
        return live.commit(folder + "other.jpg") == Result::Written ? 0 : 1;
    });
    ASSERT_TRUE(otherProgram.ready());
    ReplaceFile::Staged ownNamed(folder, Kind::Named);
    ownNamed.append("own", 3);
    ownNamed.finish();
    ReplaceFile::TemporaryFile ownLinked(folder);
    ASSERT_TRUE(ownLinked.link());
    // Planted after the live files were made, whose making sweeps the folder too.
    const QStringList dead = {".lumencrafter-0.tmp", ".lumencrafter-3w5e11264sgsf.tmp"};
    for (const QString &name : dead)
        writeFile("out/" + name, "left by a crash");
    const QStringList otherNames = {".lumencrafter-.tmp",   ".lumencrafter-Photo.tmp", ".lumencrafter-1.tmp.jpg",
                                    ".lumencrafter-abc.jpg", "lumencrafter-1.tmp",      ".lumencrafter-3w5e11264sgsf0.tmp",
                                    "photo.jpg"};
    for (const QString &name : otherNames)
        writeFile("out/" + name, "the user's");
    const QString precious = writeFile("private/notes.txt", "keep me");
    ASSERT_TRUE(QFile::link(precious, folder + ".lumencrafter-link.tmp"));
    writeFile("out/.lumencrafter-dir.tmp/inside.jpg", "inside");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + ".lumencrafter-fifo.tmp").constData(), 0600), 0);

    QStringList expected = entries(folder);
    ASSERT_EQ(expected.size(), dead.size() + otherNames.size() + 3 + 3); // link, folder, pipe; 3 live

    ASSERT_EQ(ReplaceFile::write(folder + "new.jpg", "new"), Result::Written);
    for (const QString &name : dead)
        expected.removeOne(name);
    expected.append("new.jpg");
    expected.sort();
    QStringList after = entries(folder);
    after.sort();
    EXPECT_EQ(after, expected);
    EXPECT_EQ(contents(precious), "keep me");
    EXPECT_EQ(contents(folder + ".lumencrafter-dir.tmp/inside.jpg"), "inside");

    otherProgram.go();
    EXPECT_EQ(otherProgram.end(), 0);
    EXPECT_EQ(ownNamed.commit(folder + "own.jpg"), Result::Written);
    EXPECT_TRUE(ownLinked.moveTo(QFile::encodeName(folder + "linked.jpg")));
    EXPECT_EQ(contents(folder + "other.jpg"), "other");
    EXPECT_EQ(contents(folder + "own.jpg"), "own");
    // The live files have gone to their names; of that naming only what was never a file of ours stays.
    EXPECT_EQ(entries(folder).filter(QRegularExpression("^\\.lumencrafter-[0-9a-z]{1,13}\\.tmp$")),
              (QStringList{".lumencrafter-dir.tmp", ".lumencrafter-fifo.tmp", ".lumencrafter-link.tmp"}));
}

// A file of the program's naming that a live process holds by a lock of another kind than the
// maker's (a shared flock, a POSIX record lock, which flock does not see) is not dead; nor is a
// file of another user, which a sweep in a shared folder must leave alone. Each is taken once it
// is dead and this user's: what kept it was the lock or the owner, not the name.
TEST_F(TemporaryFileTest, ASweepLeavesFilesLockedByALiveProcessAndOtherUsersFiles)
{
    struct Case {
        const char *what;
        std::function<bool(int fd)> hold; // in the holding process; empty: nothing held
        uid_t owner;
    };
    const uid_t self = ::geteuid();
    const auto posixLock = [](short type) {
        return [type](int fd) {
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            return ::fcntl(fd, F_SETLK, &lock) == 0;
        };
    };
    const std::vector<Case> cases = {
        {"a shared flock", [](int fd) { return ::flock(fd, LOCK_SH | LOCK_NB) == 0; }, self},
        {"a POSIX read lock", posixLock(F_RDLCK), self},
        {"a POSIX write lock", posixLock(F_WRLCK), self},
        {"another user's file", {}, 65534},
    };
    const QString folder = path("out/");
    for (const Case &held : cases) {
        SCOPED_TRACE(held.what);
        if (held.owner != self && self != 0)
            continue; // only root makes a file another user owns
        const QString name = ".lumencrafter-" + QString::number(&held - cases.data() + 1) + "lock.tmp";
        const QByteArray file = QFile::encodeName(writeFile("out/" + name, "held"));
        if (held.owner != self) {
            ASSERT_EQ(::chown(file.constData(), held.owner, gid_t(-1)), 0);
        }
        Child holder([&](Child &self) {
            const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || (held.hold && !held.hold(fd)))
                return 1;
            self.readyThenWait();
            return 0;
        });
        ASSERT_TRUE(holder.ready());
        ASSERT_EQ(ReplaceFile::write(folder + "new.jpg", "new"), Result::Written);
        EXPECT_TRUE(entries(folder).contains(name));
        holder.go();
        ASSERT_EQ(holder.end(), 0);
        ASSERT_EQ(ReplaceFile::write(folder + "new.jpg", "new"), Result::Written);
        EXPECT_EQ(entries(folder).contains(name), held.owner != self);
        QFile::remove(folder + name);
    }
}

// Sweeps running all the time beside the making of files, as writers side by side in one folder
// do: no file is taken between its creation and its lock, or between its link and its rename.
TEST_F(TemporaryFileTest, FilesSurviveSweepsRacingThem)
{
    const QString folder = path("out/");
    std::atomic<bool> stop = false;
    std::vector<std::thread> sweepers;
    for (int i = 0; i < 3; ++i)
        sweepers.emplace_back([&] {
            while (!stop) {
                ReplaceFile::removeDeadTemporaries(folder);
                ReplaceFile::TemporaryFile(folder, Kind::Named); // a file made and dropped
            }
        });
    const QByteArray target = QFile::encodeName(folder + "picture.jpg");
    int moved = 0;
    for (int i = 0; i < 20000; ++i)
        moved += ReplaceFile::TemporaryFile(folder, i % 2 ? Kind::Named : Kind::Unnamed).moveTo(target);
    stop = true;
    for (std::thread &sweeper : sweepers)
        sweeper.join();
    EXPECT_EQ(moved, 20000);
    EXPECT_EQ(entries(folder), QStringList{"picture.jpg"});
}

// linkat() through /proc (AT_EMPTY_PATH would need a capability that users lack): a user without
// privileges stages unnamed files that take their names, owned by that user. Run as another user
// when the tests run as root.
TEST_F(TemporaryFileTest, WithoutPrivilegesAnUnnamedFileTakesItsName)
{
    if (!takesUnnamedFiles(home()))
        GTEST_SKIP() << "the file system of " << home().toStdString() << " refuses unnamed files";
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    const QString folder = path("user/");
    if (root) {
        ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0711), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user, user), 0);
    }
    Child unprivileged([&](Child &) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            return 10;
        ::umask(022);
        ReplaceFile::Staged staged(folder);
        if (!staged.append("staged", 6) || !staged.finish())
            return 11;
        if (!entries(folder).isEmpty())
            return 12; // a named file
        if (staged.commit(folder + "staged.jpg") != Result::Written)
            return 13;
        return ReplaceFile::write(folder + "written.jpg", "written") == Result::Written ? 0 : 14;
    });
    const int status = unprivileged.end();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entries(folder), (QStringList{"staged.jpg", "written.jpg"}));
    EXPECT_EQ(contents(folder + "staged.jpg"), "staged");
    for (const QString name : {"staged.jpg", "written.jpg"}) {
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + name).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, user) << name.toStdString();
        EXPECT_EQ(status.st_mode & 07777, 0644u) << name.toStdString();
    }
}
