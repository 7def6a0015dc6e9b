#include "app/HandOverLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// True while `name` in `folder` still names the file open at `fd`: a holder removes the file before
// it lets go, and a lock taken on a removed file keeps nobody out.
bool stillNamed(int fd, const PrivateFolder &folder, const QByteArray &name)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && fstatat(folder.fd(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

QByteArray record(const Endpoint::Machine &machine)
{
    return QByteArray::number(qint64(getpid())) + '\n' + machine.host.toUtf8() + '\n' + machine.boot.toUtf8() + '\n';
}

} // namespace

HandOverLock::HandOverLock(HandOverLock &&other) noexcept
    : path_(std::move(other.path_)), folder_(std::move(other.folder_)), fd_(std::exchange(other.fd_, -1)),
      error_(std::move(other.error_))
{
}

HandOverLock &HandOverLock::operator=(HandOverLock &&other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        folder_ = std::move(other.folder_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

HandOverLock::~HandOverLock() { release(); }

HandOverLock::Attempt HandOverLock::tryTake(const Endpoint::Machine &machine)
{
    if (taken())
        return Attempt::Taken;
    // Made and removed only through its folder, checked and held open: root may work in a user's
    // home, where a name on the way could be swapped for a link.
    const QFileInfo file(path_);
    PrivateFolder folder = PrivateFolder::open(file.path());
    if (!folder.isOpen()) {
        error_ = file.path() + QLatin1Char(' ') + folder.problem();
        return Attempt::Failed;
    }
    const QByteArray name = QFile::encodeName(file.fileName());
    for (;;) {
        const int fd = openat(folder.fd(), name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = QString::fromLocal8Bit(strerror(errno));
            return Attempt::Failed;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return Attempt::Held;
            error_ = QString::fromLocal8Bit(strerror(error));
            return Attempt::Failed;
        }
        if (!stillNamed(fd, folder, name)) {
            close(fd); // the holder removed it as it ended: take the new file
            continue;
        }
        // The record tells whoever looks at the file who holds it; the lock holds without it.
        const QByteArray text = record(machine);
        if (ftruncate(fd, 0) == 0)
            (void)!pwrite(fd, text.constData(), size_t(text.size()), 0);
        fd_ = fd;
        folder_ = std::move(folder);
        return Attempt::Taken;
    }
}

QByteArray HandOverLock::name() const { return QFile::encodeName(QFileInfo(path_).fileName()); }

void HandOverLock::release()
{
    if (!taken())
        return;
    // While held: the next start makes a new file.
    unlinkat(folder_.fd(), name().constData(), 0);
    close(std::exchange(fd_, -1));
    folder_ = PrivateFolder();
}
