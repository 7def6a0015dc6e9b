#pragma once
// Reading picture files: upright (the orientation tag applied), within the engine's pixel limit
// and its bound on what one decode holds, and at a reduced scale when the picture only gets smaller.
#include "engine/DecoderNeeds.h"

#include <QByteArray>
#include <QFile>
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
    QSize storedSize;                  // as stored in the file, as its decoder gives it
    QSize upright;                     // after the orientation tag: the original size W x H
    QImageIOHandler::Transformations transformation;
    DecoderNeeds needs;                // what the file's own header commits the decoder to
};

// Reads the file's header; none when it is no readable picture, its size is unknown or the
// decode gate's reading of its header refuses it (DecoderNeeds.h).
std::optional<SourcePicture> probePicture(const QString &path);
// The same of an open file (its path is the file's name), whose bytes decodePicture then reads.
std::optional<SourcePicture> probePicture(QFile &file);

// The bytes decoding the source for `target` (as decodePicture takes it) holds: the decoder's
// buffers and the picture it gives, before any scaling of ours.
qint64 decodeBytes(const SourcePicture &source, QSize target = QSize());

// Decodes the source, upright. With a valid `target` (upright) the result has exactly that size:
// a JPEG that only gets smaller is decoded at a reduced scale, anything else is decoded whole and
// scaled smoothly. The result is Format_RGB32, or Format_ARGB32_Premultiplied for pictures with
// alpha. A null image for damaged, truncated or incomplete data (WholeFile.h), for pictures beyond
// the pixel limit or whose decode would hold more than kMaxDecodeBytes (nothing large is allocated
// for those), and for a picture the decoder gives at another size than the header said.
QImage decodePicture(const SourcePicture &source, QSize target = QSize());
// The same from an open file: the bytes decoded are those of the file opened.
QImage decodePicture(const SourcePicture &source, QSize target, QFile &file);

// probePicture + decodePicture at the picture's own size, or at the size `sizeFor` gives for the
// picture's own (upright) size; the file is opened once for both.
QImage loadPicture(const QString &path);
QImage loadPicture(const QString &path, QSize (*sizeFor)(QSize upright));

// Sets the picture readers' allocation limit to kMaxDecodeBytes in place of Qt's far lower
// default: it backs up the header gate for formats whose headers are not read, and bounds what
// any other picture reader of the program allocates. A process-wide setting: called once at
// start, before any picture is read on any thread.
// The limit reaches only the picture a reader allocates through Qt's image buffer (each picture
// alone, an embedded one too). It does not reach what the libraries allocate themselves (libjpeg's
// coefficients, libpng's chunk data, libtiff's strips and tiles, libwebp's planes, libmng's copies
// of the pictures it composes), the bytes a reader takes into memory (an icon's embedded picture,
// a whole WebP file), copies a reader makes with QImage (an icon's mask, a reduced JPEG's scaled
// picture), nor the conversion to 32 bits that follows every decode: the header gate counts those.
void allowLargePictures();

// Converts to Format_RGB32, or Format_ARGB32_Premultiplied when the picture has alpha.
void normalizeFormat(QImage &image);

// Exact-size smooth scaling (also enlarging), within the pixel limit; null beyond it.
QImage scaleExactly(const QImage &image, QSize size);

} // namespace Engine
