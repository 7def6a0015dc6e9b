#pragma once
// The picture-file test: a regular file that an image reader can read, or a PDF document.
#include <QString>

namespace PictureFile {
bool isPictureFile(const QString &path);
}
