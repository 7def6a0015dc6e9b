#pragma once
// Reading picture files: upright (the orientation tag applied), without Qt's allocation limit,
// within the engine's pixel limit, and at a reduced scale when the picture only gets smaller.
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <optional>

namespace Engine {

// A source file with its header parsed, not yet decoded. The file is read again when it is
// decoded, so that no copy of its bytes is held beside the decoder's own memory.
struct SourcePicture {
    QString path;
    QByteArray format;                 // "jpeg", "png", ...
    QSize storedSize;                  // as stored in the file
    QSize upright;                     // after the orientation tag: the original size W x H
    QImageIOHandler::Transformations transformation;
};

// Reads the file's header; none when it is no readable picture or its size is unknown.
std::optional<SourcePicture> probePicture(const QString &path);

// Decodes the source, upright. With a valid `target` (upright) the result has exactly that size:
// a JPEG that only gets smaller is decoded at a reduced scale, anything else is decoded whole and
// scaled smoothly. The result is Format_RGB32, or Format_ARGB32_Premultiplied for pictures with
// alpha. A null image for damaged or truncated data and for pictures beyond the pixel limit.
QImage decodePicture(const SourcePicture &source, QSize target = QSize());

// probePicture + decodePicture at the picture's own size.
QImage loadPicture(const QString &path);

// Lifts the picture readers' own allocation limit: the pixel limit of PixelLimits.h bounds what
// is decoded instead. A process-wide setting: called once at start, before any picture is read
// on any thread.
void allowLargePictures();

// Converts to Format_RGB32, or Format_ARGB32_Premultiplied when the picture has alpha.
void normalizeFormat(QImage &image);

// Exact-size smooth scaling (also enlarging), within the pixel limit; null beyond it.
QImage scaleExactly(const QImage &image, QSize size);

} // namespace Engine
