#pragma once
// The temporary file that a write goes into before it takes its name, made so that a crash or a
// power cut leaves nothing behind in the user's folders.
//
// Where the file system allows it the file has no name at all (O_TMPFILE) and vanishes with the
// process; it is linked under a temporary name only at its turn, just before it is renamed over
// its target. Where the file system refuses unnamed files (vfat, exFAT, NFS, FUSE) it is made
// under a hidden name ".lumencrafter-<random>.tmp". Either way, while a name exists the file holds
// an exclusive lock (flock), so a file of that naming without a lock belongs to no running
// program: removeDeadTemporaries removes those of this user from a folder, whatever the file
// system (what a crash left between link and rename, and the files of builds that held no lock).
//
// The file is made, named, renamed and removed through a descriptor of its folder, reached by
// FolderWalk when it is made: a name on the way to the folder swapped for a link meanwhile (a
// user's own folder, as root writes there) cannot lead any later step elsewhere, and as root a
// user's link into a folder not the user's is not followed at all (no file is made).
#include "platform/Descriptor.h"

#include <QByteArray>
#include <QString>

namespace ReplaceFile {

// Removes the temporary files of our naming that no live program holds and that belong to this
// user from `folder`, reached and read through a descriptor as a file is made there. Only the folder's names are read; files of other names are never opened. It
// reads the whole folder, so a writer of many files sweeps each folder once (a batch: once per
// destination folder; a single write: once), never once per file.
void removeDeadTemporaries(const QString &folder);

// For a program that ends at once (_exit), without waiting for the writes still running: removes
// the name of every temporary file of this process that has one, and from now on no temporary file
// gets a name, so that none is left behind. Unnamed files go with the process.
void removeNamedTemporaries();

class TemporaryFile {
public:
    enum class Kind {
        Unnamed, // where the file system allows, else Named
        Named,
    };

    // Makes a new one in `folder`; not open when none could be made. The folder is not swept.
    explicit TemporaryFile(const QString &folder, Kind kind = Kind::Unnamed);
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The folder it was made in: absolute and clean, in the file system's encoding, and the
    // folder itself (O_PATH) as it was found then.
    const QByteArray &folder() const { return folder_; }
    int folderFd() const { return folderFd_.get(); }
    // Gives an unnamed file its temporary name; a named file keeps its own.
    bool link();
    // Renames the file over `target`, a path in its folder (folder()), and closes it. When that
    // fails the file is removed and nothing at `target` changes.
    bool moveTo(const QByteArray &target);
    // Closes the file and removes its name, if it has one.
    void remove();

private:
    // Whether the file has a name in the folder (a named one always, an unnamed one once linked).
    bool hasName() const { return !name_.isEmpty(); }
    void makeUnnamed();
    void makeNamed();
    void forgetName();

    QByteArray folder_;
    Descriptor folderFd_;
    QByteArray name_; // the path of its name; empty while it has none
    int fd_ = -1;
};

} // namespace ReplaceFile
