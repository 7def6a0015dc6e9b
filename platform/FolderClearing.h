#pragma once
// Emptying a folder of the program's own output (the default output folder at start, the mail
// staging folder): only files directly inside are deleted, from the last in name order to the
// first. Sub-folders and links are left alone: nothing is entered and no link is followed, and a
// folder that is itself a link is not cleared at all.
#include <QString>

namespace FolderClearing {

// Deletes the plain files directly inside the folder; a file that cannot be deleted is skipped.
void clearDirectFiles(const QString &folder);

} // namespace FolderClearing
