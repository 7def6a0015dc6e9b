#pragma once
// The TIFF pictures Qt's reader decodes wrong, decoded here through libtiff. Qt's reader reads
// planar 16-bit RGB samples as if interleaved (garbled, differently from run to run), signed
// samples as unsigned (off by half the range) and CIELab colour through libtiff's rough
// conversion. Here a planar picture is gathered plane by plane, a signed sample is its value plus
// half the range, and CIELab is converted to sRGB exactly (D65 white, as sRGB's).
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
};

// Who decodes a TIFF picture: Qt's reader, the decoder here, or nobody: floating-point samples in
// planes, which Qt's reader garbles and nothing here reads, and signed or CIELab samples of other
// depths than 8 and 16 bits.
enum class TiffDecoder { Reader, Here, Refused };
TiffDecoder tiffDecoder(const TiffLayout &layout);

// The first picture of the file as stored (its orientation not applied), Format_ARGB32 (or
// Format_ARGB32_Premultiplied for associated alpha) where it has alpha, else Format_RGB32, in the
// colour space of its ICC profile where Qt reads the profile; null when the file cannot be read
// whole or holds samples the decoder here does not read (grey, RGB or CIELab, 8 or 16 bits,
// integers), or whose size is not `stored`, the size the decode gate counted (nothing is allocated
// then). `name` names the file in libtiff's messages.
QImage readTiff(QIODevice &device, const QString &name, QSize stored);

} // namespace Engine
