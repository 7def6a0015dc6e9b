#pragma once
// Small picture files of the formats Qt's writers do not make, or not in the form a test needs:
// GIF, TGA, TIFF through libtiff's own writer, a WebP file with EXIF data, a bitmap of run-length
// data.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>

namespace PictureFiles {

// A GIF whose first frame is the picture (at most 256 colours), on a screen of `screen` (the
// frame's own size when invalid); its LZW data code every pixel. Disposal 3 restores what the frame
// covered when it is disposed of.
QByteArray gif(const QImage &frame, QSize screen = QSize(), int disposal = 0);

// Where the sub-blocks of the first picture's LZW data begin (the first one's size byte) in a GIF
// made by gif(); its frame's height lies four bytes before.
qsizetype gifImageData(const QByteArray &gif);

// An uncompressed true-colour TGA of 16 (5-5-5, the top bit set where alpha is at least half),
// 24 or 32 bits a pixel, with an image-ID field, rows from the top or the bottom, and the TGA 2.0
// footer Qt's reader looks for. The header gives alpha bits where the picture has alpha.
QByteArray tga(const QImage &picture, int bits, const QByteArray &imageId = {}, bool topDown = false);

// A TIFF written by libtiff: uncompressed, in strips of four rows or in tiles, each sample
// `value(x, y, s)` (stored in 1 to 16 bits; a signed sample as its two's complement). `extra` 1
// marks the last sample as associated alpha, 2 as unassociated alpha. Where tiles overhang the
// picture, their samples are 0x5a5a cut to the depth, which no reader should show.
struct Tiff {
    int photometric = 2;
    int bits = 8;
    int samples = 3;
    int planar = 1;          // 1 interleaved, 2 one plane a sample
    int sampleFormat = 1;    // 1 unsigned, 2 signed, 3 floating point
    int extra = 0;
    int orientation = 1;
    QSize tile{};            // tiles of this size (multiples of 16); strips when invalid
    QList<QRgb> colours{};   // the colour map of a palette picture (photometric 3)
};
bool writeTiff(const QString &path, const Tiff &tiff, QSize size, const std::function<int(int x, int y, int s)> &value);

// A WebP file as Qt writes it (one VP8 or VP8L chunk, or an extended file) made an extended one
// with an EXIF chunk that holds only the orientation tag, after "Exif\0\0" when `prefixed`.
QByteArray webpWithOrientation(const QByteArray &webp, int orientation, bool prefixed);

// A bitmap of 8 bits a pixel, its palette `colours`, whose pixel data are `data` compressed
// with `compression` (1 RLE8, 2 RLE4; 0 none).
QByteArray bmp(QSize size, const QList<QRgb> &colours, int compression, const QByteArray &data, int bits = 8);

} // namespace PictureFiles
