#pragma once
// The folders the program finds in its user's space (the preferences folder, the default output
// folder, the mail staging folder, the version file's folder, the Desktop), as root started with a
// user's home (`sudo -E`) may use them: only when they belong to that home's owner. The user names
// them (XDG_CONFIG_HOME, `~/.config/user-dirs.dirs`, links on the way), so without this root would
// make, write, clear and delete in any folder the user names, another user's or root's own.
//
// Each folder is judged on the folder held open, reached as FolderWalk reaches it (a link on the
// way is followed as root only into a folder of the user whose folder holds it); a missing folder
// is made only inside a folder of the home's owner. With root's own home, only root's folders are
// used. Anyone else is judged by the system, as before: nothing here changes what a user running
// the program as themselves may do.
#include "platform/Descriptor.h"
#include "platform/FolderWalk.h"

#include <QString>

#include <optional>
#include <sys/types.h>

namespace UserSpace {

// The user whose folders this process works in when it runs as root: the owner of the home folder
// (root when the home cannot be reached); none when it does not run as root.
std::optional<uid_t> owner();

struct Folder {
    Descriptor fd;    // the folder (O_PATH), when it may be used
    bool refused = false;  // it is there (or was to be made) but is not the user's to use
    QString problem;  // why not, in words that follow its path; empty when open or missing
};

// The folder at `path`, reached (and made when missing and `missing` asks) as above.
Folder open(const QString &path, FolderWalk::Missing missing);

// Makes the folder at `path` as open does and says nothing; whether it may be used. For a caller
// that names the refusal in words of its own (the preferences file's save).
bool make(const QString &path);

// Whether the folder at `path` is refused (made first when missing and `missing` asks): named
// once per run on standard error, with why. A folder that is missing, or could not be made where
// root may make it, is not refused: using it fails as it did.
bool refuses(const QString &path, FolderWalk::Missing missing);

} // namespace UserSpace
