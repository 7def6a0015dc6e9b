#include "platform/UserSpace.h"

#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace UserSpace {

namespace {

std::optional<uid_t> ownerOf(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

// Says once per run that the folder at `path` is not used. Batches ask for their folder once per
// picture; the user needs to read it once.
void tellOnce(const QString &path, const QString &problem)
{
    static std::mutex mutex;
    static QSet<QString> told;
    const std::lock_guard lock(mutex);
    if (told.contains(path))
        return;
    told.insert(path);
    std::fprintf(stderr, "LumenCrafter 2: the folder %s is not used: %s\n", qPrintable(path), qPrintable(problem));
    std::fflush(stderr);
}

} // namespace

std::optional<uid_t> owner()
{
    if (::geteuid() != 0)
        return std::nullopt;
    return ownerOf(FolderWalk::open(SpecialFolders::Home()).get()).value_or(0);
}

Folder open(const QString &path, FolderWalk::Missing missing)
{
    const std::optional<uid_t> user = owner();
    Folder folder;
    errno = 0;
    folder.fd = FolderWalk::open(path, missing, user);
    if (!folder.fd.isOpen()) {
        // A missing folder is no refusal; a link not followed, or a folder that root may not make
        // there, is.
        folder.refused = user && errno != ENOENT;
        if (folder.refused)
            folder.problem = QStringLiteral("it cannot be reached or made as the home's owner, user %1 (%2)")
                                 .arg(*user)
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return folder;
    }
    const std::optional<uid_t> found = ownerOf(folder.fd.get());
    if (user && found != user) {
        folder.fd.reset();
        folder.refused = true;
        folder.problem = QStringLiteral("it belongs to user %1, not to user %2 whose home this is")
                             .arg(found ? QString::number(*found) : QStringLiteral("unknown"))
                             .arg(*user);
    }
    return folder;
}

bool make(const QString &path) { return UserSpace::open(path, FolderWalk::Missing::Make).fd.isOpen(); }

bool refuses(const QString &path, FolderWalk::Missing missing)
{
    const Folder folder = UserSpace::open(path, missing);
    if (folder.refused)
        tellOnce(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), folder.problem);
    return folder.refused;
}

} // namespace UserSpace
