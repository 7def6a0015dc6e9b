#include "engine/FileKind.h"

#include "engine/TgaReader.h"
#include "engine/Words.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace Engine {

namespace {

bool holdsPdfHeader(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(kPdfHeaderReach).contains("%PDF-");
}

// Decided by content, so that a photo with a wrong or missing extension still counts; a TGA file
// by its name and header, as the loader decodes it.
bool pictureReaderRecognises(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead())
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && isTgaFile(file);
}

} // namespace

bool isPictureFile(const QString &path) { return pictureFileOf(path) != PictureFile::None; }

PictureFile pictureFileOf(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return PictureFile::None;
    if (pictureReaderRecognises(path))
        return PictureFile::Picture;
    return holdsPdfHeader(path) ? PictureFile::Pdf : PictureFile::None;
}

QString fileKindText(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Folder");
    if (!info.exists())
        return {};
    // As pictureFileOf, the picture readers asked only of a file that holds the PDF header.
    if (info.isFile() && holdsPdfHeader(path) && !pictureReaderRecognises(path))
        return kPdfKind;
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent).comment();
}

bool isPdfKind(const QString &kind)
{
    return sameWord(kind, kPdfKind);
}

} // namespace Engine
