#include "platform/UserProgram.h"

#include "platform/Descriptor.h"
#include "platform/SpecialFolders.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace UserProgram {
namespace {

// How long a start waits to hear that the program could not be started: the child only changes
// its ids and executes the program, which takes far less.
constexpr int kReportMs = 5000;

// The descriptor the child reports a failure through, once every other one is closed.
constexpr int kReportFd = 3;

// Who runs the program: the home's owner, with that user's groups.
struct Account {
    uid_t user = 0;
    gid_t group = 0;
    std::vector<gid_t> groups;
    QByteArray name;   // the login name; empty without a passwd entry
};

// What stopped the child on its way to the program, with errno.
enum class Stage : int { Fork, Groups, Group, User, RootKept, Display, Folder, Execute };

struct Report {
    Stage stage;
    int error;
};

// Everything the child needs, made before the fork: the child only makes system calls.
struct Prepared {
    Account account;
    QByteArray program;
    QByteArray home;
    QByteArray xauthority;   // empty when the environment names none
    std::vector<QByteArray> argumentBytes;
    std::vector<QByteArray> environmentBytes;
    std::vector<char *> argv;
    std::vector<char *> envp;
    int lastFd = 0;          // the highest descriptor to close where close_range is refused
};

std::optional<struct stat> statusOf(const QByteArray &path, bool followLink = true)
{
    struct stat status {};
    const int result = followLink ? ::stat(path.constData(), &status) : ::lstat(path.constData(), &status);
    return result == 0 ? std::optional(status) : std::nullopt;
}

// The user's login name, primary group and supplementary groups from the system's user
// database. A user without an entry there (a home given to a bare id) keeps the home's group only.
Account accountOf(const struct stat &home)
{
    Account account{home.st_uid, home.st_gid, {home.st_gid}, {}};
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(home.st_uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found)
        return account;
    account.name = entry.pw_name;
    account.group = entry.pw_gid;
    int count = 32;
    do {
        account.groups.resize(std::size_t(count));
    } while (::getgrouplist(entry.pw_name, entry.pw_gid, account.groups.data(), &count) < 0
             && count > int(account.groups.size()));
    account.groups.resize(std::size_t(std::max(count, 0)));
    return account;
}

bool isUsersFolder(const QString &path, uid_t user)
{
    const std::optional<struct stat> folder = statusOf(QFile::encodeName(path), false);
    return !path.isEmpty() && folder && S_ISDIR(folder->st_mode) && folder->st_uid == user;
}

// The user's runtime folder: the one the environment names when it is the user's, else
// /run/user/<uid> when that is theirs; none otherwise (root's is not handed over).
QString runtimeFolderOf(const QProcessEnvironment &environment, uid_t user)
{
    const QString named = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (isUsersFolder(named, user))
        return named;
    const QString usual = QStringLiteral("/run/user/%1").arg(user);
    return isUsersFolder(usual, user) ? usual : QString();
}

// This process's environment with what the user's desktop session needs in place of root's:
// the home, the login name, the runtime folder and the session bus found in it.
QProcessEnvironment environmentFor(const Account &account, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const QString &key : {QStringLiteral("USER"), QStringLiteral("LOGNAME")}) {
        if (account.name.isEmpty())
            environment.remove(key);
        else
            environment.insert(key, QFile::decodeName(account.name));
    }
    const QString runtime = runtimeFolderOf(environment, account.user);
    if (runtime.isEmpty()) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return environment;
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString bus = runtime + QStringLiteral("/bus");
    const std::optional<struct stat> socket = statusOf(QFile::encodeName(bus), false);
    if (!environment.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")) && socket && S_ISSOCK(socket->st_mode))
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    return environment;
}

std::vector<char *> pointersTo(std::vector<QByteArray> &texts)
{
    std::vector<char *> pointers;
    for (QByteArray &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Prepared prepare(const Account &account, const QString &home, const QString &program, const QStringList &arguments)
{
    Prepared prepared;
    prepared.account = account;
    prepared.program = QFile::encodeName(program);
    prepared.home = QFile::encodeName(home);
    prepared.argumentBytes.push_back(prepared.program);
    for (const QString &argument : arguments)
        prepared.argumentBytes.push_back(QFile::encodeName(argument));
    const QProcessEnvironment environment = environmentFor(account, home);
    prepared.xauthority = QFile::encodeName(environment.value(QStringLiteral("XAUTHORITY")));
    for (const QString &entry : environment.toStringList())
        prepared.environmentBytes.push_back(QFile::encodeName(entry));
    prepared.argv = pointersTo(prepared.argumentBytes);
    prepared.envp = pointersTo(prepared.environmentBytes);
    rlimit files {};
    prepared.lastFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY ? int(files.rlim_cur) - 1 : 65535;
    return prepared;
}

// ---- In the child: async-signal-safe calls only. ----

[[noreturn]] void failAt(Stage stage, int reportFd)
{
    const Report report{stage, errno};
    (void)!::write(reportFd, &report, sizeof report);
    ::_exit(127);
}

// Default handling of every signal, none blocked: the program's own handlers (which write to
// the program's pipes) must not run here, and what was ignored here is not ignored there.
void defaultSignals()
{
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &fallback, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Keeps standard input, output and error and the report's descriptor, moved to kReportFd;
// every other descriptor of root's is closed.
void closeOthers(int &reportFd, int lastFd)
{
    if (reportFd != kReportFd) {
        if (::dup3(reportFd, kReportFd, O_CLOEXEC) < 0)
            failAt(Stage::Execute, reportFd);
        reportFd = kReportFd;
    }
    if (::close_range(kReportFd + 1, ~0U, 0) != 0) {
        for (int fd = kReportFd + 1; fd <= lastFd; ++fd)
            ::close(fd);
    }
}

[[noreturn]] void runAsUser(const Prepared &prepared, int reportFd)
{
    defaultSignals();
    closeOthers(reportFd, prepared.lastFd);
    const Account &account = prepared.account;
    // Groups first and the user last: once the user id is not root's, no other id can change.
    if (::setgroups(account.groups.size(), account.groups.data()) != 0)
        failAt(Stage::Groups, reportFd);
    if (::setgid(account.group) != 0)
        failAt(Stage::Group, reportFd);
    if (::setuid(account.user) != 0)
        failAt(Stage::User, reportFd);
    if (::setuid(0) == 0 || ::geteuid() != account.user || ::getegid() != account.group) {
        errno = 0;
        failAt(Stage::RootKept, reportFd);
    }
    // access() judges with the real ids, now the user's.
    if (!prepared.xauthority.isEmpty() && ::access(prepared.xauthority.constData(), R_OK) != 0)
        failAt(Stage::Display, reportFd);
    // Not root's working folder, which the program could reach things through that the user cannot.
    if (::chdir(prepared.home.constData()) != 0 && ::chdir("/") != 0)
        failAt(Stage::Folder, reportFd);
    ::execve(prepared.program.constData(), prepared.argv.data(), prepared.envp.data());
    failAt(Stage::Execute, reportFd);
}

// ---- Back in the program. ----

QString textOf(const Report &report, const Prepared &prepared)
{
    const QString error = QString::fromLocal8Bit(std::strerror(report.error));
    switch (report.stage) {
    case Stage::Fork:
        return QStringLiteral("no process could be made: %1").arg(error);
    case Stage::Groups:
        return QStringLiteral("the user's groups could not be taken: %1").arg(error);
    case Stage::Group:
        return QStringLiteral("the user's group %1 could not be taken: %2").arg(prepared.account.group).arg(error);
    case Stage::User:
        return QStringLiteral("the user's id could not be taken: %1").arg(error);
    case Stage::RootKept:
        return QStringLiteral("root's rights stayed after the change of user");
    case Stage::Display:
        return QStringLiteral("the display's authority file %1 (XAUTHORITY) cannot be read by the user: %2")
            .arg(QFile::decodeName(prepared.xauthority), error);
    case Stage::Folder:
        return QStringLiteral("no working folder: %1").arg(error);
    case Stage::Execute:
        break;
    }
    return error;
}

// The child's report: none when the program was executed (the pipe closed without a word) or
// nothing was heard within the bound.
std::optional<Report> reportFrom(int fd)
{
    pollfd readable{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&readable, 1, kReportMs);
    while (ready < 0 && errno == EINTR);
    Report report {};
    ssize_t got = 0;
    if (ready == 1) {
        do
            got = ::read(fd, &report, sizeof report);
        while (got < 0 && errno == EINTR);
    }
    return got == ssize_t(sizeof report) ? std::optional(report) : std::nullopt;
}

// Every signal blocked on this thread for as long as it exists, so that none reaches a child's
// copy of the program's handlers before the child has set them back.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t saved_;
};

// Starts the prepared program in a grandchild of a new session, which nobody needs to reap: the
// child between them ends at once and is reaped here. The report of a failure, or none.
std::optional<Report> spawn(const Prepared &prepared)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return Report{Stage::Fork, errno};
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    pid_t child = -1;
    int forkError = 0;
    {
        const SignalsHeld held;
        child = ::fork();
        forkError = errno;
        if (child == 0) {
            ::setsid();
            const pid_t grandchild = ::fork();
            if (grandchild == 0)
                runAsUser(prepared, writing.get());
            if (grandchild < 0)
                failAt(Stage::Fork, writing.get());
            ::_exit(0);
        }
    }
    writing.close();
    if (child < 0)
        return Report{Stage::Fork, forkError};
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return reportFrom(reading.get());
}

} // namespace

bool asHomeOwner()
{
    if (::geteuid() != 0)
        return false;
    const std::optional<struct stat> home = statusOf(QFile::encodeName(SpecialFolders::Home()));
    return !home || home->st_uid != 0;
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (!asHomeOwner())
        return QProcess::startDetached(program, arguments);
    const QString home = SpecialFolders::Home();
    const std::optional<struct stat> folder = statusOf(QFile::encodeName(home));
    if (!folder) {
        const int error = errno;
        qWarning("LumenCrafter 2: %s not started: whose the home folder %s is cannot be told: %s", qPrintable(program),
                 qPrintable(home), std::strerror(error));
        return false;
    }
    if (folder->st_uid == 0)   // root's home since asHomeOwner() looked
        return QProcess::startDetached(program, arguments);
    const Prepared prepared = prepare(accountOf(*folder), home, program, arguments);
    if (const std::optional<Report> report = spawn(prepared)) {
        qWarning("LumenCrafter 2: %s not started as user %u, the owner of %s: %s", qPrintable(program),
                 unsigned(prepared.account.user), qPrintable(home), qPrintable(textOf(*report, prepared)));
        return false;
    }
    return true;
}

} // namespace UserProgram
