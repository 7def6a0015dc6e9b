#pragma once
// What decoding a picture file holds, read from the file's own header before the decoder
// allocates anything: the picture the decoder gives (its bits per pixel: a picture of fewer than
// 32 is then converted to a 32-bit copy, held beside it; a deeper one is converted in place), the
// buffers the decoder holds beside it whatever the scale (a progressive or multi-scan JPEG's
// coefficients, a TIFF strip or tile, the bytes a reader takes into memory, the working planes of
// a WebP decoder, a PNG's texts), and the size of that picture where the reader reports another
// size (an icon's embedded PNG, a GIF's screen), cannot tell it without decoding (a WebP
// animation, a top-down bitmap) or would read more than the header to tell it (a PNG's texts, a
// TIFF's every tag). The header also says who decodes the picture, and for TIFF and WebP how it is
// turned upright. Headers read: JPEG, PNG, GIF, TIFF, BMP, XPM, WebP, TGA, ICO and ICNS; PBM, PGM,
// PPM, XBM and WBMP have one depth. Other formats count their picture at 32 bits; the readers'
// allocation limit (allowLargePictures) bounds the picture they allocate through Qt.
#include "engine/PngChunks.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageIOHandler>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Engine {

// Who decodes a picture: Qt's picture reader, or a decoder here for the files that reader decodes
// wrong (TiffReader.h, PngReader.h, TgaReader.h, BmpReader.h: bitmap files and icons' bitmap entries).
enum class PictureDecoder { Reader, Tiff, Png, Tga, Bmp, IconBmp };

struct DecoderNeeds {
    qint64 buffers = 0;
    int pictureBits = 32;
    QSize size;   // valid when it is read here: the reader is not asked
    // The orientation, where it is read here: the reader is not asked (it ignores a WebP file's).
    std::optional<QImageIOHandler::Transformations> transformation;
    PictureDecoder decoder = PictureDecoder::Reader;
    // The PNG datastream the decoder reads, whose chunks after the image data are walked just
    // before the decode (PngWalk::Whole), on the decoding thread.
    std::optional<PngStream> png;
};

// The needs of the decoder of `format` ("jpeg", "png", "gif", "tiff", …, as the picture reader
// names it) for the file; none when the header of one of the formats read here is cut off,
// unreadable or refused (a PNG chunk, an icon's picture that lies outside the file, TIFF samples
// no decoder here reads right), and for MNG, whose decoder keeps its own copies of the pictures it
// composes, beyond the allocation limit.
std::optional<DecoderNeeds> readDecoderNeeds(const QString &path, const QByteArray &format);
std::optional<DecoderNeeds> readDecoderNeeds(QIODevice &file, const QByteArray &format);

// The most the decoder holds to make a picture of `decoded` pixels (stored orientation) and give
// it at `given` pixels (a reader that decodes at a reduced scale scales its picture to the size
// asked for itself), with the conversion of the picture given to 32 bits a pixel.
qint64 decoderBytes(const DecoderNeeds &needs, QSize decoded, QSize given);
inline qint64 decoderBytes(const DecoderNeeds &needs, QSize decoded) { return decoderBytes(needs, decoded, decoded); }

} // namespace Engine
