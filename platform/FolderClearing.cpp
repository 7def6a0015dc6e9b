#include "platform/FolderClearing.h"

#include "platform/FolderWalk.h"
#include "platform/UserSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FolderClearing {

namespace {

// The folder `name` in the open folder `parentFd`, opened when it is a folder and no link, and,
// as root, only when it is the home's owner's (UserSpace): a folder the user names, or that
// someone renamed into its name, holds nothing of ours when it is anyone else's.
Descriptor openOwnFolder(int parentFd, const QByteArray &name)
{
    Descriptor folder(::openat(parentFd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder.isOpen() || ::fstat(folder.get(), &status) != 0)
        return {};
    const std::optional<uid_t> user = UserSpace::owner();
    if (user && status.st_uid != *user)
        return {};
    return folder;
}

} // namespace

void clearDirectFiles(const QString &folder)
{
    const QFileInfo clean(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QByteArray name = QFile::encodeName(clean.fileName());
    if (name.isEmpty())
        return; // "/" is no folder of ours
    const Descriptor parent = FolderWalk::open(clean.absolutePath());
    const Descriptor own = parent.isOpen() ? openOwnFolder(parent.get(), name) : Descriptor();
    if (!own.isOpen())
        return; // a linked folder is someone else's: nothing in it is ours to delete
    std::vector<QString> names;
    FolderWalk::forEachEntry(own.get(), [&names](const dirent &entry) {
        if (entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN)
            names.push_back(QFile::decodeName(entry.d_name));
    });
    std::sort(names.begin(), names.end(), std::greater<>());
    for (const QString &entry : names) {
        // Each name is judged and removed in the folder held open: only a plain file goes.
        const QByteArray encoded = QFile::encodeName(entry);
        struct stat status {};
        if (::fstatat(own.get(), encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(own.get(), encoded.constData(), 0);
    }
}

} // namespace FolderClearing
