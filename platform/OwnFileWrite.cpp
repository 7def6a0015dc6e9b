#include "platform/OwnFileWrite.h"

#include "platform/Descriptor.h"
#include "platform/Ownership.h"
#include "platform/UserSpace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFileWrite {

namespace {

constexpr int kMaxLinks = 40;  // the number of links the kernel follows in one path

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

// The folder with every link and "." or ".." in its path resolved, or nothing when it is missing
// or not the user's to write in: as root, a folder of the home's owner reached as UserSpace reaches
// it (a link on the way only into a folder of the user's), judged on the folder held open.
std::optional<QByteArray> realFolder(const QByteArray &folder)
{
    const UserSpace::Folder held = UserSpace::open(QFile::decodeName(folder), FolderWalk::Missing::Fail);
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.constData(), nullptr), &std::free);
    struct stat opened {};
    struct stat named {};
    // The resolved path must name the folder judged: one swapped in meanwhile is not taken.
    if (!held.fd.isOpen() || !resolved || ::fstat(held.fd.get(), &opened) != 0 || ::stat(resolved.get(), &named) != 0
        || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return std::nullopt;
    return QByteArray(resolved.get());
}

// The folder of `file` held open, reached again as realFolder reached it: every later step in it
// goes through this descriptor, never through the path.
Descriptor heldFolder(const QByteArray &file)
{
    return UserSpace::open(QFile::decodeName(folderOf(file)), FolderWalk::Missing::Fail).fd;
}

QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// What the link at `path` holds.
std::optional<QByteArray> linkText(const QByteArray &path)
{
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (length < 0)
        return std::nullopt;
    text.truncate(length);
    return text;
}

// The user whose file this is to be: as root, the home's owner (UserSpace); else this process's.
bool isUsers(uid_t owner) { return owner == UserSpace::owner().value_or(::geteuid()); }

bool folderIsUsers(const QByteArray &folder)
{
    struct stat status {};
    return ::stat(folder.constData(), &status) == 0 && isUsers(status.st_uid);
}

// Where a save goes: the file in its folder's path without links, and whether links led there.
struct Destination {
    QByteArray file;
    bool throughLink = false;
};

// The file a save of `path` may write, following its links; nothing when it may not write there.
std::optional<Destination> destination(const QString &path)
{
    QByteArray current = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::optional<QByteArray> folder = realFolder(folderOf(current));
        if (!folder)
            return std::nullopt;
        const Destination here{join(*folder, nameOf(current)), links > 0};
        struct stat status {};
        if (::lstat(here.file.constData(), &status) != 0) {
            // Nothing there yet: the save makes it, through links only in a folder of the user's.
            if (errno != ENOENT || (here.throughLink && !folderIsUsers(*folder)))
                return std::nullopt;
            return here;
        }
        if (S_ISREG(status.st_mode)) {
            if (here.throughLink && !isUsers(status.st_uid))
                return std::nullopt;
            return here;
        }
        // A link another user made is not followed: it may lead root into any file.
        if (!S_ISLNK(status.st_mode) || !(isUsers(status.st_uid) || status.st_uid == 0))
            return std::nullopt;
        const std::optional<QByteArray> link = linkText(here.file);
        if (!link)
            return std::nullopt;
        current = link->startsWith('/') ? *link : join(*folder, *link);
    }
    return std::nullopt;
}

// Writes `length` bytes of `data` into the file at `offset`.
bool writeAllAt(int fd, const char *data, qsizetype length, qsizetype offset)
{
    qsizetype done = 0;
    while (done < length) {
        const ssize_t written = ::pwrite(fd, data + done, size_t(length - done), off_t(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Reserves room for `length` bytes from the file's start without changing its size. True where
// the file system cannot reserve (ext2, some FUSE and network file systems): the part beyond the
// old length, written first, then shows a full disk in its place.
bool reserve(int fd, qsizetype length)
{
    if (length == 0)
        return true;
    int result = 0;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length));
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == EOPNOTSUPP;
}

// Writes `bytes` into the existing regular file in place, as the header says: room reserved,
// the part beyond the old length written and flushed (cut away again when it did not all arrive),
// then the old length overwritten from the start and flushed, then the file cut to its new length
// and flushed. The file keeps its owner, mode and links; nothing is created.
ReplaceFile::Result writeInPlace(const Destination &to, const QByteArray &bytes)
{
    // Not blocking, so that a pipe put at the name is refused instead of waited on; through the
    // folder held open, so that a folder on the way swapped for a link meanwhile leads nowhere.
    const Descriptor folder = heldFolder(to.file);
    Descriptor fd(folder.isOpen() ? ::openat(folder.get(), nameOf(to.file).constData(),
                                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                                  : -1);
    if (!fd.isOpen())
        return ReplaceFile::Result::NotOpened;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || (to.throughLink && !isUsers(status.st_uid)))
        return ReplaceFile::Result::NotOpened;
    const qsizetype oldLength = qsizetype(status.st_size);
    const qsizetype overwritten = qMin(oldLength, bytes.size());
    const bool grows = bytes.size() > overwritten;
    const bool grown = reserve(fd.get(), bytes.size())
        && (!grows
            || (writeAllAt(fd.get(), bytes.constData() + overwritten, bytes.size() - overwritten, overwritten)
                && ::fsync(fd.get()) == 0));
    if (!grown) {
        ::ftruncate(fd.get(), off_t(oldLength));
        return ReplaceFile::Result::NotWritten;
    }
    const bool written = writeAllAt(fd.get(), bytes.constData(), overwritten, 0) && ::fsync(fd.get()) == 0
        && ::ftruncate(fd.get(), off_t(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
    const bool closed = fd.close();
    return written && closed ? ReplaceFile::Result::Written : ReplaceFile::Result::NotWritten;
}

// Root's save leaves the file at the name itself, when it is root's, to the owner of the folder it
// lies in when that is another user (see the header). Found again through the folder's descriptor
// and given through its own: only a regular file of root's with no other name.
void giveRootsFileToFolderOwner(const QByteArray &file)
{
    const Descriptor folder(::open(folderOf(file).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::optional<Ownership::Owner> owner = folder.isOpen() ? Ownership::ofNewIn(folder.get()) : std::nullopt;
    if (!owner)
        return;
    const Descriptor saved(::openat(folder.get(), nameOf(file).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (saved.isOpen() && ::fstat(saved.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == 0
        && status.st_nlink == 1)
        Ownership::give(saved.get(), *owner);
}

} // namespace

QString target(const QString &path)
{
    const std::optional<Destination> to = destination(path);
    return to ? QFile::decodeName(to->file) : QString();
}

bool writable(const QString &path)
{
    const std::optional<Destination> to = destination(path);
    const auto allows = [](const QByteArray &at, int access) {
        return ::faccessat(AT_FDCWD, at.constData(), access, AT_EACCESS) == 0;
    };
    return to && (allows(folderOf(to->file), W_OK | X_OK) || allows(to->file, W_OK));
}

ReplaceFile::Result write(const QString &path, const QByteArray &bytes)
{
    const std::optional<Destination> to = destination(path);
    if (!to)
        return ReplaceFile::Result::NotOpened;
    ReplaceFile::Result written = ReplaceFile::write(QFile::decodeName(to->file), bytes);
    if (written == ReplaceFile::Result::NotOpened)
        written = writeInPlace(*to, bytes);
    if (written == ReplaceFile::Result::Written && !to->throughLink)
        giveRootsFileToFolderOwner(to->file);
    return written;
}

bool remove(const QString &path, const QByteArray &emptied)
{
    const std::optional<Destination> to = destination(path);
    if (!to)
        return false;
    const Descriptor folder = heldFolder(to->file);
    const QByteArray name = nameOf(to->file);
    struct stat status {};
    if (!folder.isOpen() || ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return folder.isOpen() && errno == ENOENT;
    if (!S_ISREG(status.st_mode))
        return false;
    if (isUsers(status.st_uid) && ::unlinkat(folder.get(), name.constData(), 0) == 0)
        return true;
    return write(path, emptied) == ReplaceFile::Result::Written;
}

} // namespace OwnFileWrite
