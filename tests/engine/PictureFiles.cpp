/*
 * Builds small GIF, TGA, WebP and BMP files as bytes in memory, and writes TIFF files through
 * libtiff, for tests that need an exact file layout. The little-endian packers serve the
 * byte-level formats. gif() joins a 256-entry colour table, an optional graphic control extension,
 * an image descriptor and the output of lzwOfLiterals() cut up by subBlocks(); gifImageData()
 * walks that same fixed layout back. writeTiff() sets libtiff's tags from a Tiff and fills each
 * strip or tile with rows that tiffRow() packs from the caller's sample function.
 */
#include "PictureFiles.h"

#include "EngineTestSupport.h"

#include <QFile>
#include <QtEndian>
#include <tiffio.h>

#include <cstring>
#include <vector>

namespace PictureFiles {

namespace {

QByteArray littleEndian16(int value)
{
    QByteArray bytes(2, '\0');
    // Only the low 16 bits are kept, low byte first: 0x1234 gives the bytes 34 12.
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// LZW codes of single pixels only (no string is ever reused), as a decoder reads them: the code
// width grows as its table does, and a clear code starts the table again before it is full.
QByteArray lzwOfLiterals(const QImage &indexed, int rootBits)
{
    // For rootBits 8 the clear code is 256 and the end code 257, codes start 9 bits wide, and the
    // first free table slot is 258.
    const int clear = 1 << rootBits;
    QByteArray out;
    quint32 bits = 0;
    int held = 0;
    int width = rootBits + 1;
    int next = clear + 2;
    bool first = true;
    // New code bits go above the bits still held, and whole bytes leave from the bottom. At most 7
    // bits are held before a code of up to 12 bits is added, so 32 bits are enough.
    const auto put = [&](int code) {
        bits |= quint32(code) << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8)
            out += char(bits & 0xff);
    };
    put(clear);
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            put(indexed.pixelIndex(x, y));
            // A decoder adds no table entry for the first code after a clear, so that code does
            // not advance next. After 254 more literals next reaches 512, and the following codes
            // are 10 bits wide, matching when the decoder widens.
            if (!first && ++next == 1 << width && width < 12)
                ++width;
            first = false;
            // The clear is written at the current width, before the decoder's 12-bit table can
            // fill; then both sides restart from 9-bit codes.
            if (next == 4095) {
                put(clear);
                width = rootBits + 1;
                next = clear + 2;
                first = true;
            }
        }
    }
    put(clear + 1);
    // The last partial byte is padded with zero bits above the final code.
    if (held > 0)
        out += char(bits & 0xff);
    return out;
}

QByteArray subBlocks(const QByteArray &data)
{
    QByteArray out;
    // 600 bytes become blocks of 255, 255 and 90 bytes, each after its size byte, followed by the
    // zero-length block that ends the data.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size()) + block;
    }
    return out + char(0);
}

} // namespace

QByteArray gif(const QImage &frame, QSize screen, int disposal)
{
    // Qt may reduce the colours when converting; the written indices are those of the converted
    // picture.
    const QImage indexed = frame.convertToFormat(QImage::Format_Indexed8);
    screen = screen.isValid() ? screen : frame.size();
    QByteArray bytes = "GIF89a" + littleEndian16(screen.width()) + littleEndian16(screen.height());
    // The two zero bytes are the background colour index and the aspect ratio.
    bytes += QByteArray("\xf7\x00\x00", 3);   // a table of 256 colours follows
    for (int i = 0; i < 256; ++i) {
        // Entries beyond the picture's own palette are filled with black.
        const QRgb colour = i < indexed.colorCount() ? indexed.color(i) : 0;
        bytes += char(qRed(colour)) + QByteArray(1, char(qGreen(colour))) + char(qBlue(colour));
    }
    if (disposal)
        bytes += QByteArray("\x21\xf9\x04", 3) + char(disposal << 2) + QByteArray(4, '\0');
    bytes += ',' + littleEndian16(0) + littleEndian16(0) + littleEndian16(frame.width()) + littleEndian16(frame.height());
    // No local colour table and no interlacing.
    bytes += char(0);
    bytes += char(8);   // LZW root code size
    return bytes + subBlocks(lzwOfLiterals(indexed, 8)) + ';';
}

qsizetype gifImageData(const QByteArray &gif)
{
    // 13 bytes of header and screen descriptor plus a 768-byte colour table give 781. A graphic
    // control extension adds 8 bytes, and the image descriptor (10) plus the code-size byte (1)
    // follow, giving 792 without the extension and 800 with it.
    qsizetype at = 13 + 3 * 256;
    if (gif.at(at) == '!')
        at += 8;
    return at + 10 + 1;
}

QByteArray tga(const QImage &picture, int bits, const QByteArray &imageId, bool topDown)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const bool alpha = picture.hasAlphaChannel();
    // 16-bit pixels carry a single alpha bit; other depths announce 8 alpha bits in the
    // descriptor.
    const int alphaBits = !alpha ? 0 : bits == 16 ? 1 : 8;
    // ID length, no colour map, image type 2 (uncompressed true colour), then a zero colour-map
    // specification and origin, completing the 18-byte header with the fields below.
    QByteArray bytes = char(imageId.size()) + QByteArray("\x00\x02", 2) + QByteArray(9, '\0');
    bytes += littleEndian16(argb.width()) + littleEndian16(argb.height());
    bytes += char(bits);
    bytes += char((topDown ? 0x20 : 0) | alphaBits);
    bytes += imageId;
    for (int row = 0; row < argb.height(); ++row) {
        // Without topDown the rows are stored from the bottom, so the first stored row is the
        // picture's last.
        const int y = topDown ? row : argb.height() - 1 - row;
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            if (bits == 16) {
                // Each channel keeps its top 5 bits: red 255 gives 31 << 10 = 0x7c00.
                const int value = (qAlpha(p) >= 128 ? 0x8000 : 0) | (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | qBlue(p) >> 3;
                bytes += littleEndian16(value);
                continue;
            }
            bytes += char(qBlue(p)) + QByteArray(1, char(qGreen(p))) + char(qRed(p));
            if (bits == 32)
                bytes += char(qAlpha(p));
        }
    }
    // The footer has zero extension and developer offsets, then the 18-byte signature with its dot
    // and NUL.
    return bytes + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18);
}

namespace {

// Samples `count` pixels long from (x, y), of one plane (`plane`) or interleaved (-1), packed as
// a TIFF row stores them: below 8 bits from each byte's top, 16 and 32 bits in the machine's order.
std::vector<uchar> tiffRow(const Tiff &spec, QSize size, int x, int y, int count, int plane,
                           const std::function<int(int x, int y, int s)> &value)
{
    const int perPixel = plane < 0 ? spec.samples : 1;
    const qint64 samples = qint64(count) * perPixel;
    const int depthMask = spec.bits >= 32 ? -1 : spec.bits >= 16 ? 0xffff : (1 << spec.bits) - 1;
    // Rounded up to whole bytes: ten 1-bit samples take 2 bytes. The vector starts zeroed, which
    // the OR packing below relies on.
    std::vector<uchar> row(size_t((samples * spec.bits + 7) / 8));
    for (qint64 i = 0; i < samples; ++i) {
        const int px = x + int(i / perPixel);
        const int s = plane < 0 ? int(i % perPixel) : plane;
        // Positions past the picture's edge, as in an overhanging tile, take 0x5a5a cut to the
        // depth: 0x5a at 8 bits.
        const int v = (px < size.width() && y < size.height() ? value(px, y, s) : 0x5a5a) & depthMask;
        if (spec.bits == 32) {
            const auto sample = uint32_t(v);
            std::memcpy(&row[size_t(i) * 4], &sample, 4);
        } else if (spec.bits == 16) {
            const auto sample = uint16_t(v);
            std::memcpy(&row[size_t(i) * 2], &sample, 2);
        } else {
            const qint64 bit = i * spec.bits;
            // The first sample fills the top of the byte: at 4 bits, sample 1 has bit 4 and shift
            // 8 - 4 - 4 = 0, so it takes the low nibble.
            row[size_t(bit / 8)] |= uchar(v << (8 - spec.bits - bit % 8));
        }
    }
    return row;
}

} // namespace

bool writeTiff(const QString &path, const Tiff &spec, QSize size, const std::function<int(int x, int y, int s)> &value)
{
    // When libtiff cannot open the path, nothing is written and false is returned.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spec.samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(spec.bits));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(spec.photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(spec.planar));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, uint16_t(spec.sampleFormat));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(spec.orientation));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    if (spec.tile.isValid()) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(spec.tile.width()));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(spec.tile.height()));
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
    }
    if (spec.extra) {
        // Any nonzero extra other than 1 is written as unassociated alpha.
        const uint16_t kind = spec.extra == 1 ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
    }
    if (!spec.colours.isEmpty()) {
        // Three arrays of 2^bits entries each (red, green, then blue); 8-bit channels are scaled
        // by 257 so that 255 becomes 65535. Entries beyond the given colours stay zero.
        std::vector<uint16_t> map(size_t(3) << spec.bits);
        const size_t entries = size_t(1) << spec.bits;
        for (size_t i = 0; i < entries && i < size_t(spec.colours.size()); ++i) {
            const QRgb c = spec.colours[qsizetype(i)];
            map[i] = uint16_t(qRed(c) * 257);
            map[entries + i] = uint16_t(qGreen(c) * 257);
            map[2 * entries + i] = uint16_t(qBlue(c) * 257);
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + entries, map.data() + 2 * entries);
    }
    // With one plane per sample, the whole picture is written once per sample, each pass taking
    // only that sample.
    const int planes = spec.planar == 2 ? spec.samples : 1;
    bool written = true;
    for (int plane = 0; plane < planes; ++plane) {
        const int rowPlane = spec.planar == 2 ? plane : -1;
        if (!spec.tile.isValid()) {
            for (int y = 0; y < size.height(); ++y) {
                std::vector<uchar> row = tiffRow(spec, size, 0, y, size.width(), rowPlane, value);
                // After the first failure written stays false, and the && stops any further
                // scanline from being written.
                written = written && TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane)) == 1;
            }
            continue;
        }
        // Tiles cover whole tile sizes, so the last column and row may reach past the picture and
        // get tiffRow's filler.
        for (int ty = 0; ty < size.height(); ty += spec.tile.height()) {
            for (int tx = 0; tx < size.width(); tx += spec.tile.width()) {
                std::vector<uchar> tile;
                for (int r = 0; r < spec.tile.height(); ++r) {
                    const std::vector<uchar> row = tiffRow(spec, size, tx, ty + r, spec.tile.width(), rowPlane, value);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                written = written && TIFFWriteTile(tiff, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)) > 0;
            }
        }
    }
    // The file is closed on failure too; the result reports whether every strip or tile was
    // written.
    TIFFClose(tiff);
    return written;
}

QByteArray webpWithOrientation(const QByteArray &webp, int orientation, bool prefixed)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        // Fourcc, payload size, payload, then a pad byte when the size is odd; the stored size
        // leaves the pad out.
        return QByteArray(type, 4) + littleEndian32(quint32(data.size())) + data + QByteArray(data.size() % 2, '\0');
    };
    const QByteArray exif = chunk("EXIF", (prefixed ? QByteArray("Exif\0\0", 6) : QByteArray()) + TestPictures::orientationExif(orientation));
    // Drops the 12-byte RIFF header, keeping the chunks that follow "WEBP".
    QByteArray chunks = webp.mid(12);
    if (chunks.startsWith("VP8X")) {
        // Byte 8 of the chunks is the first byte of the VP8X payload, its flags.
        chunks[8] = char(chunks[8] | 0x08);   // EXIF data follow
    } else {
        // The picture's size from its VP8 or VP8L chunk, for the extended header.
        const auto *data = reinterpret_cast<const uchar *>(chunks.constData() + 8);
        QSize size;
        if (chunks.startsWith("VP8L")) {
            const quint32 bits = qFromLittleEndian<quint32>(data + 1);
            // After the signature byte, VP8L stores width - 1 and height - 1 in consecutive 14-bit
            // fields.
            size = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
        } else {
            // A VP8 key frame has a 3-byte frame tag and a 3-byte start code, then the 14-bit
            // width and height, whose top two bits are a scale and are masked off.
            size = QSize(qFromLittleEndian<quint16>(data + 6) & 0x3fff, qFromLittleEndian<quint16>(data + 8) & 0x3fff);
        }
        // VP8X stores each side minus one in 24 bits: 640 gives 639, the bytes 7f 02 00.
        const auto side = [](int length) { return littleEndian32(quint32(length - 1)).left(3); };
        chunks = chunk("VP8X", QByteArray("\x08\0\0\0", 4) + side(size.width()) + side(size.height())) + chunks;
    }
    // The RIFF size counts "WEBP" and every chunk after it, the EXIF chunk last.
    const QByteArray body = "WEBP" + chunks + exif;
    return "RIFF" + littleEndian32(quint32(body.size())) + body;
}

QByteArray bmp(QSize size, const QList<QRgb> &colours, int compression, const QByteArray &data, int bits)
{
    QByteArray palette;
    for (QRgb colour : colours)
        palette += char(qBlue(colour)) + QByteArray(1, char(qGreen(colour))) + char(qRed(colour)) + QByteArray(1, '\0');
    // Pixel data start after the 14-byte file header, the 40-byte info header and 4 bytes per
    // colour: 16 colours give 118.
    const quint32 pixels = quint32(14 + 40 + palette.size());
    QByteArray info = littleEndian32(40) + littleEndian32(quint32(size.width())) + littleEndian32(quint32(size.height()));
    // One plane, then the bit depth, compression and pixel data size.
    info += littleEndian16(1) + littleEndian16(bits) + littleEndian32(quint32(compression)) + littleEndian32(quint32(data.size()));
    info += littleEndian32(2835) + littleEndian32(2835) + littleEndian32(quint32(colours.size())) + littleEndian32(0);
    // The file size is the pixel offset plus the data; the reserved field is zero.
    return "BM" + littleEndian32(pixels + quint32(data.size())) + littleEndian32(0) + littleEndian32(pixels) + info
        + palette + data;
}

} // namespace PictureFiles
