#include "app/Endpoint.h"

#include "platform/PrivateFolder.h"
#include "platform/UserSpace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/un.h>
#include <unistd.h>

namespace {

// The longest socket address Qt takes, one byte below the system's (sun_path less its zero byte).
constexpr qsizetype MaxSocketAddress = sizeof(sockaddr_un::sun_path) - 2;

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

// The socket `name` in `folder`, or why not.
QString refusal(const PrivateFolder &folder, const QString &name)
{
    if (!folder.isOpen())
        return folder.problem();
    if (QFile::encodeName(folder.reach(name)).size() > MaxSocketAddress)
        return QStringLiteral("is too long a path for a socket");
    return {};
}

// The preferences folder's own folder for the socket, made when missing; or, as root with a user's
// home, why that preferences folder is not used.
struct OwnFolder {
    PrivateFolder folder;
    QString refusal;
};

// As root the preferences folder is the one UserSpace lets root use (the home owner's, reached
// through no link into anyone else's, made as that user when missing), and the own folder is made
// in it held open from that check on: root makes nothing in a folder the user merely names.
OwnFolder ownFolder(const QString &preferencesFolder)
{
    const QString path = Endpoint::privateFolder(preferencesFolder);
    if (!UserSpace::owner())
        return {PrivateFolder::make(path), {}};
    const UserSpace::Folder preferences = UserSpace::open(preferencesFolder, FolderWalk::Missing::Make);
    if (preferences.refused)
        return {{},
                QStringLiteral("the folder %1 is not used for the running program's socket: %2")
                    .arg(QDir::cleanPath(QFileInfo(preferencesFolder).absoluteFilePath()), preferences.problem)};
    if (!preferences.fd.isOpen())
        return {PrivateFolder::open(path), {}}; // says why it is not there
    return {PrivateFolder::make(preferences.fd.get(), path), {}};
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
    return QDir(canonicalFolder(preferencesFolder)).filePath(QStringLiteral("lumencrafter2-run-%1").arg(geteuid()));
}

Endpoint Endpoint::locate(const QString &preferencesFolder, const Machine &machine)
{
    const QByteArray key = QFile::encodeName(canonicalFolder(preferencesFolder));
    const PrivateFolder runtime = PrivateFolder::open(runtimeFolder());
    const QString inRuntime = socketName(key);
    const QString runtimeProblem = refusal(runtime, inRuntime);
    if (runtimeProblem.isEmpty())
        return {QDir(runtime.path()).filePath(inRuntime), {}};

    // Made only when the runtime folder cannot serve.
    const OwnFolder own = ownFolder(preferencesFolder);
    if (!own.refusal.isEmpty())
        return {{}, own.refusal, true};
    const QString inOwn = socketName(key + '\n' + machine.host.toUtf8() + '\n' + machine.boot.toUtf8());
    const QString ownProblem = refusal(own.folder, inOwn);
    if (ownProblem.isEmpty())
        return {QDir(own.folder.path()).filePath(inOwn), {}};
    return {{}, runtime.path() + QLatin1Char(' ') + runtimeProblem + QStringLiteral("; ") + own.folder.path()
                    + QLatin1Char(' ') + ownProblem};
}
