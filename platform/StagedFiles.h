#pragma once
// The files the program staged in a folder of its own (the mail staging folder), listed through
// the folder held open: the plain files directly inside, in name order. A link, a folder or any
// other kind placed there is never listed, so that nothing from elsewhere is handed on; as root,
// neither is a file that is not the folder's owner's or that has another name elsewhere (what root
// stages there is that owner's).
#include "platform/Descriptor.h"

#include <QStringList>

namespace StagedFiles {

// The names of at most `limit` such files in the open folder `folder` (O_PATH will do), in name
// order; none when it is not open or cannot be read.
QStringList names(const Descriptor &folder, qsizetype limit);

} // namespace StagedFiles
