#include "platform/ReplaceFile.h"

#include "platform/Descriptor.h"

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
void syncFolder(int folderFd)
{
    const Descriptor folder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        ::fsync(folder.get());
}

// The owner and permission bits the new file is to have, from the folder it is made in and the
// plain file it replaces there, if any (a link at the name is not followed). The setuid, setgid
// and sticky bits belong to that file, not to a new picture.
struct Attributes {
    std::optional<Ownership::Owner> owner;
    std::optional<mode_t> mode;
};

Attributes attributesFor(int folderFd, const QByteArray &name)
{
    struct stat earlier {};
    if (::fstatat(folderFd, name.constData(), &earlier, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(earlier.st_mode))
        return {Ownership::Owner{earlier.st_uid, earlier.st_gid}, earlier.st_mode & 0777};
    return {Ownership::ofNewIn(folderFd), std::nullopt};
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

void Staged::setOwner(uid_t user, gid_t group) { owner_ = Ownership::Owner{user, group}; }

void Staged::takeAttributes(const QByteArray &name)
{
    Attributes attributes = attributesFor(file_.folderFd(), name);
    if (owner_)
        attributes.owner = owner_;
    if (mode_)
        attributes.mode = mode_;
    // The owner first: a change of owner may clear mode bits, never the reverse.
    if (attributes.owner)
        Ownership::give(file_.fd(), *attributes.owner);
    if (attributes.mode)
        ::fchmod(file_.fd(), *attributes.mode);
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
    takeAttributes(QFile::encodeName(info.fileName()));
    if (!file_.moveTo(target))
        return Result::NotWritten;
    syncFolder(file_.folderFd());
    return Result::Written;
}

Result write(const QString &path, const QByteArray &bytes)
{
    removeDeadTemporaries(QFileInfo(path).absolutePath());
    return writeSwept(path, bytes);
}

} // namespace ReplaceFile
