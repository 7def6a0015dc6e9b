#include "engine/BmpHeader.h"

#include "engine/BmpRuns.h"
#include "engine/ByteSource.h"

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace Engine {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kCoreHeaderBytes = 12;   // the oldest header: 16-bit sides, 3-byte palette entries
constexpr int kInfoHeaderBytes = 40;
constexpr int kMaxInfoBytes = 124;

// Compression 4 is JPEG data in the headers of 40 bytes and more, 24-bit run-length codes in the
// later headers of the oldest kind.
enum Compression : quint32 { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Rle24 = 4, AlphaBitFields = 6 };

// The header sizes whose fields after the compression are the bit masks (red, green, blue from 52
// bytes, alpha from 56); the other sizes from 16 to 64 bytes are the later headers of the oldest
// kind, whose compression 3 is a Huffman code.
bool hasMaskFields(quint32 infoBytes) { return infoBytes == 52 || infoBytes == 56 || infoBytes == 108 || infoBytes == 124; }

bool isKnownSize(quint32 infoBytes)
{
    return infoBytes == kCoreHeaderBytes || (infoBytes >= 16 && infoBytes <= 64) || infoBytes == 108 || infoBytes == kMaxInfoBytes;
}

// The masks of pixels stored without masks of their own: 5-5-5 for 16 bits, bytes for 24 and 32.
std::array<quint32, 4> plainMasks(int bits)
{
    if (bits == 16)
        return {0x7c00, 0x03e0, 0x001f, 0};
    return {0xff0000, 0xff00, 0xff, 0};
}

// The coding of the compression and depth; none where they do not go together or the compression
// is none read here.
std::optional<BmpCoding> codingOf(quint32 compression, int bits, bool windowsHeader)
{
    const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    const bool direct = bits == 16 || bits == 24 || bits == 32;
    switch (compression) {
    case None:
        return indexed ? BmpCoding::Indices : direct ? std::optional(BmpCoding::Masks) : std::nullopt;
    case Rle8:
        return bits == 8 ? std::optional(BmpCoding::Runs) : std::nullopt;
    case Rle4:
        return bits == 4 ? std::optional(BmpCoding::Runs) : std::nullopt;
    case BitFields:
    case AlphaBitFields:
        return windowsHeader && direct ? std::optional(BmpCoding::Masks) : std::nullopt;
    case Rle24:
        return !windowsHeader && bits == 24 ? std::optional(BmpCoding::Runs) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The palette's entries read and where the pixels begin. A later header states its palette: the
// colours it lists (a count past the depth's counts as the depth's), else one entry for each value
// of the depth. The palette is read whole, and pixels said to begin inside it begin at its end, so
// that no byte serves as both palette and pixels. Above 8 bits what a header lists is no palette
// of the pixels: they begin at the offset. The oldest header states none: its palette reaches to
// the pixels (without an offset, as in an icon's entry, it has every entry of the depth).
// `offset` 0: none given.
void placePalette(BmpHeader &header, bool core, quint32 listed, quint32 offset)
{
    const qint64 depthColours = header.bits <= 8 ? qint64(1) << header.bits : 0;
    if (core) {
        const qint64 room = offset ? (offset - header.palette) / header.colourBytes : depthColours;
        header.colours = int(std::min(room, depthColours));
        header.pixels = offset ? qint64(offset) : header.palette + depthColours * header.colourBytes;
        return;
    }
    const qint64 stated = header.bits > 8 ? listed : listed ? std::min<qint64>(listed, depthColours) : depthColours;
    const qint64 end = header.palette + stated * header.colourBytes;
    header.colours = int(std::min(stated, depthColours));
    header.pixels = header.bits <= 8 ? std::max<qint64>(offset, end) : offset ? qint64(offset) : end;
}

// The header at `at`. `offset` is where the file header says the pixels begin (0: after the
// palette).
std::optional<BmpHeader> readInfo(QIODevice &file, qint64 at, quint32 offset)
{
    if (!file.seek(at))
        return std::nullopt;
    const QByteArray head = file.read(kMaxInfoBytes + 16);
    if (head.size() < 4)
        return std::nullopt;
    const auto *info = reinterpret_cast<const uchar *>(head.constData());
    const quint32 infoBytes = qFromLittleEndian<quint32>(info);
    if (!isKnownSize(infoBytes) || head.size() < qsizetype(infoBytes))
        return std::nullopt;
    // The fields a shorter header of the later kinds leaves out are 0.
    QByteArray fields = head.left(infoBytes);
    fields.resize(kMaxInfoBytes, '\0');
    const auto *f = reinterpret_cast<const uchar *>(fields.constData());
    BmpHeader header;
    const bool core = infoBytes == kCoreHeaderBytes;
    quint32 compression = None;
    quint32 listed = 0;
    if (core) {
        header.size = QSize(qFromLittleEndian<quint16>(f + 4), qFromLittleEndian<quint16>(f + 6));
        header.bits = qFromLittleEndian<quint16>(f + 10);
        header.colourBytes = 3;
    } else {
        const qint32 width = qFromLittleEndian<qint32>(f + 4);
        const qint32 height = qFromLittleEndian<qint32>(f + 8);
        if (width < 0 || height == std::numeric_limits<qint32>::min())
            return std::nullopt;
        header.size = QSize(width, height < 0 ? -height : height);
        header.topDown = height < 0;
        header.bits = qFromLittleEndian<quint16>(f + 14);
        compression = qFromLittleEndian<quint32>(f + 16);
        listed = qFromLittleEndian<quint32>(f + 32);
        header.pixelsPerMetre = QSize(qFromLittleEndian<qint32>(f + 24), qFromLittleEndian<qint32>(f + 28));
    }
    const bool windowsHeader = infoBytes == kInfoHeaderBytes || hasMaskFields(infoBytes);
    const std::optional<BmpCoding> coding = codingOf(compression, header.bits, windowsHeader);
    if (!coding || header.size.isEmpty())
        return std::nullopt;
    header.coding = *coding;
    header.masks = plainMasks(header.bits);

    // Masks of their own follow a 40-byte header, or are among the fields of the longer ones.
    qint64 masksBytes = 0;
    if (compression == BitFields || compression == AlphaBitFields) {
        const bool alpha = compression == AlphaBitFields || infoBytes >= 56;
        const uchar *masks = f + kInfoHeaderBytes;
        if (infoBytes == kInfoHeaderBytes) {
            masksBytes = alpha ? 16 : 12;
            if (head.size() < kInfoHeaderBytes + masksBytes)
                return std::nullopt;
            masks = info + kInfoHeaderBytes;
        }
        for (int c = 0; c < (alpha ? 4 : 3); ++c)
            header.masks[size_t(c)] = qFromLittleEndian<quint32>(masks + 4 * c);
        header.masks[3] = alpha ? header.masks[3] : 0;
    }

    // 32-bit pixels stored without masks of their own keep the alpha that the alpha mask of a
    // 108- or 124-byte header names; the colours stay the plain bytes.
    if (compression == None && header.bits == 32 && infoBytes >= 108) {
        header.masks[3] = qFromLittleEndian<quint32>(f + 52);
        header.zeroAlphaIsOpaque = true;
    }

    header.palette = at + infoBytes + masksBytes;
    if (offset != 0 && offset < header.palette)
        return std::nullopt;   // pixels inside the headers
    placePalette(header, core, listed, offset);
    return header;
}

} // namespace

std::optional<BmpHeader> readBmpHeader(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kFileHeaderBytes);
    if (head.size() < kFileHeaderBytes || !head.startsWith("BM"))
        return std::nullopt;
    return readInfo(file, kFileHeaderBytes, qFromLittleEndian<quint32>(head.constData() + 10));
}

std::optional<BmpHeader> readIconBmpHeader(QIODevice &file, qint64 at)
{
    std::optional<BmpHeader> header = readInfo(file, at, 0);
    if (!header || header->coding == BmpCoding::Runs || header->size.height() < 2)
        return std::nullopt;
    header->size.setHeight(header->size.height() / 2);
    return header;
}

bool bmpIsWhole(QIODevice &file, const BmpHeader &header)
{
    if (header.coding == BmpCoding::Runs) {
        ByteSource data(file, header.pixels);
        return walkBmpRuns(data, header.size, header.bits, [](int, int, int) {}).whole;
    }
    // The last row needs its pixels, not the padding that ends it.
    const qint64 rows = header.size.height();
    const qint64 last = (qint64(header.size.width()) * header.bits + 7) / 8;
    return header.pixels + bmpRowBytes(header.size.width(), header.bits) * (rows - 1) + last <= file.size();
}

} // namespace Engine
