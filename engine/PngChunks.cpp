#include "engine/PngChunks.h"

#include "engine/PixelLimits.h"

#include <QByteArray>
#include <QtEndian>
#include <zlib.h>

#include <algorithm>

namespace Engine {

namespace {

constexpr qint64 kSignatureBytes = 8;
constexpr qint64 kChunkHeaderBytes = 8;   // length and type; the data and a checksum follow

bool isAncillary(const QByteArray &type) { return (type.at(0) & 0x20) != 0; }

// Colour types of the image header.
enum ColourType { Grey = 0, Palette = 3 };

// The ancillary chunks the library keeps; zTXt, iTXt and iCCP may hold a compressed payload.
constexpr const char *kKept[] = {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "eXIf"};

bool isKept(const QByteArray &type)
{
    return std::any_of(std::begin(kKept), std::end(kKept), [&type](const char *kept) { return type == kept; });
}

// Where the compressed payload of a zTXt, iTXt or iCCP chunk begins (after its keyword and, for
// iTXt, its compression flag and method, language tag and translated keyword); none when the chunk
// holds none or its fields do not end within `head`, its first bytes.
std::optional<qsizetype> compressedPayload(const QByteArray &type, const QByteArray &head)
{
    if (type != "zTXt" && type != "iTXt" && type != "iCCP")
        return std::nullopt;
    const qsizetype keyword = head.indexOf('\0');
    if (keyword < 0)
        return std::nullopt;
    if (type != "iTXt")
        return keyword + 2;   // the compression method follows the keyword
    if (keyword + 2 >= head.size() || head.at(keyword + 1) == 0)
        return std::nullopt;  // compression flag 0: the text as it is
    const qsizetype language = head.indexOf('\0', keyword + 3);
    const qsizetype translated = language < 0 ? -1 : head.indexOf('\0', language + 1);
    return translated < 0 ? std::nullopt : std::optional<qsizetype>(translated + 1);
}

// The bytes a zlib stream inflates to, counted a block at a time and up to `limit`.
qint64 inflatedBytes(QIODevice &device, qint64 from, qint64 bytes, qint64 limit)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK || !device.seek(from))
        return 0;
    QByteArray out(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    int state = Z_OK;
    while (state == Z_OK && bytes > 0 && total <= limit) {
        QByteArray in = device.read(std::min<qint64>(bytes, 64 * 1024));
        if (in.isEmpty())
            break;
        bytes -= in.size();
        stream.next_in = reinterpret_cast<Bytef *>(in.data());
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            state = inflate(&stream, Z_NO_FLUSH);
            total += out.size() - stream.avail_out;
        } while (state == Z_OK && stream.avail_out == 0 && total <= limit);
    }
    inflateEnd(&stream);
    return std::min(total, limit);
}

// What the library keeps of a chunk of `bytes` at `data`. A compressed payload is counted inflated
// while what is kept in all stays below what any picture may hold; beyond that the picture is
// refused anyway and the rest is counted as it lies.
qint64 keptBytes(QIODevice &device, const QByteArray &type, qint64 data, qint64 bytes, qint64 keptSoFar)
{
    if (keptSoFar * kPngHeldCopies > kMaxDecodeBytes || !device.seek(data))
        return bytes;
    const std::optional<qsizetype> payload = compressedPayload(type, device.read(std::min<qint64>(bytes, 1024)));
    if (!payload || *payload > bytes)
        return bytes;
    return *payload + inflatedBytes(device, data + *payload, bytes - *payload, kMaxPngAncillaryBytes);
}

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
        if (isKept(type)) {
            qint64 &sum = imageData ? header.keptAfterImageData : header.keptBeforeImageData;
            sum += keptBytes(device, type, data, bytes, header.keptBeforeImageData + header.keptAfterImageData);
        }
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
