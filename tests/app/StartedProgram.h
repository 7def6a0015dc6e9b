#pragma once
// The program as the tests start it: signals sent to a started program only, and a copy of the
// program that another user can run.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace StartedProgram {

// Sends `signal` to the program `process` runs. A process that did not start (or has ended) has
// the id 0, and kill() with 0 or a negative id reaches the test's own process group or every
// process: no signal is sent then, and the caller's check fails instead.
inline bool signal(const QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}

// Whether `user` may do `access` (R_OK, X_OK...) on each path, asked of the system in a child
// process that runs as that user (the test runs as root).
inline bool userMay(uid_t user, const QStringList &paths, int access)
{
    QList<QByteArray> names;
    for (const QString &path : paths)
        names.append(QFile::encodeName(path));
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(2);
        for (const QByteArray &name : names)
            if (::access(name.constData(), access) != 0)
                ::_exit(1);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of the program at `program`, with the renderer that lies beside it, in `folder`, for
// `user` to run: the build may lie where that user cannot enter (a checkout in root's 0700 home).
// Empty, with `why` set, when the copy cannot be made there or the user cannot run it.
inline QString copyFor(uid_t user, const QString &program, const QString &folder, QString &why)
{
    const QString renderer = QStringLiteral("lumencrafter2-renderer");
    const QString source = QFileInfo(program).absolutePath();
    QDir().mkpath(folder);
    for (const QString &name : {QFileInfo(program).fileName(), renderer}) {
        const QString from = QFileInfo(QDir(source).filePath(name)).canonicalFilePath();
        const QString to = QDir(folder).filePath(name);
        // A second name for the same file where it can have one (no bytes copied), else a copy.
        if (from.isEmpty() || (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0
                               && !QFile::copy(from, to))) {
            why = QStringLiteral("could not put %1 in %2").arg(name, folder);
            return {};
        }
    }
    const QString copy = QDir(folder).filePath(QFileInfo(program).fileName());
    if (!userMay(user, {copy, QDir(folder).filePath(renderer)}, X_OK)) {
        why = QStringLiteral("user %1 cannot run the program at %2 (a folder on its path is closed to that user)").arg(user).arg(copy);
        return {};
    }
    return copy;
}

} // namespace StartedProgram
