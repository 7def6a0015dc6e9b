#pragma once
// Which version of a file a path names now: the same identity reads the same bytes. What is made
// of a file once (a PDF page rendered, the watermark picture decoded) is kept while it stays.
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <sys/stat.h>

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The identity of the file `path` leads to now; none when it cannot be read.
    static std::optional<FileIdentity> of(const QString &path)
    {
        struct stat file {};
        if (::stat(QFile::encodeName(path).constData(), &file) != 0)
            return std::nullopt;
        return FileIdentity{quint64(file.st_dev), quint64(file.st_ino), qint64(file.st_size),
                            qint64(file.st_mtim.tv_sec) * 1'000'000'000 + file.st_mtim.tv_nsec};
    }

    bool operator==(const FileIdentity &) const = default;
};
