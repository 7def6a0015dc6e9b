#pragma once
// Output file names.
#include "engine/PictureRequest.h"

#include <QString>
#include <optional>

namespace Engine {

// The page tag of a PDF page's output: " [page|pages]".
struct PageTag {
    int page = 0;
    int pages = 0;
};

// The output name (GetName): the base name of `displayName` (a "." among its last four
// characters, not the first character, cuts the rest off: photo.jpg -> photo, x.y.z -> x,
// photo.jpeg and .jpg stay whole), the page tag, the prefix and/or suffix by SRename, and the
// extension of SFormat. Nothing else is changed.
QString getName(const QString &displayName, const NameOptions &naming, const QString &format,
                std::optional<PageTag> tag = std::nullopt);

// The base name rule alone.
QString baseName(const QString &displayName);

// Whether a name may be used as a file name inside the destination folder: not empty, no "/"
// and no NUL, and not "." or "..". Saves under other names are skipped.
bool isSafeFileName(const QString &name);

// The path of the file `name` inside `folder`. Every safe name is a file there, also one that
// begins with ":" (which QDir::filePath would take for a resource path).
QString fileInFolder(const QString &folder, const QString &name);

} // namespace Engine
