#include "platform/PrivateFolder.h"

#include "platform/FolderMaking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder, opened only to be named and looked at; a link at its name is refused.
constexpr int kOpenFolder = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString whyNotOpened(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("does not exist");
    case ENOTDIR:
    case ELOOP:
        return QStringLiteral("is not a folder");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

PrivateFolder::PrivateFolder(QString path, Descriptor fd, QString problem)
    : path_(std::move(path)), fd_(std::move(fd)), problem_(std::move(problem))
{
}

PrivateFolder PrivateFolder::checked(const QString &path, int fd)
{
    if (fd < 0)
        return {path, {}, whyNotOpened(errno)};
    Descriptor folder(fd);
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {path, {}, QStringLiteral("is not a folder")};
    if (info.st_uid != ::geteuid())
        return {path, {}, QStringLiteral("belongs to user %1").arg(info.st_uid)};
    // The permission bits decide: a setgid bit, which Linux passes on to a folder made in a setgid
    // folder (a group-shared home), only names the group of what is made inside.
    if ((info.st_mode & 0777) != 0700)
        return {path, {}, QStringLiteral("has mode %1, not 0700").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'))};
    return {path, std::move(folder), {}};
}

PrivateFolder PrivateFolder::open(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        return {path, {}, QStringLiteral("is not an absolute path")};
    return checked(path, ::open(QFile::encodeName(path).constData(), kOpenFolder));
}

PrivateFolder PrivateFolder::make(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(clean) || clean == QLatin1String("/"))
        return open(clean);
    const Descriptor parent = FolderMaking::openPath(QFileInfo(clean).path());
    if (!parent.isOpen())
        return open(clean);
    return make(parent.get(), clean);
}

PrivateFolder PrivateFolder::make(int parentFd, const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(QFileInfo(clean).fileName());
    // An existing one is checked as it is; one that could not be made says why.
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return {clean, {}, whyNotOpened(errno)};
    return checked(clean, ::openat(parentFd, name.constData(), kOpenFolder));
}

QString PrivateFolder::reach(const QString &name) const
{
    if (isOpen() && ::access("/proc/self/fd", X_OK) == 0)
        return QStringLiteral("/proc/self/fd/%1/%2").arg(fd_.get()).arg(name);
    return QDir(path_).filePath(name);
}
