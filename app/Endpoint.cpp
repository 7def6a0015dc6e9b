#include "app/Endpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The longest socket path the system takes, without its terminating zero byte.
constexpr qsizetype MaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// `folder` with every link resolved; for a folder not made yet, its nearest existing ancestor's
// real path followed by the rest as spelled.
QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString absolute = info.absoluteFilePath();
    const QFileInfo missing(absolute);
    if (missing.path() == absolute)
        return absolute; // the root itself
    return QDir::cleanPath(canonicalFolder(missing.path()) + QLatin1Char('/') + missing.fileName());
}

QString socketName(const QByteArray &key)
{
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumencrafter2-%1").arg(QString::fromLatin1(hash));
}

// The user's runtime folder, made by the system at the user's first login on this machine.
QString runtimeFolder() { return QDir(Endpoint::runtimeRoot()).filePath(QString::number(geteuid())); }

// Makes the preferences folder's own folder with mode 0700 when it is missing; an existing one is
// checked as found.
void makePrivateFolder(const QString &folder)
{
    QDir().mkpath(QFileInfo(folder).path());
    mkdir(QFile::encodeName(folder).constData(), 0700);
}

// A socket at `path` in `folder`, or why not.
QString refusal(const QString &folder, const QString &path)
{
    const QString problem = Endpoint::unsafe(folder);
    if (!problem.isEmpty())
        return problem;
    if (QFile::encodeName(path).size() > MaxSocketPath)
        return QStringLiteral("is too long a path for a socket");
    return {};
}

} // namespace

Endpoint::Machine Endpoint::Machine::current()
{
    QFile bootId(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QByteArray boot = bootId.open(QIODevice::ReadOnly) ? bootId.readAll().trimmed() : QByteArray();
    return {QSysInfo::machineHostName(), QString::fromLatin1(boot)};
}

QString Endpoint::runtimeRoot()
{
    const QString root = qEnvironmentVariable("LUMENCRAFTER2_RUNTIME_ROOT");
    return root.isEmpty() ? QStringLiteral("/run/user") : root;
}

QString Endpoint::privateFolder(const QString &preferencesFolder)
{
    return QDir(canonicalFolder(preferencesFolder)).filePath(QStringLiteral("lumencrafter2-run"));
}

QString Endpoint::unsafe(const QString &folder)
{
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("is not an absolute path");
    struct stat info {};
    if (lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("does not exist");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a folder");
    if (info.st_uid != geteuid())
        return QStringLiteral("belongs to user %1").arg(info.st_uid);
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("has mode %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

Endpoint Endpoint::locate(const QString &preferencesFolder, const Machine &machine)
{
    const QByteArray key = QFile::encodeName(canonicalFolder(preferencesFolder));
    const QString runtime = runtimeFolder();
    const QString inRuntime = QDir(runtime).filePath(socketName(key));
    const QString runtimeProblem = refusal(runtime, inRuntime);
    if (runtimeProblem.isEmpty())
        return {inRuntime, {}};

    // Made only when the runtime folder cannot serve.
    const QString own = privateFolder(preferencesFolder);
    makePrivateFolder(own);
    const QByteArray machineKey = key + '\n' + machine.host.toUtf8() + '\n' + machine.boot.toUtf8();
    const QString inOwn = QDir(own).filePath(socketName(machineKey));
    const QString ownProblem = refusal(own, inOwn);
    if (ownProblem.isEmpty())
        return {inOwn, {}};
    return {{}, runtime + QLatin1Char(' ') + runtimeProblem + QStringLiteral("; ") + own + QLatin1Char(' ') + ownProblem};
}
