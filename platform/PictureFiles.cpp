/*
 * Tells whether a path is a regular file openable as a picture, checking for the PDF mark first
 * and then asking Qt's image readers.
 */
#include "platform/PictureFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace PictureFiles {

namespace {
bool startsWithPdfMark(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}
} // namespace

bool IsPictureFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (startsWithPdfMark(path))
        return true;
    QImageReader reader(path);
    // The file's content, not its name's suffix, decides the format.
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

} // namespace PictureFiles
