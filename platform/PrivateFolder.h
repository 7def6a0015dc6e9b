#pragma once
// A folder that only this user can enter: a real folder (no link at its name) owned by this user,
// with the permission bits 0700 (a setgid bit beside them, as a folder made in a group-shared home
// gets, changes nothing of who may enter). It is checked through a descriptor held open, and what is made in it is reached
// through that descriptor, so that nothing done in it can be led elsewhere by a name swapped for a
// link along its path (root may work in a user's home). A name in it is reached as
// /proc/self/fd/<n>/<name>: a short path however long the folder's own, as a local socket's
// address must be (at most 107 bytes).
#include "platform/Descriptor.h"

#include <QString>

class PrivateFolder {
public:
    PrivateFolder() = default; // none: not open
    // The folder at `path`, opened and checked; not open when it is no such folder (problem()).
    static PrivateFolder open(const QString &path);
    // The same, made first with mode 0700 when it is missing (the folders above it as
    // FolderMaking makes them). The folder is this process's own, whoever owns its parent.
    static PrivateFolder make(const QString &path);
    // The same, made in `parentFd`, the folder of `path` held open (checked by the caller).
    static PrivateFolder make(int parentFd, const QString &path);

    bool isOpen() const { return fd_.isOpen(); }
    int fd() const { return fd_.get(); }
    const QString &path() const { return path_; }
    // Why the folder may not serve, in words that follow its path: "does not exist", "is not a
    // folder", "belongs to user 1000", "has mode 0755, not 0700"; empty when it is open.
    const QString &problem() const { return problem_; }

    // A short path to `name` in the folder, valid while this object lives: through /proc, or the
    // whole path where /proc is missing (some containers and chroots).
    QString reach(const QString &name) const;

private:
    PrivateFolder(QString path, Descriptor fd, QString problem);
    // The folder opened as `fd` (just now: when it is -1, errno tells why not), checked.
    static PrivateFolder checked(const QString &path, int fd);

    QString path_;
    Descriptor fd_;
    QString problem_;
};
