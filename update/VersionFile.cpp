#include "update/VersionFile.h"

#include "platform/Descriptor.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"
#include "platform/UserSpace.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VersionFile {

QString name() { return QStringLiteral("LumenCrafterVersion.txt"); }

namespace {

// The Preferences folder held open, when it may be used (UserSpace: as root with a user's home,
// only a folder of that user's, never one a link on the way leads elsewhere).
Descriptor openFolder() { return UserSpace::open(SpecialFolders::Preferences(), FolderWalk::Missing::Fail).fd; }

QByteArray encodedName() { return QFile::encodeName(name()); }

// The version file open in its folder, or not open when no regular file lies there. Opened without
// waiting and without following a link: a pipe at the name would keep the reader waiting for a
// writer, and the window with it.
Descriptor openVersionFile(int folderFd, struct stat &opened)
{
    Descriptor fd(::openat(folderFd, encodedName().constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.isOpen() && (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)))
        fd.reset();
    return fd;
}

// Deletes the name in its folder when it is a regular file, and when `file` is given, still that
// one: never what took its place.
void removeIfStill(int folderFd, const struct stat *file)
{
    struct stat named {};
    if (::fstatat(folderFd, encodedName().constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)
        && (!file || (named.st_dev == file->st_dev && named.st_ino == file->st_ino)))
        ::unlinkat(folderFd, encodedName().constData(), 0);
}

} // namespace

QString path()
{
    const UserSpace::Folder folder = UserSpace::open(SpecialFolders::Preferences(), FolderWalk::Missing::Fail);
    return folder.refused ? QString() : QDir(SpecialFolders::Preferences()).filePath(name());
}

double buildOf(const QByteArray &bytes)
{
    return Numbers::Val(QString::fromLatin1(bytes.right(6)));
}

void discard()
{
    const Descriptor folder = openFolder();
    if (folder.isOpen())
        removeIfStill(folder.get(), nullptr);
}

std::optional<Contents> take()
{
    const Descriptor folder = openFolder();
    struct stat opened {};
    const Descriptor fd = folder.isOpen() ? openVersionFile(folder.get(), opened) : Descriptor();
    QFile file;
    if (!fd.isOpen() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    // One byte is one character: the text is decoded as Latin-1, which keeps the digits and
    // every other byte as one character each.
    const QByteArray shown = file.read(MaximumShownSize);
    QByteArray last = shown.right(6);
    if (file.size() > shown.size() && file.seek(file.size() - 6))
        last = file.read(6);
    file.close();
    removeIfStill(folder.get(), &opened);
    return Contents{QString::fromLatin1(shown), buildOf(last)};
}

} // namespace VersionFile
