#include "platform/ReplaceFile.h"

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

// Owns a temporary file: closed and deleted unless it was handed over by rename.
class TemporaryFile {
public:
    explicit TemporaryFile(const QByteArray &folder)
    {
        for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
            path_ = folder + "/.lumencrafter-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        created_ = fd_ >= 0;
    }
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (created_ && !renamed_)
            ::unlink(path_.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }

    // Writes every byte, flushes it to the disk and checks the size that arrived.
    bool writeAll(const QByteArray &bytes)
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            data += written;
            left -= written;
        }
        struct stat status {};
        return ::fsync(fd_) == 0 && ::fstat(fd_, &status) == 0 && status.st_size == bytes.size();
    }

    // The permission bits of a plain file being replaced (a link at the name is not followed).
    void keepModeOf(const QByteArray &target)
    {
        struct stat status {};
        if (::lstat(target.constData(), &status) == 0 && S_ISREG(status.st_mode))
            ::fchmod(fd_, status.st_mode & 07777);
    }

    // Closes the file (checking the close) and renames it over `target`.
    bool renameTo(const QByteArray &target)
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return false;
        renamed_ = ::rename(path_.constData(), target.constData()) == 0;
        return renamed_;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool created_ = false;   // only a file this object made is ever deleted
    bool renamed_ = false;
};

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Result write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    TemporaryFile file(folder);
    if (!file.isOpen())
        return Result::NotOpened;
    file.keepModeOf(target);
    if (!file.writeAll(bytes) || !file.renameTo(target))
        return Result::NotWritten;
    syncFolder(folder);
    return Result::Written;
}

} // namespace ReplaceFile
