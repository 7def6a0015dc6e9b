#pragma once
// The one way the program writes a file: the bytes go to a new temporary file in the destination
// folder (TemporaryFile: one a crash leaves nothing of), are written in full, flushed to the disk
// and checked, and only then is the temporary file renamed over the name. An earlier file of that
// name is left as it was when anything fails (a full disk included); a link at the name is
// replaced by the new file, never written through.
#include "platform/Ownership.h"
#include "platform/TemporaryFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace ReplaceFile {

enum class Result {
    Written,
    NotOpened,   // no temporary file could be made in the folder
    NotWritten,  // writing, flushing or renaming failed; nothing was changed
};

// Writes `bytes` as the file at `path`, after sweeping its folder (removeDeadTemporaries): one
// write, one sweep. A file replaced keeps its owner, its group and its permission bits (0777; not
// setuid, setgid or sticky), as far as the system lets this process give them; a new file gets
// the usual mode (0666 less the umask) and the owner Ownership gives it (root's file in a folder
// of another user is that user's).
Result write(const QString &path, const QByteArray &bytes);

// A file written before its name is known: the bytes go to a temporary file in a folder as they
// come, and commit() later puts the file at its name as write() does. The temporary file is
// deleted when the object goes without having been committed. `kind` chooses the temporary
// file (Named: as where the file system refuses unnamed files). Nothing is swept: a writer of
// many files sweeps each of its folders once itself.
class Staged {
public:
    explicit Staged(const QString &folder, TemporaryFile::Kind kind = TemporaryFile::Kind::Unnamed);
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;

    // Whether the temporary file was made and every write so far arrived.
    bool good() const { return file_.isOpen() && good_; }
    qint64 size() const { return size_; }
    // Gives the file these permission bits (0777) from now on, in place of those of the file it
    // replaces in this folder (a copy that keeps its original's bits).
    void setMode(mode_t mode);
    // Gives the file this owner and group when it is committed, in place of those of the file it
    // replaces or of its folder's (Ownership); where the system refuses, it stays as it would be.
    void setOwner(uid_t user, gid_t group);
    // Appends bytes; false (and the file no longer good) when they could not all be written.
    bool append(const char *data, qint64 length);
    // Flushes what was written to the disk and checks its size; called once, when all is written.
    bool finish();
    // Puts the finished file at `path`: renamed there when `path` lies in the folder it was
    // made in, else copied as write() copies (the folder not swept). The temporary file is gone
    // afterwards either way.
    Result commit(const QString &path);
    // What was written so far, read back from the temporary file; empty once it is gone.
    QByteArray contents() const;

private:
    // Gives the file, before it takes the name `name` in its folder, its owner and then its mode.
    void takeAttributes(const QByteArray &name);

    TemporaryFile file_;
    qint64 size_ = 0;
    bool good_ = true;
    bool finished_ = false;
    std::optional<mode_t> mode_;
    std::optional<Ownership::Owner> owner_;
};

} // namespace ReplaceFile
