#pragma once
// The fixture of the write path's tests: a temporary home, and what its folders and files hold.
#include "platform/ReplaceFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class WriteFixture : public TempHome {
protected:
    using Kind = ReplaceFile::TemporaryFile::Kind;

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Entries of a folder, hidden ones included: a leftover temporary file shows here.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static struct stat statusOf(const QString &file)
    {
        struct stat status {};
        ::stat(QFile::encodeName(file).constData(), &status);
        return status;
    }
    // Whether the folder's file system takes unnamed files; where it does not, Unnamed is Named.
    static bool takesUnnamedFiles(const QString &folder)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }
    static const char *nameOf(Kind kind) { return kind == Kind::Unnamed ? "unnamed" : "named"; }
};
