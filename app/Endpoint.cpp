#include "app/Endpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The longest socket path the system takes, without its terminating zero byte.
constexpr qsizetype MaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// The socket's name: every start that shares the preferences folder finds the same one.
QString socketName(const QString &preferencesFolder)
{
    const QByteArray key = QDir::cleanPath(QFileInfo(preferencesFolder).absoluteFilePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumencrafter2-%1").arg(QString::fromLatin1(hash));
}

// The runtime folder as the session set it; Qt's own lookup would put a folder in /tmp in its place.
QString runtimeFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

// The program's own folder in the user's cache folder, made with mode 0700 when missing.
QString ownCacheFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = QDir(cache).filePath(QStringLiteral("lumencrafter2"));
    if (QDir::isAbsolutePath(folder)) {
        QDir().mkpath(cache);
        mkdir(QFile::encodeName(folder).constData(), 0700); // an existing one is checked below
    }
    return folder;
}

} // namespace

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

Endpoint Endpoint::locate(const QString &preferencesFolder)
{
    const QString name = socketName(preferencesFolder);
    QStringList refused;
    // The cache folder is made only when the runtime folder cannot serve.
    for (const auto folder : {runtimeFolder, ownCacheFolder}) {
        const QString place = folder();
        if (place.isEmpty())
            continue;
        QString problem = unsafe(place);
        const QString path = QDir(place).filePath(name);
        if (problem.isEmpty() && QFile::encodeName(path).size() > MaxSocketPath)
            problem = QStringLiteral("is too long a path for a socket");
        if (problem.isEmpty())
            return {path, {}};
        refused.append(place + QLatin1Char(' ') + problem);
    }
    if (refused.isEmpty())
        refused.append(QStringLiteral("neither XDG_RUNTIME_DIR nor a cache folder is known"));
    return {{}, refused.join(QStringLiteral("; "))};
}
