#include "engine/FileKind.h"

#include "engine/Words.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace Engine {

namespace {

bool startsAsPdf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

} // namespace

bool isPictureFile(const QString &path) { return pictureFileOf(path) != PictureFile::None; }

PictureFile pictureFileOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return PictureFile::None;
    if (startsAsPdf(path))
        return PictureFile::Pdf;
    // Decide by content, so that a photo with a wrong or missing extension still counts.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? PictureFile::Picture : PictureFile::None;
}

QString fileKindText(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Folder");
    if (!info.exists())
        return {};
    if (info.isFile() && startsAsPdf(path))
        return kPdfKind;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (type.inherits(QStringLiteral("application/pdf")))
        return kPdfKind;
    return type.comment();
}

bool isPdfKind(const QString &kind)
{
    return sameWord(kind, kPdfKind);
}

} // namespace Engine
