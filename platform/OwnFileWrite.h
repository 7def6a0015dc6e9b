#pragma once
// Saving a file of the user's own in the user's own folder (the preferences file), which the user
// may keep elsewhere and link into place (dotfiles kept in a repository). Unlike ReplaceFile::write,
// which replaces a link at the name, the save goes through the link: the file it leads to is
// replaced in its own folder, and the link stays. When no temporary file can be made beside that
// file (a folder the user made read-only) but the file itself can be written, the bytes are
// written into it in place: the one exception to replacing a file whole.
#include "platform/ReplaceFile.h"

#include <QByteArray>
#include <QString>

namespace OwnFileWrite {

// The file that a save of `path` writes: `path` itself when it is no link, else the file at the end
// of its links (a relative link leads on from the folder the link lies in; at most 40 links, as the
// system follows), in its folder's path without links. A dangling link leads to the file it names,
// which the save creates. Empty when the file's folder does not exist or the links lead round in
// a loop.
QString target(const QString &path);

// Writes `bytes` as the file that `path` is or leads to, as above. NotOpened when no file could be
// made or opened there (a loop of links, a missing folder, a read-only folder and file).
ReplaceFile::Result write(const QString &path, const QByteArray &bytes);

// Deletes the file that `path` is or leads to, so that a link stays and the next save through it
// makes the file anew where the user keeps it; the name itself when its links lead nowhere.
bool remove(const QString &path);

} // namespace OwnFileWrite
