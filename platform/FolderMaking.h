#pragma once
// Making folders the program writes into (the preferences folder, the output folders) as
// QDir::mkpath does, folder by folder, with the owner each new one is to have: what root makes in
// a user's home is the user's from the start (Ownership::makeFolder). The path is walked through
// descriptors (FolderWalk): each folder is made in its parent held open and opened without
// following a link at its name, so that a name swapped meanwhile cannot lead the next step
// elsewhere, and a folder swapped in for the one just made is not taken. Folders that were there
// are taken through their links where FolderWalk follows them (a home or a preferences folder may
// be a link); as root, a user's link into a folder not the user's is not.
#include "platform/Descriptor.h"

#include <QString>

namespace FolderMaking {

// Makes the folder `path` (absolute, or from the current folder) with every missing folder above
// it, each with mode 0777 less the umask. True when it is a folder now, made by this call or not.
bool makePath(const QString &path);

// The same, and the folder opened (O_PATH, close-on-exec); not open when it could not be made.
Descriptor openPath(const QString &path);

} // namespace FolderMaking
