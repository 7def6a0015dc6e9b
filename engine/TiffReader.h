#pragma once
// The TIFF pictures Qt's reader decodes wrong or refuses, decoded here through libtiff. Qt's reader
// reads planar 16-bit RGB samples as if interleaved (garbled, differently from run to run), signed
// samples as unsigned (off by half the range), CIELab colour through libtiff's rough conversion
// and grey with alpha as opaque, and refuses a tiled picture whose tile holds more bytes than its own picture (tiles
// that overhang a small picture: 112 x 48 in 128-pixel tiles). Here a planar picture is gathered
// plane by plane, a signed sample is its value plus half the range, CIELab is converted to sRGB
// exactly (D65 white, as sRGB's), and tiles are cut to the picture.
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace Engine {

// What a TIFF directory says of its samples.
struct TiffLayout {
    quint64 photometric = 0;
    quint64 bits = 1;
    quint64 sampleFormat = 1;   // 1 unsigned, 2 signed, 3 floating point
    quint64 planar = 1;         // 1 interleaved, 2 one plane a sample
    quint64 samples = 1;        // a pixel's
};

// Who decodes a TIFF picture: Qt's reader, the decoder here, or nobody: floating-point samples in
// planes, which Qt's reader garbles and nothing here reads, and signed or CIELab samples of other
// depths than 8 and 16 bits. Grey pictures of 8 or 16 bits that Qt's reader hands to libtiff's
// conversion (all but a single sample of 8 bits, or of 16 with black at zero) are decoded here:
// Qt's reader drops their alpha, and that conversion reads tiles overhanging the picture on the
// right from the wrong place and takes a 16-bit level's high byte.
enum class TiffDecoder { Reader, Here, Refused };
TiffDecoder tiffDecoder(const TiffLayout &layout);

// Whether the file's first picture is stored in tiles.
bool tiffIsTiled(QIODevice &device);

// The first picture of the file as stored (its orientation not applied), Format_ARGB32 (or
// Format_ARGB32_Premultiplied for associated alpha, and for 16-bit colours, premultiplied at 16
// bits as Qt premultiplies its 16-bit pictures) where it has alpha, else Format_RGB32, in the
// colour space of its ICC profile where Qt reads the profile. Grey, RGB and CIELab samples of 8
// or 16 bits, integers, are read here; other unsigned samples libtiff converts (1 to 4 bits,
// palettes, CMYK) are read through its own conversion (premultiplied where they have alpha).
// Null when the file cannot be read whole or holds other samples, or when its size is not
// `stored`, the size the decode gate counted (nothing is allocated then). `name` names the file
// in libtiff's messages.
QImage readTiff(QIODevice &device, const QString &name, QSize stored);

} // namespace Engine
