#include "engine/BmpHeader.h"

#include "engine/ByteSource.h"

#include <QByteArray>
#include <QtEndian>

namespace Engine {

namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kCoreHeaderBytes = 12;   // the oldest header: 16-bit sides, 3-byte palette entries
constexpr int kInfoHeaderBytes = 40;

enum Compression { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

// Where the pixel data begin when the file header does not say: after the headers, the bit masks
// that follow a 40-byte header and the palette.
qint64 afterPalette(quint32 infoBytes, const BmpHeader &header, quint32 coloursUsed)
{
    const bool core = infoBytes == kCoreHeaderBytes;
    const qint64 masks = infoBytes != kInfoHeaderBytes ? 0 : header.compression == BitFields ? 12
        : header.compression == AlphaBitFields                                                 ? 16
                                                                                               : 0;
    const qint64 colours = header.bits > 8 ? 0 : coloursUsed ? coloursUsed : qint64(1) << header.bits;
    return kFileHeaderBytes + infoBytes + masks + colours * (core ? 3 : 4);
}

// Walks run-length data as the reader decodes them: runs and absolute runs within their row, rows
// within the picture, deltas that stay inside it. Whole at the end-of-picture mark (the pixels it
// leaves out are the background), or when the data end with every row given.
bool runsAreWhole(QIODevice &file, const BmpHeader &header)
{
    const qint64 width = header.size.width();
    const qint64 height = header.size.height();
    const bool nibbles = header.compression == Rle4;
    ByteSource data(file, header.pixels);
    qint64 x = 0;
    qint64 y = 0;
    for (;;) {
        const int count = data.next();
        const int code = data.next();
        if (count < 0 || code < 0)
            return y >= height || (y == height - 1 && x == width);
        if (count > 0 || code >= 3) {   // a run, or `code` pixels given one by one
            const qint64 run = count > 0 ? count : code;
            if (y >= height || x + run > width)
                return false;
            x += run;
            if (count == 0) {
                const qint64 bytes = nibbles ? (run + 1) / 2 : run;
                if (!data.skip(bytes + bytes % 2))
                    return false;
            }
        } else if (code == 0) {   // end of row
            x = 0;
            if (++y > height)
                return false;
        } else if (code == 1) {   // end of picture
            return true;
        } else {                  // delta: right and up
            const int right = data.next();
            const int up = data.next();
            x += right;
            y += up;
            if (right < 0 || up < 0 || x > width || y >= height)
                return false;
        }
    }
}

} // namespace

std::optional<BmpHeader> readBmpHeader(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    const QByteArray head = file.read(kFileHeaderBytes + kInfoHeaderBytes);
    if (head.size() < kFileHeaderBytes + kCoreHeaderBytes || !head.startsWith("BM"))
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(head.constData());
    const quint32 offset = qFromLittleEndian<quint32>(bytes + 10);
    const uchar *info = bytes + kFileHeaderBytes;
    const quint32 infoBytes = qFromLittleEndian<quint32>(info);
    BmpHeader header;
    quint32 coloursUsed = 0;
    if (infoBytes == kCoreHeaderBytes) {
        header.size = QSize(qFromLittleEndian<quint16>(info + 4), qFromLittleEndian<quint16>(info + 6));
        header.bits = qFromLittleEndian<quint16>(info + 10);
    } else {
        if (head.size() < kFileHeaderBytes + kInfoHeaderBytes)
            return std::nullopt;
        const qint32 width = qFromLittleEndian<qint32>(info + 4);
        const qint64 height = qFromLittleEndian<qint32>(info + 8);
        if (width < 0 || height == std::numeric_limits<qint32>::min())
            return std::nullopt;
        header.size = QSize(width, int(std::abs(height)));
        header.bits = qFromLittleEndian<quint16>(info + 14);
        header.compression = int(qFromLittleEndian<quint32>(info + 16));
        coloursUsed = qFromLittleEndian<quint32>(info + 32);
    }
    header.pixels = offset ? offset : afterPalette(infoBytes, header, coloursUsed);
    return header;
}

bool bmpIsWhole(QIODevice &file, const BmpHeader &header)
{
    switch (header.compression) {
    case None:
    case BitFields:
    case AlphaBitFields: {
        // The last row needs its pixels, not the padding that ends it.
        const qint64 bits = qint64(header.size.width()) * header.bits;
        const qint64 row = (bits + 31) / 32 * 4;
        const qint64 rows = header.size.height();
        return rows == 0 || header.pixels + row * (rows - 1) + (bits + 7) / 8 <= file.size();
    }
    case Rle8:
    case Rle4:
        return runsAreWhole(file, header);
    default:
        return true;   // a compression the reader refuses itself
    }
}

} // namespace Engine
