#pragma once
// What a name can lead to besides a plain file of the user's, made by tests in their own folders:
// a device node of the test's own, a pipe, a name of another user's; and a listing of a folder
// that shows whether anything there changed. A device made here is a copy of the kind of /dev/null
// or /dev/zero, so that a faulty program could only ever replace, write or delete this copy, never
// the system's device.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace SpecialFiles {

// The user that files are given to and that children drop to when the tests run as root.
inline constexpr uid_t OtherUser = 65534;

enum class Device { Null, Zero };

// Makes a character device of the kind of /dev/null (1, 3) or /dev/zero (1, 5) at `at`; only root may.
inline bool makeDevice(const QString &at, Device kind = Device::Null)
{
    const dev_t number = kind == Device::Null ? makedev(1, 3) : makedev(1, 5);
    return ::mknod(QFile::encodeName(at).constData(), S_IFCHR | 0666, number) == 0;
}

inline bool makePipe(const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0666) == 0; }

// Gives the name itself (a link is not followed) to the other user; only root may.
inline bool giveAway(const QString &at)
{
    return geteuid() == 0 && ::lchown(QFile::encodeName(at).constData(), OtherUser, OtherUser) == 0;
}

// Appends a line for each name under `folder` (and in the folders below it), `prefix` in front.
inline void listInto(QStringList &lines, const QString &folder, const QString &prefix)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString at = folder + QLatin1Char('/') + name;
        struct stat status {};
        ::lstat(QFile::encodeName(at).constData(), &status);
        QString line = QStringLiteral("%1%2 %3 %4 %5 %6 %7")
                           .arg(prefix, name)
                           .arg(status.st_mode, 0, 8)
                           .arg(status.st_uid)
                           .arg(status.st_ino)
                           .arg(status.st_rdev)
                           .arg(status.st_size);
        if (S_ISLNK(status.st_mode)) {
            line += QStringLiteral(" -> ") + QFileInfo(at).symLinkTarget();
        } else if (S_ISREG(status.st_mode)) {
            QFile file(at);
            line += QLatin1Char(' ') + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex() : "unreadable");
        }
        lines << line;
        if (S_ISDIR(status.st_mode))
            listInto(lines, at, prefix + name + QLatin1Char('/'));
    }
}

// What is at each name under `folder`, links not followed, one line each: kind and mode, owner,
// inode, device number, size, what a link holds and what a file holds. Two equal listings mean
// nothing was written, renamed, copied or deleted there.
inline QString listing(const QString &folder)
{
    QStringList lines;
    listInto(lines, folder, QString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace SpecialFiles
