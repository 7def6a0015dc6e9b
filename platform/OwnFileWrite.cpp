#include "platform/OwnFileWrite.h"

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

// The folder with every link and "." or ".." in its path resolved, or nothing when it is missing.
std::optional<QByteArray> realFolder(const QByteArray &folder)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.constData(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return QByteArray(resolved.get());
}

QByteArray join(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// What the link at `path` holds, or nothing when `path` is no link.
std::optional<QByteArray> linkText(const QByteArray &path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (length < 0)
        return std::nullopt;
    text.truncate(length);
    return text;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Truncates the existing plain file at `path` and writes `bytes` into it, then flushes it to the
// disk. The file keeps its owner, mode and links; nothing is created.
ReplaceFile::Result writeInPlace(const QByteArray &path, const QByteArray &bytes)
{
    // Not blocking, so that a pipe at the name is refused instead of waited on.
    const int fd = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReplaceFile::Result::NotOpened;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return ReplaceFile::Result::NotOpened;
    }
    const bool written = ::ftruncate(fd, 0) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    return written && closed ? ReplaceFile::Result::Written : ReplaceFile::Result::NotWritten;
}

} // namespace

QString target(const QString &path)
{
    QByteArray current = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::optional<QByteArray> folder = realFolder(folderOf(current));
        if (!folder)
            return QString();
        const std::optional<QByteArray> link = linkText(current);
        if (!link)
            return QFile::decodeName(join(*folder, nameOf(current)));
        current = link->startsWith('/') ? *link : join(*folder, *link);
    }
    return QString();
}

ReplaceFile::Result write(const QString &path, const QByteArray &bytes)
{
    const QString file = target(path);
    if (file.isEmpty())
        return ReplaceFile::Result::NotOpened;
    const ReplaceFile::Result replaced = ReplaceFile::write(file, bytes);
    if (replaced != ReplaceFile::Result::NotOpened)
        return replaced;
    return writeInPlace(QFile::encodeName(file), bytes);
}

bool remove(const QString &path)
{
    const QString file = target(path);
    return QFile::remove(file.isEmpty() ? path : file);
}

} // namespace OwnFileWrite
