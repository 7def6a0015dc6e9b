#pragma once
// The picture-file test: whether the system can open a file as a picture.
#include <QString>

namespace PictureFiles {

// True for a regular file that an image reader can read, or a PDF document ("%PDF-" at its start).
// Folders, missing files and everything else give false.
bool IsPictureFile(const QString &path);

} // namespace PictureFiles
