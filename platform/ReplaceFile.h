#pragma once
// The one way the program writes a file: the bytes go to a new temporary file in the destination
// folder, are written in full, flushed to the disk and checked, and only then is the temporary
// file renamed over the name. An earlier file of that name is left as it was when anything fails
// (a full disk included); a link at the name is replaced by the new file, never written through.
#include <QByteArray>
#include <QString>

namespace ReplaceFile {

enum class Result {
    Written,
    NotOpened,   // no temporary file could be made in the folder
    NotWritten,  // writing, flushing or renaming failed; nothing was changed
};

// Writes `bytes` as the file at `path`. A file replaced keeps its permissions; a new file gets
// the usual mode (0666 less the umask).
Result write(const QString &path, const QByteArray &bytes);

// A file written before its name is known: the bytes go to a temporary file in a folder as they
// come, and commit() later puts the file at its name as write() does. The temporary file is
// deleted when the object goes without having been committed.
class Staged {
public:
    explicit Staged(const QString &folder);
    ~Staged();
    Staged(const Staged &) = delete;
    Staged &operator=(const Staged &) = delete;

    // Whether the temporary file was made and every write so far arrived.
    bool good() const { return fd_ >= 0 && good_; }
    qint64 size() const { return size_; }
    // Appends bytes; false (and the file no longer good) when they could not all be written.
    bool append(const char *data, qint64 length);
    // Flushes what was written to the disk and checks its size; called once, when all is written.
    bool finish();
    // Puts the finished file at `path`: renamed there when `path` lies in the folder it was
    // made in, else copied through write(). The temporary file is gone afterwards either way.
    Result commit(const QString &path);
    // What was written so far, read back from the temporary file; empty once it is gone.
    QByteArray contents() const;

private:
    void remove();

    QByteArray folder_;
    QByteArray path_;
    int fd_ = -1;
    qint64 size_ = 0;
    bool good_ = true;
    bool finished_ = false;
};

} // namespace ReplaceFile
