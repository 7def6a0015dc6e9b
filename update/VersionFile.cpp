#include "update/VersionFile.h"

#include "platform/Descriptor.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VersionFile {

QString name() { return QStringLiteral("LumenCrafterVersion.txt"); }

QString path() { return QDir(SpecialFolders::Preferences()).filePath(name()); }

double buildOf(const QByteArray &bytes)
{
    return Numbers::Val(QString::fromLatin1(bytes.right(6)));
}

namespace {

// The version file open at its name, or not open when no regular file lies there. Opened without
// waiting and without following a link: a pipe at the name would keep the reader waiting for a
// writer, and the window with it.
Descriptor openVersionFile(struct stat &opened)
{
    Descriptor fd(::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.isOpen() && (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)))
        fd.reset();
    return fd;
}

// Deletes the name when it still is the regular file `file` describes, never what took its place.
void removeIfStill(const struct stat &file)
{
    struct stat named {};
    const QByteArray name = QFile::encodeName(path());
    if (::lstat(name.constData(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == file.st_dev
        && named.st_ino == file.st_ino)
        ::unlink(name.constData());
}

} // namespace

void discard()
{
    struct stat named {};
    const QByteArray name = QFile::encodeName(path());
    if (::lstat(name.constData(), &named) == 0 && S_ISREG(named.st_mode))
        ::unlink(name.constData());
}

std::optional<Contents> take()
{
    struct stat opened {};
    const Descriptor fd = openVersionFile(opened);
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
    removeIfStill(opened);
    return Contents{QString::fromLatin1(shown), buildOf(last)};
}

} // namespace VersionFile
