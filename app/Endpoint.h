#pragma once
// Where the running program listens for later starts: a socket named after the preferences
// folder as it really is (links resolved), in a folder that only this user can enter. Every start
// of the user on this machine finds the same one, whatever its environment says: the user's
// runtime folder `/run/user/<uid>` when it is a real folder of the user's with mode 0700 (the
// variable XDG_RUNTIME_DIR is not read, as a shell from `su` or cron lacks it and a second
// desktop may name another); otherwise the folder "lumencrafter2-run-<uid>" in the preferences
// folder, made 0700 and checked the same way. That folder may be shared between machines with the
// home, so there the names carry the machine and its boot: a start never meets another machine's
// program, nor one of an earlier boot. Both ends reach the socket through the folder's descriptor
// (PrivateFolder), so any length of home serves. Root started with a user's home makes its folder
// only in a preferences folder of that home's owner (UserSpace); in one the user names elsewhere it
// listens nowhere, and that run takes no hand-over. No Qt application object is needed.
#include <QString>

struct Endpoint {
    // This boot of this machine, as named in the start lock's record.
    struct Machine {
        QString host;
        QString boot;
        static Machine current();
    };

    QString path;    // the socket; empty when no safe folder could be had
    QString problem; // then why not, naming each folder tried
    // No socket because root may not use the preferences folder found in the user's space: the
    // program runs without one (problem names the folder and why).
    bool refused = false;

    static Endpoint locate(const QString &preferencesFolder, const Machine &machine = Machine::current());

    // The lock that the program holds from its start to its end, so that one start at a time
    // becomes the program.
    QString lockPath() const { return path + QStringLiteral(".lock"); }

    // The folder that holds each user's runtime folder: /run/user, or the folder named by
    // LUMENCRAFTER2_RUNTIME_ROOT, which the tests set so as never to use the real one.
    static QString runtimeRoot();

    // The preferences folder's own folder for the socket when there is no runtime folder:
    // "lumencrafter2-run-<uid>", so that one user's folder never stands in the way of another's
    // (root started with the user's home makes its own, which stays root's).
    static QString privateFolder(const QString &preferencesFolder);
};
