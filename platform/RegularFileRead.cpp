#include "platform/RegularFileRead.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFileRead {

namespace {

// Reads what the open file holds, up to one byte more than `maxSize` (so that a file grown past
// it since it was looked at shows); nothing when reading fails.
std::optional<QByteArray> readAll(int fd, qint64 expected, qint64 maxSize)
{
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray bytes;
    bytes.reserve(qsizetype(qMin(expected, maxSize) + 1));
    for (;;) {
        const qsizetype at = bytes.size();
        if (at > maxSize)
            return bytes;
        bytes.resize(at + qsizetype(qMin(kChunk, maxSize + 1 - at)));
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(bytes.size() - at));
        if (got < 0 && errno == EINTR) {
            bytes.resize(at);
            continue;
        }
        if (got < 0)
            return std::nullopt;
        bytes.resize(at + got);
        if (got == 0)
            return bytes;
    }
}

} // namespace

Contents read(const QString &path, qint64 maxSize)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named {};
    if (name.isEmpty() || ::stat(name.constData(), &named) != 0)
        return {};
    if (!S_ISREG(named.st_mode))
        return {Status::NotAFile, {}, 0, 0, 0};
    Contents result{Status::Unreadable, {}, mode_t(named.st_mode & 0777), named.st_uid, named.st_gid};
    if (named.st_size > maxSize) {
        result.status = Status::TooLarge;
        return result;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return result;
    // The file opened must be the regular file looked at, not one put at the name since.
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && S_ISREG(opened.st_mode)) {
        if (std::optional<QByteArray> bytes = readAll(fd, opened.st_size, maxSize)) {
            result.status = bytes->size() > maxSize ? Status::TooLarge : Status::Read;
            if (result.status == Status::Read)
                result.bytes = std::move(*bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace RegularFileRead
