#include "platform/ReplaceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ReplaceFile {

namespace {

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The permission bits of a plain file being replaced (a link at the name is not followed); the
// setuid, setgid and sticky bits belong to that file, not to a new picture.
void keepModeOf(int fd, const QByteArray &target)
{
    struct stat status {};
    if (::lstat(target.constData(), &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(fd, status.st_mode & 0777);
}

// write() into a folder already swept.
Result writeSwept(const QString &path, const QByteArray &bytes)
{
    Staged file(QFileInfo(path).absolutePath());
    if (!file.good())
        return Result::NotOpened;
    file.append(bytes.constData(), bytes.size());
    file.finish();
    return file.commit(path);
}

} // namespace

Staged::Staged(const QString &folder, TemporaryFile::Kind kind)
    : file_(folder, kind)
{
}

void Staged::setMode(mode_t mode)
{
    mode_ = mode & 0777;
    if (file_.isOpen())
        ::fchmod(file_.fd(), *mode_);
}

bool Staged::append(const char *data, qint64 length)
{
    while (good() && length > 0) {
        const ssize_t written = ::write(file_.fd(), data, size_t(length));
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
    good_ = good() && ::fsync(file_.fd()) == 0 && ::fstat(file_.fd(), &status) == 0 && status.st_size == size_;
    finished_ = good_;
    return good_;
}

QByteArray Staged::contents() const
{
    if (!file_.isOpen())
        return {};
    QByteArray bytes(size_, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size_) {
        const ssize_t got = ::pread(file_.fd(), bytes.data() + done, size_t(size_ - done), off_t(done));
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
        file_.remove();
        return Result::NotWritten;
    }
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(info.absolutePath()));
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    if (folder != file_.folder()) {
        const QByteArray bytes = contents();
        file_.remove();
        return bytes.size() == size_ ? writeSwept(path, bytes) : Result::NotWritten;
    }
    if (!mode_)
        keepModeOf(file_.fd(), target);
    if (!file_.moveTo(target))
        return Result::NotWritten;
    syncFolder(folder);
    return Result::Written;
}

Result write(const QString &path, const QByteArray &bytes)
{
    removeDeadTemporaries(QFileInfo(path).absolutePath());
    return writeSwept(path, bytes);
}

} // namespace ReplaceFile
