#pragma once
// Which version of a file a path names now: the same identity reads the same bytes. What is made
// of a file once (a PDF page rendered, the watermark picture decoded) is kept while it stays.
// The change time is part of it because no user tool can set it back: a picture rewritten in
// place with its size and modification time restored still gets a new change time.
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <ctime>
#include <optional>
#include <sys/stat.h>

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The identity of the file `path` leads to now; none when it cannot be read.
    static std::optional<FileIdentity> of(const QString &path)
    {
        struct stat file {};
        if (::stat(QFile::encodeName(path).constData(), &file) != 0)
            return std::nullopt;
        return of(file);
    }

    // The identity of an open file: what is read through `fd` is this version of it.
    static std::optional<FileIdentity> of(int fd)
    {
        struct stat file {};
        if (::fstat(fd, &file) != 0)
            return std::nullopt;
        return of(file);
    }

    static FileIdentity of(const struct stat &file)
    {
        return FileIdentity{quint64(file.st_dev), quint64(file.st_ino), qint64(file.st_size), nanoseconds(file.st_mtim),
                            nanoseconds(file.st_ctim)};
    }

    // The clock file times are taken from (the kernel's coarse clock), now.
    static qint64 coarseNow()
    {
        timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return nanoseconds(now);
    }

    // Whether what was read of the file after `startNs` (coarseNow() before the read) may be kept
    // for this identity: a write within the tick of the file's last change leaves the change time
    // as it was, so only a file whose last change lies in an earlier tick is known to be the one read.
    bool settledBefore(qint64 startNs) const { return changedNs < startNs; }

    bool operator==(const FileIdentity &) const = default;

private:
    static qint64 nanoseconds(const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }
};
