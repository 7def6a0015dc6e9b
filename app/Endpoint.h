#pragma once
// Where the running program listens for later starts: a socket named after the preferences
// folder, in a folder that only this user can enter. The user's runtime folder
// (`XDG_RUNTIME_DIR`, read as set) serves when it is a real folder of the user's with mode 0700;
// otherwise a folder of the program's own in the user's cache folder, made 0700 and checked the
// same way. No Qt application object is needed.
#include <QString>

struct Endpoint {
    QString path;    // the socket; empty when no safe folder could be had
    QString problem; // then why not, naming each folder tried

    static Endpoint locate(const QString &preferencesFolder);

    // The lock that keeps simultaneous starts apart until one of them listens.
    QString lockPath() const { return path + QStringLiteral(".lock"); }

    // Why `folder` may not hold the socket, or empty when it is an absolute, real folder (not a
    // link) owned by this user that no one else may enter (mode 0700).
    static QString unsafe(const QString &folder);
};
