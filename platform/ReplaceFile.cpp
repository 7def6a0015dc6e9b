#include "platform/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplaceFile {

namespace {

constexpr int kNameAttempts = 64;

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The permission bits of a plain file being replaced (a link at the name is not followed).
void keepModeOf(int fd, const QByteArray &target)
{
    struct stat status {};
    if (::lstat(target.constData(), &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, status.st_mode & 07777);
}

} // namespace

Staged::Staged(const QString &folder)
    : folder_(QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())))
{
    for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
        path_ = folder_ + "/.lumencrafter-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        path_.clear(); // only a file this object made is ever deleted
}

Staged::~Staged() { remove(); }

void Staged::remove()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!path_.isEmpty())
        ::unlink(path_.constData());
    path_.clear();
}

bool Staged::append(const char *data, qint64 length)
{
    while (good() && length > 0) {
        const ssize_t written = ::write(fd_, data, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            good_ = false;
        else {
            data += written;
            length -= written;
            size_ += written;
        }
    }
    return good();
}

bool Staged::finish()
{
    struct stat status {};
    good_ = good() && ::fsync(fd_) == 0 && ::fstat(fd_, &status) == 0 && status.st_size == size_;
    finished_ = good_;
    return good_;
}

QByteArray Staged::contents() const
{
    if (fd_ < 0)
        return {};
    QByteArray bytes(size_, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size_) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, size_t(size_ - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        done += got;
    }
    return bytes;
}

Result Staged::commit(const QString &path)
{
    if (!finished_ || !good()) {
        remove();
        return Result::NotWritten;
    }
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(info.absolutePath()));
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (folder != folder_) {
        const QByteArray bytes = contents();
        remove();
        return bytes.size() == size_ ? write(path, bytes) : Result::NotWritten;
    }
    keepModeOf(fd_, target);
    const int fd = fd_;
    fd_ = -1;
    const bool closed = ::close(fd) == 0;
    if (!closed || ::rename(path_.constData(), target.constData()) != 0) {
        remove();
        return Result::NotWritten;
    }
    path_.clear(); // handed over
    syncFolder(folder);
    return Result::Written;
}

Result write(const QString &path, const QByteArray &bytes)
{
    Staged file(QFileInfo(path).absolutePath());
    if (!file.good())
        return Result::NotOpened;
    file.append(bytes.constData(), bytes.size());
    file.finish();
    return file.commit(path);
}

} // namespace ReplaceFile
