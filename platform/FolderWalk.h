#pragma once
// Reaching a folder by its path through descriptors: from "/" (or the current folder), one name at
// a time, each opened in the folder held before it without following a link at that name, so that
// a name swapped meanwhile cannot lead any later step elsewhere. A link on the way is read through
// its own descriptor and followed by the same walk, from the folder that holds it or from "/".
//
// As root, which works in users' folders (`sudo -E`), a link is followed only where its maker could
// have gone: root's link in a folder of root's always; any other only when the folder it leads to
// is the user's whose folder holds the link (or whose link it is, in a folder of root's such as
// /tmp), and the link is that user's or root's. A user's `~/Pictures` that leads into a folder of
// root's is therefore not followed, and nothing is read, written, made or deleted there. Anyone
// else follows every link, as the system would for them.
#include "platform/Descriptor.h"

#include <QByteArray>
#include <QString>

#include <dirent.h>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace FolderWalk {

enum class Missing {
    Fail, // a missing folder ends the walk
    Make, // a missing folder is made (Ownership::makeFolder), never one behind a link
};

// The folder `path` (absolute, or from the current folder) opened O_PATH, close-on-exec; not open
// when the path leads to no folder, crosses a link not followed (above), or a folder made on the
// way was swapped before it was opened (it is then not the one made: nothing is entered). With a
// `maker`, a missing folder is made only inside a folder of that owner (root makes nothing in the
// folders of anyone but the user whose home it works in: UserSpace); elsewhere the walk ends with
// EACCES.
Descriptor open(const QString &path, Missing missing = Missing::Fail, std::optional<uid_t> maker = std::nullopt);

// Calls `each` with every entry of the open folder `folderFd` (O_PATH included) but "." and "..",
// read through a descriptor of its own; false when the folder could not be read.
bool forEachEntry(int folderFd, const std::function<void(const dirent &)> &each);

} // namespace FolderWalk
