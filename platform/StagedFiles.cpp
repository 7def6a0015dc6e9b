#include "platform/StagedFiles.h"

#include "platform/FolderWalk.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StagedFiles {

namespace {

// Whether the entry `name` of the open folder is a plain file staged there (see the header).
bool isStaged(int folderFd, const struct stat &folder, const char *name)
{
    struct stat status {};
    if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return false;
    return ::geteuid() != 0 || (status.st_uid == folder.st_uid && status.st_nlink == 1);
}

} // namespace

QStringList names(const Descriptor &folder, qsizetype limit)
{
    struct stat status {};
    if (!folder.isOpen() || ::fstat(folder.get(), &status) != 0)
        return {};
    QStringList found;
    FolderWalk::forEachEntry(folder.get(), [&](const dirent &entry) {
        if (isStaged(folder.get(), status, entry.d_name))
            found.append(QFile::decodeName(entry.d_name));
    });
    found.sort();
    return found.mid(0, limit);
}

} // namespace StagedFiles
