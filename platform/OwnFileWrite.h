#pragma once
// Saving a file of the user's own in the user's own folder (the preferences file), which the user
// may keep elsewhere and link into place (dotfiles kept in a repository). Unlike ReplaceFile::write,
// which replaces a link at the name, the save goes through the link: the file it leads to is
// replaced in its own folder, and the link stays.
//
// What a save may write: the name itself when it is a regular file (whoever owns it: a file left
// there by a run as root is replaced by one of the user's) or when nothing is there yet; through
// links, only a regular file the user owns or a missing name in a folder the user owns, and only
// along links that the user or root made. Anything else a name can lead to (a device such as
// /dev/null, a pipe, a folder, another user's file, a loop of links) is left exactly as it is:
// nothing is written, renamed, copied or deleted there. As root started with a user's home, "the
// user" is that home's owner, and the file's folder must be that user's, reached as UserSpace
// reaches it: a `~/.config` the user links into a folder of root's or of another user's, or an
// XDG_CONFIG_HOME naming one, is never written or deleted in.
//
// Who owns the file saved: a file replaced keeps its owner, group and mode (ReplaceFile), with one
// exception. Root's save (root started with the user's home) of a regular file of root's at the
// name itself, in a folder of another user, gives it to that folder's owner and group: such a file,
// left by earlier runs as root, is one the user can neither read nor save. A file reached through a
// link keeps its owner (a home manager's read-only store stays as it is).
//
// Saving in place. When no temporary file can be made beside the file (a folder the user made
// read-only) but the file itself can be written, the bytes are written into it: the one exception
// to replacing a file whole. In this order: room for the new length is reserved (fallocate, the
// size kept); what lies beyond the old length is written at its offset and flushed; only then are
// the bytes up to the old length written from the start and flushed; last the file is cut to its
// new length and flushed again. A full disk therefore shows before any old byte changes, whether
// the file system reserves room or not (ext2, ext3 files without extents, some FUSE and network
// file systems refuse fallocate), and what arrived of a failed longer part is cut away: the file is
// as it was. It is never empty or shorter than its new content on the way. The window that
// remains: while the old length is overwritten the file mixes new and old bytes (a kill or a power
// cut there leaves that mix, which the next start reads as a damaged file); before it, while the
// part beyond the old length is written, a text document is its old document followed by bytes
// after its end, which are not read, but a binary document, read from its trailer at the file's
// end, is already damaged there: a kill then leaves a file that the next start takes as damaged
// (kept as .bad where a copy can be made, else left as it is and not saved over). And on
// copy-on-write file systems (btrfs, ZFS) neither a reservation nor a written part promises room
// for rewritten blocks, so a full disk can still cut the file there.
#include "platform/ReplaceFile.h"

#include <QByteArray>
#include <QString>

namespace OwnFileWrite {

// The file that a save of `path` writes: `path` itself when it is no link, else the file at the end
// of its links (a relative link leads on from the folder the link lies in; at most 40 links, as the
// system follows), in its folder's path without links. A dangling link leads to the file it names,
// which the save creates. Empty when a save may not write there (above), when the file's folder
// does not exist, or when the links lead round in a loop.
QString target(const QString &path);

// Whether a save of `path` could write there as this process is now: a save may write there, and
// the file's folder takes a new file or the file itself can be written in place.
bool writable(const QString &path);

// Writes `bytes` as the file that `path` is or leads to, as above. NotOpened when no file could be
// made or opened there (a save may not write there, a missing folder, a read-only folder and file).
ReplaceFile::Result write(const QString &path, const QByteArray &bytes);

// Deletes the file that `path` is or leads to when it is a regular file of the user's, so that a
// link stays and the next save through it makes the file anew where the user keeps it. A link is
// never deleted, nor anything a save may not write. Where the file cannot be deleted (a folder the
// user made read-only) or is not the user's to delete (left at the name by another user), it is
// saved as `emptied` instead: the document that stands for no file. True when either was done or
// there is no file to delete.
bool remove(const QString &path, const QByteArray &emptied);

} // namespace OwnFileWrite
