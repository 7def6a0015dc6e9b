/*
 * Tests whether a path names an existing regular file that either begins with the PDF signature or
 * that QImageReader recognises as a readable image.
 */
#include "ui/options/PictureFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

bool PictureFile::isPictureFile(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.peek(5) == "%PDF-")
        return true;
    return QImageReader(&file).canRead();
}
