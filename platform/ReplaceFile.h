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

} // namespace ReplaceFile
