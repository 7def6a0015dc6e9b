#pragma once
// The user's runtime folder in a test's temporary home, where the running program listens. The
// variable is put back as it was when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>

class RuntimeFolder {
public:
    RuntimeFolder() : saved_(qgetenv("XDG_RUNTIME_DIR")) {}
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;
    ~RuntimeFolder()
    {
        if (saved_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", saved_);
    }

    // Makes `folder` the user's runtime folder, private as a session makes it.
    static void use(const QString &folder)
    {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }

private:
    QByteArray saved_;
};
