#include "engine/PngChunks.h"

#include <QByteArray>
#include <QtEndian>

namespace Engine {

namespace {

constexpr qint64 kSignatureBytes = 8;
constexpr qint64 kChunkHeaderBytes = 8;   // length and type; the data and a checksum follow

bool isAncillary(const QByteArray &type) { return (type.at(0) & 0x20) != 0; }

// Colour types of the image header.
enum ColourType { Grey = 0, Palette = 3 };

} // namespace

std::optional<PngHeader> readPngHeader(QIODevice &device, PngStream stream, PngWalk walk)
{
    const qint64 offset = stream.offset;
    const qint64 end = stream.offset + stream.bytes;
    if (!device.seek(offset) || device.read(kSignatureBytes) != QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
        return std::nullopt;
    PngHeader header;
    bool imageData = false;
    for (qint64 at = offset + kSignatureBytes; at + kChunkHeaderBytes <= end;) {
        if (!device.seek(at))
            return std::nullopt;
        const QByteArray chunk = device.read(kChunkHeaderBytes);
        if (chunk.size() != kChunkHeaderBytes)
            return std::nullopt;
        const qint64 bytes = qFromBigEndian<quint32>(chunk.constData());
        const QByteArray type = chunk.mid(4);
        const qint64 data = at + kChunkHeaderBytes;
        // A missing checksum at the very end is let pass, as the reader does.
        if (data + bytes > end)
            return std::nullopt;
        if (at == offset + kSignatureBytes) {
            const QByteArray fields = device.read(13);
            if (type != "IHDR" || bytes != 13 || fields.size() != 13)
                return std::nullopt;
            header.size = QSize(int(qFromBigEndian<quint32>(fields.constData()) & 0x7fffffff),
                                int(qFromBigEndian<quint32>(fields.constData() + 4) & 0x7fffffff));
            header.bitDepth = static_cast<unsigned char>(fields.at(8));
            header.colourType = static_cast<unsigned char>(fields.at(9));
        }
        if (!imageData && isAncillary(type) && bytes > kMaxPngAncillaryBytes)
            return std::nullopt;
        if (type == "IEND")
            break;
        imageData = imageData || type == "IDAT";
        if (imageData && walk == PngWalk::ToImageData)
            break;
        header.transparency = header.transparency || (!imageData && type == "tRNS");
        at = data + bytes + 4;
    }
    if (!header.size.isValid())
        return std::nullopt;
    return header;
}

// As Qt's reader chooses the picture it fills: grey and palette pictures stay one byte (or one
// bit) a pixel, 16-bit pictures 16 bits a sample.
int pngPictureBits(const PngHeader &header)
{
    const int depth = header.bitDepth;
    if (header.colourType == Grey) {
        if (depth == 1)
            return 1;
        if (depth == 16)
            return header.transparency ? 64 : 16;
        return 8;
    }
    if (header.colourType == Palette)
        return depth == 1 ? 1 : 8;
    return depth == 16 ? 64 : 32;
}

} // namespace Engine
