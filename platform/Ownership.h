#pragma once
// Who owns what the program makes. Root started with a user's home (`sudo -E`, to reach a folder
// only root may read) works in that user's folders: a file or folder that root makes in a folder
// of another user belongs to that folder's owner and group, as if the user had made it, so that
// root never leaves the user something the user cannot read, replace or delete. Anyone else keeps
// what they make (only root may give a file away). A file that replaces another keeps that file's
// owner (ReplaceFile), which is a rule of its own.
//
// Owners are given through descriptors, never by path, so that a name swapped for a link
// meanwhile cannot lead root into giving away anything else. A folder is never given at all: root
// makes it as its owner-to-be (makeFolder), so that no folder but the one made can change hands.
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace Ownership {

struct Owner {
    uid_t user = 0;
    gid_t group = 0;
};

// The owner that something this process makes in the folder open at `folderFd` (any kind of
// descriptor, O_PATH included) is to get: that folder's owner and group when this process runs
// as root and the folder is another user's; none when it stays this process's own.
std::optional<Owner> ofNewIn(int folderFd);

// Makes the folder `name` in the open folder `folderFd` (mode 0777 less the umask), owned from the
// start by the owner that ofNewIn gives: root makes it with that user's and group's file-system
// ids, for this one call on this thread. Where that user could not make it (a folder the user made
// read-only), none is made. The owner the folder was made with; none when none was made.
std::optional<uid_t> makeFolder(int folderFd, const char *name);

// Gives the file or folder open at `fd` (O_PATH included) to `owner`; false when the system
// refused, which leaves it as it was.
bool give(int fd, const Owner &owner);

} // namespace Ownership
