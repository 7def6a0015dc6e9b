#include "platform/FolderWalk.h"

#include "platform/Ownership.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace FolderWalk {

namespace {

constexpr int kMaxLinks = 40; // the number of links the system follows in one path

// The name in the open folder, not followed when it is a link: a folder is opened as a folder
// first, so that an automounted one (a home on autofs) is mounted as it would be on a path; a link
// (or anything else) is then opened as itself.
Descriptor openName(int folderFd, const char *name)
{
    Descriptor folder(::openat(folderFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.isOpen() || errno != ENOTDIR)
        return folder;
    return Descriptor(::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<struct stat> statusOf(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return status;
}

// What the link open at `linkFd` (O_PATH, not followed) holds.
std::optional<QByteArray> linkText(int linkFd)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(linkFd, "", text.data(), size_t(text.size()));
    if (length < 0 || length == text.size())
        return std::nullopt;
    text.truncate(length);
    return text;
}

// Whether root may follow a link of `link`'s owner, in `folder`, to `target` (see the header).
bool mayFollow(const struct stat &folder, const struct stat &link, const struct stat &target)
{
    if (::geteuid() != 0 || (folder.st_uid == 0 && link.st_uid == 0))
        return true;
    const uid_t user = folder.st_uid != 0 ? folder.st_uid : link.st_uid;
    return (link.st_uid == user || link.st_uid == 0) && target.st_uid == user;
}

class Walk {
public:
    Walk(Missing missing, std::optional<uid_t> maker) : missing_(missing), maker_(maker) {}

    // Walks `path` from the folder `start`, or from "/" when the path is absolute.
    Descriptor from(const Descriptor &start, const QByteArray &path)
    {
        Descriptor folder(::openat(path.startsWith('/') ? AT_FDCWD : start.get(), path.startsWith('/') ? "/" : ".",
                                   O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (const QByteArray &name : path.split('/')) {
            if (!name.isEmpty() && folder.isOpen())
                folder = step(folder, name);
        }
        return folder;
    }

private:
    // The folder `name` in the open folder `parent`, made when it is missing and making is asked.
    Descriptor step(const Descriptor &parent, const QByteArray &name)
    {
        Descriptor entry = openName(parent.get(), name.constData());
        std::optional<uid_t> madeBy; // the owner of the folder made here
        if (!entry.isOpen() && errno == ENOENT && missing_ == Missing::Make) {
            if (!mayMakeIn(parent))
                return {};
            madeBy = Ownership::makeFolder(parent.get(), name.constData());
            entry = openName(parent.get(), name.constData());
        }
        const std::optional<struct stat> status = statusOf(entry.get());
        if (!status)
            return {};
        if (S_ISDIR(status->st_mode)) {
            // A folder of another owner than the one made was renamed into its name meanwhile.
            if (madeBy && status->st_uid != *madeBy)
                return {};
            return entry;
        }
        if (S_ISLNK(status->st_mode))
            return follow(parent, entry, *status);
        errno = ENOTDIR;
        return {};
    }

    // Whether a folder may be made in the open folder `parent`: anywhere, or only in the maker's.
    bool mayMakeIn(const Descriptor &parent) const
    {
        const std::optional<struct stat> status = statusOf(parent.get());
        if (maker_ && (!status || status->st_uid != *maker_)) {
            errno = EACCES;
            return false;
        }
        return true;
    }

    // The folder the link open at `link` leads to, from the folder `parent` that holds it.
    Descriptor follow(const Descriptor &parent, const Descriptor &link, const struct stat &linkStatus)
    {
        if (linksLeft_-- == 0) {
            errno = ELOOP;
            return {};
        }
        const std::optional<QByteArray> text = linkText(link.get());
        if (!text)
            return {};
        // Nothing is made behind a link: what it leads to is there, or the walk ends.
        const Missing missing = std::exchange(missing_, Missing::Fail);
        Descriptor target = from(parent, *text);
        missing_ = missing;
        const std::optional<struct stat> folderStatus = statusOf(parent.get());
        const std::optional<struct stat> targetStatus = statusOf(target.get());
        if (!folderStatus || !targetStatus)
            return {};
        if (!mayFollow(*folderStatus, linkStatus, *targetStatus)) {
            errno = EACCES;
            return {};
        }
        return target;
    }

    Missing missing_;
    std::optional<uid_t> maker_;
    int linksLeft_ = kMaxLinks;
};

} // namespace

Descriptor open(const QString &path, Missing missing, std::optional<uid_t> maker)
{
    // "." and ".." are steps like any other: the system takes them where the path has led so far.
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    return Walk(missing, maker).from(Descriptor(), QFile::encodeName(absolute));
}

bool forEachEntry(int folderFd, const std::function<void(const dirent &)> &each)
{
    // A folder opened O_PATH cannot be read: it is opened again for reading, through itself.
    Descriptor readable(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.isOpen())
        return false;
    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::fdopendir(readable.get()), ::closedir);
    if (!folder)
        return false;
    readable.release(); // the listing owns it now
    while (const dirent *entry = ::readdir(folder.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            each(*entry);
    }
    return true;
}

} // namespace FolderWalk
