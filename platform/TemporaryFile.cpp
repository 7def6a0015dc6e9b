#include "platform/TemporaryFile.h"

#include "platform/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplaceFile {

namespace {

constexpr int kNameAttempts = 64;
constexpr std::string_view kPrefix = ".lumencrafter-";
constexpr std::string_view kSuffix = ".tmp";

QByteArray temporaryName()
{
    return QByteArray(kPrefix.data(), kPrefix.size()) + QByteArray::number(QRandomGenerator::global()->generate64(), 36)
        + QByteArray(kSuffix.data(), kSuffix.size());
}

// The last part of a path, and the folder it names it in.
QByteArray leafOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }
QByteArray folderOf(const QByteArray &path) { return path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1)); }

QByteArray pathIn(const QByteArray &folder, const QByteArray &leaf) { return folder.endsWith('/') ? folder + leaf : folder + '/' + leaf; }

// A name temporaryName() makes: the prefix, a 64-bit number in base 36 (1 to 13 digits), the suffix.
bool isTemporaryName(std::string_view name)
{
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return digits.size() <= 13 && std::all_of(digits.begin(), digits.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
           });
}

// Takes the exclusive lock that marks a temporary file as alive. False only when a sweep holds the
// file, about to remove it; where the file system has no locks the file goes unlocked, and no
// sweep can take it either.
bool lockAlive(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// Whether a file opened for the sweep is held by no live program: its maker's exclusive flock is
// refused while the maker lives, and so is any other flock. A POSIX record lock, which flock does
// not see, shows through an open file description lock asked for writing (asked, not taken), before
// the flock: on NFS the flock is itself a record lock, which the question would find.
bool isDead(int fd)
{
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &record) == 0 && record.l_type == F_UNLCK && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Removes `name` when it is a plain file of this user that no live program holds. It is opened for
// writing because an exclusive lock on NFS needs that, and never follows a link or waits (a lease,
// a device). A file whose lock cannot be asked (one this user may not open, a file system without
// locks) is left alone, and so is another user's file in a shared folder.
void removeIfDead(int folderFd, const char *name)
{
    struct stat named {};
    const auto ours = [&named] { return S_ISREG(named.st_mode) && named.st_uid == ::geteuid(); };
    if (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !ours())
        return;
    const int fd = ::openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    // The name must still be the file that was locked.
    if (isDead(fd) && ::fstat(fd, &opened) == 0 && ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && ours() && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlinkat(folderFd, name, 0);
    ::close(fd);
}

// The names the temporary files of this process have now, each in its folder's descriptor, so that
// a program that ends at once can remove them: the one record of the process, as the files belong
// to whatever thread writes them.
struct Names {
    std::mutex mutex;
    std::set<std::pair<int, QByteArray>> names; // folder, name
    bool ending = false;
};

Names &names()
{
    static Names all;
    return all;
}

} // namespace

void removeNamedTemporaries()
{
    Names &all = names();
    const std::lock_guard lock(all.mutex);
    all.ending = true;
    for (const auto &[folder, name] : all.names)
        ::unlinkat(folder, name.constData(), 0);
    all.names.clear();
}

void removeDeadTemporaries(const QString &folder)
{
    const Descriptor held = FolderWalk::open(folder);
    if (!held.isOpen())
        return;
    FolderWalk::forEachEntry(held.get(), [&held](const dirent &entry) {
        if ((entry.d_type == DT_REG || entry.d_type == DT_UNKNOWN) && isTemporaryName(entry.d_name))
            removeIfDead(held.get(), entry.d_name);
    });
}

TemporaryFile::TemporaryFile(const QString &folder, Kind kind)
    : folder_(QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())))
    , folderFd_(FolderWalk::open(QFile::decodeName(folder_)))
{
    if (!folderFd_.isOpen())
        return;
    if (kind == Kind::Unnamed)
        makeUnnamed();
    if (fd_ < 0)
        makeNamed();
}

void TemporaryFile::makeUnnamed()
{
    // An unnamed file gets its name through /proc; without /proc (some containers and chroots)
    // it could never be committed, so a named one is made instead.
    if (::access("/proc/self/fd", X_OK) != 0)
        return;
    fd_ = ::openat(folderFd_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX | LOCK_NB); // held for the time it has a name
}

void TemporaryFile::makeNamed()
{
    Names &all = names();
    const std::lock_guard lock(all.mutex);
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0 && !all.ending; ++attempt) {
        const QByteArray name = temporaryName();
        const int fd = ::openat(folderFd_.get(), name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return;
        // Another program's sweep may have come between the file's creation and its lock: the file
        // is then held by that sweep or already gone, and the sweep removes it; another name is tried.
        struct stat status {};
        if (lockAlive(fd) && ::fstat(fd, &status) == 0 && status.st_nlink > 0) {
            fd_ = fd;
            name_ = pathIn(folder_, name);
            all.names.emplace(folderFd_.get(), leafOf(name_));
        } else {
            ::close(fd);
        }
    }
}

bool TemporaryFile::link()
{
    if (hasName())
        return true;
    if (!isOpen())
        return false;
    // Linking the descriptor itself (AT_EMPTY_PATH) needs a capability users lack; its /proc link
    // followed does not.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    Names &all = names();
    const std::lock_guard lock(all.mutex);
    for (int attempt = 0; attempt < kNameAttempts && !all.ending; ++attempt) {
        const QByteArray name = temporaryName();
        if (::linkat(AT_FDCWD, self.constData(), folderFd_.get(), name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = pathIn(folder_, name);
            all.names.emplace(folderFd_.get(), leafOf(name_));
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryFile::moveTo(const QByteArray &target)
{
    if (folderOf(target) != folder_ || !link()
        || ::renameat(folderFd_.get(), leafOf(name_).constData(), folderFd_.get(), leafOf(target).constData()) != 0) {
        remove();
        return false;
    }
    forgetName(); // the name is the target's now
    ::close(fd_);  // the lock ends once the temporary name is gone
    fd_ = -1;
    return true;
}

void TemporaryFile::remove()
{
    if (hasName()) // still locked: no sweep takes it for a dead one meanwhile
        ::unlinkat(folderFd_.get(), leafOf(name_).constData(), 0);
    forgetName();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void TemporaryFile::forgetName()
{
    if (!hasName())
        return;
    Names &all = names();
    const std::lock_guard lock(all.mutex);
    all.names.erase({folderFd_.get(), leafOf(name_)});
    name_.clear();
}

} // namespace ReplaceFile
