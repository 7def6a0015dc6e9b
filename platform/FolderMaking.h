#pragma once
// Making folders the program writes into (the preferences folder, the output folders) as
// QDir::mkpath does, folder by folder, with the owner each new one is to have (Ownership): what
// root makes in a user's home is the user's. Each folder is made with mkdirat in its parent, held
// open, and opened without following a link at its name, so that a name swapped meanwhile cannot
// lead the next step elsewhere; folders that were there are taken through their links, as a path
// is (a home or a preferences folder may be a link).
#include "platform/Descriptor.h"

#include <QString>

namespace FolderMaking {

// Makes the folder `path` (absolute, or from the current folder) with every missing folder above
// it, each with mode 0777 less the umask. True when it is a folder now, made by this call or not.
bool makePath(const QString &path);

// The same, and the folder opened (O_PATH, close-on-exec); not open when it could not be made.
Descriptor openPath(const QString &path);

} // namespace FolderMaking
