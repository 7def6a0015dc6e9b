#include "platform/FolderMaking.h"

#include "platform/Ownership.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace FolderMaking {

namespace {

constexpr int kOpenFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;

// The folder `name` in the open folder `parent`, made when it is missing.
Descriptor step(const Descriptor &parent, const QByteArray &name)
{
    Descriptor existing(::openat(parent.get(), name.constData(), kOpenFolder));
    if (existing.isOpen() || errno != ENOENT)
        return existing;
    const bool made = ::mkdirat(parent.get(), name.constData(), 0777) == 0;
    if (!made && errno != EEXIST)
        return {};
    Descriptor folder(::openat(parent.get(), name.constData(), kOpenFolder | O_NOFOLLOW));
    if (made && folder.isOpen()) {
        if (const std::optional<Ownership::Owner> owner = Ownership::ofNewIn(parent.get()))
            Ownership::give(folder.get(), *owner);
    }
    return folder;
}

} // namespace

Descriptor openPath(const QString &path)
{
    // "." and ".." are steps like any other: the system takes them where the path has led so far.
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    Descriptor folder(::open("/", kOpenFolder));
    for (const QByteArray &name : QFile::encodeName(absolute).split('/')) {
        if (!name.isEmpty() && folder.isOpen())
            folder = step(folder, name);
    }
    return folder;
}

bool makePath(const QString &path) { return openPath(path).isOpen(); }

} // namespace FolderMaking
