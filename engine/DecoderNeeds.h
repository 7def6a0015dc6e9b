#pragma once
// What a picture file's own header commits its decoder to, read before the decoder allocates
// anything: the buffers it holds beside the picture whatever the scale (a progressive or
// multi-scan JPEG's coefficients, a TIFF strip or tile), the bytes per pixel of the picture it
// gives (8 for 16-bit PNG and TIFF) and the least size of that picture (a GIF is decoded onto its
// whole screen). Headers read: JPEG, PNG, GIF and TIFF. Other formats count their picture at 32
// bits; the readers' allocation limit (allowLargePictures) bounds what their decoders allocate.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Engine {

struct DecoderNeeds {
    qint64 buffers = 0;
    int bytesPerPixel = 4;
    QSize canvas;   // valid when the picture is at least this large whatever is asked
};

// The needs of the decoder of `format` ("jpeg", "png", "gif", "tiff", …, as the picture reader
// names it) for the file; none when the header of one of the formats read here is cut off or
// unreadable (its decoder would refuse the file as well).
std::optional<DecoderNeeds> readDecoderNeeds(const QString &path, const QByteArray &format);

// The bytes the decoder holds to give a picture of `decoded` pixels (stored orientation).
qint64 decoderBytes(const DecoderNeeds &needs, QSize decoded);

} // namespace Engine
