// Programs started on the user's behalf. Root with another user's home starts them as that user:
// the user's ids and groups, the user's session environment and home as working folder, none of
// root's descriptors; or does not start them and says why. Root at home, and any other user,
// start them as themselves, as before.
#include "support/ChildProcess.h"
#include "support/RecordingProgram.h"
#include "support/TempHome.h"

#include "platform/UserProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uid_t kUnused = 12345;   // an id without an entry in the user database
constexpr uid_t kNobody = 65534;   // nobody, with the group nogroup

QByteArray bytes(const QString &path) { return QFile::encodeName(path); }

bool giveTo(const QString &path, uid_t user, gid_t group) { return ::chown(bytes(path).constData(), user, group) == 0; }

// Root's supplementary groups set to these for the object's life (a container's root may have
// none), so that a program that kept them shows it.
class RootsGroups {
public:
    explicit RootsGroups(std::vector<gid_t> groups) : saved_(std::size_t(std::max(::getgroups(0, nullptr), 0)))
    {
        saved_.resize(std::size_t(std::max(::getgroups(int(saved_.size()), saved_.data()), 0)));
        set_ = ::setgroups(groups.size(), groups.data()) == 0;
    }
    RootsGroups(const RootsGroups &) = delete;
    RootsGroups &operator=(const RootsGroups &) = delete;
    ~RootsGroups() { ::setgroups(saved_.size(), saved_.data()); }
    bool set() const { return set_; }

private:
    std::vector<gid_t> saved_;
    bool set_ = false;
};

bool noChildLeft()
{
    // Neither the child between nor the program is this process's child: nothing to reap.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

class UserProgramTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "starting programs as another user needs root";
        // The home reachable by the user the program runs as.
        ::chmod(bytes(home()).constData(), 0755);
        program_.emplace(path("bin/record"), path("records"));
    }

    const RecordingProgram &program() const { return *program_; }

    // Starts the program with `arguments` and returns its record; none when it did not start.
    std::optional<Record> run(const QStringList &arguments = {}) const
    {
        program().forget();
        if (!UserProgram::startDetached(program().path(), arguments))
            return std::nullopt;
        EXPECT_TRUE(noChildLeft());
        return program().wait();
    }

    // A descriptor of a root-only file, left open without close-on-exec as kHeldFd.
    void holdRootsFile()
    {
        const QString secret = writeFile("root-only/secret.txt", "root's");
        ::chmod(bytes(path("root-only")).constData(), 0700);
        const int fd = ::open(bytes(secret).constData(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fcntl(kHeldFd, F_GETFD), -1) << "descriptor " << kHeldFd << " is in use";
        ASSERT_EQ(::dup2(fd, kHeldFd), kHeldFd);
        ::close(fd);
        holding_ = true;
    }
    void TearDown() override
    {
        if (holding_)
            ::close(kHeldFd);
        TempHome::TearDown();
    }

private:
    std::optional<RecordingProgram> program_;
    bool holding_ = false;
};

} // namespace

TEST_F(UserProgramTest, RunsAsTheOwnerOfTheHome)
{
    holdRootsFile();
    const RootsGroups rootsGroups({0, 4242});
    ASSERT_TRUE(rootsGroups.set());
    const QStringList arguments{"/tmp/a b.jpg", "-x", "$(id)", "*"};
    const struct {
        const char *home;
        uid_t owner;
        gid_t group;
        const char *uid, *gid, *groups, *user;
        bool asUser;   // false: runs as root, as before
    } cases[] = {
        {"a user without an entry in the user database", kUnused, kUnused + 1, "12345", "12346", "12346", "none", true},
        {"a user of the user database", kNobody, kUnused, "65534", "65534", "65534", "nobody", true},
        {"root's own", 0, 0, "0", "0", "0 4242", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.home);
        ASSERT_TRUE(giveTo(home(), c.owner, c.group));
        EXPECT_EQ(UserProgram::asHomeOwner(), c.asUser);
        const std::optional<Record> record = run(arguments);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->one("uid"), c.uid);
        EXPECT_EQ(record->one("gid"), c.gid);
        EXPECT_EQ(record->of("argument"), texts(arguments));
        EXPECT_EQ(record->one("home"), home().toStdString());
        // The user's groups only (the passwd entry's, or the home's group), none of root's.
        EXPECT_EQ(record->one("groups"), c.groups);
        if (!c.asUser)
            continue;
        EXPECT_EQ(record->one("user"), c.user);
        EXPECT_EQ(record->one("folder"), QDir(home()).canonicalPath().toStdString());
        EXPECT_EQ(record->one("held"), "no");
    }
}

// What the user's desktop session needs reaches the program; what is root's does not.
TEST_F(UserProgramTest, GetsTheUsersSessionEnvironment)
{
    ASSERT_TRUE(giveTo(home(), kUnused, kUnused));
    const QString runtime = path("run/12345");
    QDir().mkpath(runtime);
    ASSERT_TRUE(giveTo(runtime, kUnused, kUnused));
    ::chmod(bytes(runtime).constData(), 0700);
    const QString rootsRuntime = path("run/0");
    QDir().mkpath(rootsRuntime);
    // The session bus's socket in the user's runtime folder.
    const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray busPath = bytes(runtime + "/bus");
    ASSERT_LT(busPath.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, busPath.constData(), std::size_t(busPath.size()));
    ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    const QByteArray unset;   // null: the variable is not set
    const struct {
        const char *what;
        QByteArray runtime, bus;
        QString expectedRuntime, expectedBus;
    } cases[] = {
        {"the user's runtime folder and its bus", bytes(runtime), unset, runtime, "unix:path=" + runtime + "/bus"},
        {"a bus address of the session's kept", bytes(runtime), "unix:abstract=/tmp/dbus-x", runtime, "unix:abstract=/tmp/dbus-x"},
        {"root's runtime folder", bytes(rootsRuntime), unset, "none", "none"},
        {"no runtime folder", unset, unset, "none", "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const EnvironmentValue runtimeValue("XDG_RUNTIME_DIR", c.runtime);
        const EnvironmentValue busValue("DBUS_SESSION_BUS_ADDRESS", c.bus);
        const std::optional<Record> record = run();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->one("runtime"), c.expectedRuntime.toStdString());
        EXPECT_EQ(record->one("bus"), c.expectedBus.toStdString());
    }
    ::close(bus);

    // The display's authority file goes along when the user can read it.
    const QString usersAuthority = writeFile("user.Xauthority", "cookie");
    ASSERT_TRUE(giveTo(usersAuthority, kUnused, kUnused));
    ::chmod(bytes(usersAuthority).constData(), 0600);
    const EnvironmentValue authority("XAUTHORITY", bytes(usersAuthority));
    const std::optional<Record> record = run();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->one("xauthority"), usersAuthority.toStdString());
}

// Where it cannot run as the user, it does not run, and says why.
TEST_F(UserProgramTest, DoesNotRunAsRootWhereItCannotRunAsTheUser)
{
    const QString rootsAuthority = writeFile("root.Xauthority", "cookie");
    ::chmod(bytes(rootsAuthority).constData(), 0600);
    const QString hidden = path("root-only/record");
    ::chmod(bytes(path("root-only")).constData(), 0700);
    QFile::copy(program().path(), hidden);

    const struct {
        const char *what;
        QString home;
        QByteArray authority;
        QString program;
        const char *said;
    } cases[] = {
        {"an authority file only root can read", home(), bytes(rootsAuthority), program().path(), "cannot be read by the user"},
        {"a program the user cannot reach", home(), QByteArray(), hidden, "Permission denied"},
        {"a home whose owner cannot be told", path("gone"), QByteArray(), program().path(), "cannot be told"},
    };
    ASSERT_TRUE(giveTo(home(), kUnused, kUnused));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.home == home() || !QFileInfo::exists(c.home));
        const EnvironmentValue homeValue("HOME", bytes(c.home));
        const EnvironmentValue authority("XAUTHORITY", c.authority);
        program().forget();
        const SaidWarnings warnings;
        EXPECT_FALSE(UserProgram::startDetached(c.program, {}));
        EXPECT_TRUE(warnings.text().contains(c.said)) << warnings.text().toStdString();
        EXPECT_TRUE(warnings.text().contains(c.program)) << warnings.text().toStdString();
        // It ended before executing the program: nothing ran.
        EXPECT_FALSE(program().recorded());
        EXPECT_TRUE(noChildLeft());
    }
}

// A user who is not root starts the program as themselves, in whoever's home, as before.
TEST_F(UserProgramTest, AUserStartsItAsThemselves)
{
    ASSERT_TRUE(giveTo(home(), kUnused, kUnused));
    program().forget();
    const pid_t child = ChildProcess::start([&] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 99;
        return UserProgram::asHomeOwner() || !UserProgram::startDetached(program().path(), {"a.jpg"}) ? 1 : 0;
    });
    const std::optional<int> status = ChildProcess::endOf(child);
    ASSERT_TRUE(status && WIFEXITED(*status));
    ASSERT_EQ(WEXITSTATUS(*status), 0);
    const std::optional<Record> record = program().wait();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->one("uid"), "65534");
    EXPECT_EQ(record->one("argument"), "a.jpg");
}
