#include "app/HandOverLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// True while `path` still names the file open at `fd`: a holder removes the file before it lets
// go, and a lock taken on a removed file keeps nobody out.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

QByteArray record(const Endpoint::Machine &machine)
{
    return QByteArray::number(qint64(getpid())) + '\n' + machine.host.toUtf8() + '\n' + machine.boot.toUtf8() + '\n';
}

} // namespace

HandOverLock::HandOverLock(HandOverLock &&other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), error_(std::move(other.error_))
{
}

HandOverLock &HandOverLock::operator=(HandOverLock &&other) noexcept
{
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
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
    const QByteArray name = QFile::encodeName(path_);
    for (;;) {
        const int fd = open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
        if (!stillNamed(fd, name)) {
            close(fd); // the holder removed it as it ended: take the new file
            continue;
        }
        // The record tells whoever looks at the file who holds it; the lock holds without it.
        const QByteArray text = record(machine);
        if (ftruncate(fd, 0) == 0)
            (void)!pwrite(fd, text.constData(), size_t(text.size()), 0);
        fd_ = fd;
        return Attempt::Taken;
    }
}

void HandOverLock::release()
{
    if (!taken())
        return;
    unlink(QFile::encodeName(path_).constData()); // while held: the next start makes a new file
    close(std::exchange(fd_, -1));
}
