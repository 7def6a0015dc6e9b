#pragma once
// The users' runtime folders (/run/user) in a test's temporary home, where the running program
// listens: the program and the tests find them through LUMENCRAFTER2_RUNTIME_ROOT, so that no test
// uses the real ones. The variable is put back as it was when the object goes.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <unistd.h>

class RuntimeFolder {
public:
    RuntimeFolder() : saved_(qgetenv(Variable)) {}
    RuntimeFolder(const RuntimeFolder &) = delete;
    RuntimeFolder &operator=(const RuntimeFolder &) = delete;
    ~RuntimeFolder()
    {
        if (saved_.isNull())
            qunsetenv(Variable);
        else
            qputenv(Variable, saved_);
    }

    // Makes `root` the folder of the runtime folders, with this user's in it, private as the
    // system makes it; returns this user's folder.
    static QString use(const QString &root)
    {
        const QString folder = QDir(root).filePath(QString::number(geteuid()));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(Variable, QFile::encodeName(root));
        return folder;
    }

    // Makes `root` the folder of the runtime folders, without one for this user (no session of
    // the user's has begun on this machine).
    static void useNone(const QString &root)
    {
        QDir().mkpath(root);
        qputenv(Variable, QFile::encodeName(root));
    }

private:
    static constexpr const char *Variable = "LUMENCRAFTER2_RUNTIME_ROOT";
    QByteArray saved_;
};
