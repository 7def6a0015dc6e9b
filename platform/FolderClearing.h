#pragma once
// Emptying a folder of the program's own output (the default output folder at start, the mail
// staging folder): only plain files directly inside are deleted, from the last in name order to
// the first. Sub-folders, links and anything else are left alone: nothing is entered and no link
// is followed, and a folder that is itself a link is not cleared at all. The folder is reached
// through descriptors (FolderWalk), opened once, listed and emptied through that descriptor, so
// that a name swapped for a link meanwhile leads nowhere; as root, a folder is cleared only when it
// is the home's owner's (UserSpace), wherever the user's settings place it.
#include <QString>

namespace FolderClearing {

// Deletes the plain files directly inside the folder; a file that cannot be deleted is skipped.
void clearDirectFiles(const QString &folder);

} // namespace FolderClearing
