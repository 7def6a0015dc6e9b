#pragma once
// Reading a whole file that is to be parsed (the preferences file): only a regular file is read,
// and only up to a size the caller names. What else a name can lead to is never opened: a pipe
// would keep the reader waiting for good, a device can be endless (/dev/zero), and opening some
// devices has effects of its own. The kind is checked before the name is opened, and the file
// opened must be the one checked.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace RegularFileRead {

enum class Status {
    Read,
    Missing,     // nothing at the name (links that lead nowhere included)
    NotAFile,    // a pipe, device, socket or folder, or a link to one
    Unreadable,  // a regular file that could not be opened or read
    TooLarge,    // a regular file larger than the size asked for
};

struct Contents {
    Status status = Status::Missing;
    QByteArray bytes;  // the whole file, when Read
    mode_t mode = 0;   // the file's permission bits (0777), when it is a regular file
    uid_t owner = 0;   // and its owner and group
    gid_t group = 0;
};

// Reads the regular file that `path` is or leads to, when it holds at most `maxSize` bytes.
Contents read(const QString &path, qint64 maxSize);

} // namespace RegularFileRead
