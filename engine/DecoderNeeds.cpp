#include "engine/DecoderNeeds.h"

#include "engine/BmpHeader.h"
#include "engine/IconEntries.h"
#include "engine/JpegFrame.h"
#include "engine/Orientation.h"
#include "engine/PngChunks.h"
#include "engine/PngReader.h"
#include "engine/TgaReader.h"
#include "engine/TiffDirectory.h"
#include "engine/TiffReader.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Engine {

namespace {

// Sizes from a damaged header can be far beyond any memory: products saturate there.
qint64 saturatedBytes(double bytes) { return bytes < double(qint64(1) << 62) ? qint64(bytes) : qint64(1) << 62; }

qint64 pixelsOf(QSize size) { return qint64(size.width()) * size.height(); }

constexpr quint64 kIntMax = quint64(std::numeric_limits<int>::max());

DecoderNeeds pictureOf(int bits)
{
    DecoderNeeds needs;
    needs.pictureBits = bits;
    return needs;
}

// A grey JPEG is decoded to one byte a pixel, any other to 32 bits; a progressive or multi-scan
// one holds every coefficient beside it.
std::optional<DecoderNeeds> jpegNeeds(QIODevice &file)
{
    const std::optional<JpegFrame> frame = readJpegFrame(file);
    if (!frame)
        return std::nullopt;
    DecoderNeeds needs = pictureOf(frame->components == 1 ? 8 : 32);
    needs.buffers = frame->wholeBuffer ? frame->coefficientBytes : 0;
    return needs;
}

// The size is read here: the reader reads every chunk before the image data (and takes their
// texts into memory) to tell it. No orientation: the reader reads none.
std::optional<DecoderNeeds> pngNeeds(QIODevice &file)
{
    const PngStream stream{0, file.size()};
    const std::optional<PngHeader> header = readPngHeader(file, stream);
    if (!header)
        return std::nullopt;
    DecoderNeeds needs = pictureOf(pngDecodedBits(*header));
    needs.buffers = kPngHeldCopies * header->keptBeforeImageData;
    needs.size = header->size;
    needs.transformation = QImageIOHandler::TransformationNone;
    needs.decoder = pngIsDecodedHere(*header) ? PictureDecoder::Png : PictureDecoder::Reader;
    needs.png = stream;
    return needs;
}

// The picture is the logical screen (or, for a screen of no size, what the first frame covers),
// and a copy of what the first frame covers when that frame is to be undone.
std::optional<DecoderNeeds> gifNeeds(QIODevice &file)
{
    const QByteArray head = file.read(13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return std::nullopt;
    const auto *screen = reinterpret_cast<const uchar *>(head.constData() + 6);
    const int packed = screen[4];
    qint64 at = 13 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0);
    bool undone = false;
    for (;;) {
        if (!file.seek(at))
            return std::nullopt;
        const QByteArray block = file.read(10);
        if (block.size() < 2 || block.at(0) == ';')
            return std::nullopt;   // no frame: nothing to decode
        if (block.at(0) == ',' && block.size() == 10) {
            const auto *frame = reinterpret_cast<const uchar *>(block.constData() + 1);
            const int width = qFromLittleEndian<quint16>(screen);
            const int height = qFromLittleEndian<quint16>(screen + 2);
            const QSize covered(qFromLittleEndian<quint16>(frame + 4), qFromLittleEndian<quint16>(frame + 6));
            DecoderNeeds needs;
            needs.size = QSize(width ? width : qFromLittleEndian<quint16>(frame) + covered.width(),
                               height ? height : qFromLittleEndian<quint16>(frame + 2) + covered.height());
            needs.buffers = undone ? 4 * pixelsOf(covered) : 0;
            return needs;
        }
        if (block.at(0) != '!')
            return std::nullopt;
        // An extension: its sub-blocks up to an empty one. The graphic control extension says how
        // the next frame is disposed of: 3 restores what it covered.
        if (static_cast<unsigned char>(block.at(1)) == 0xF9 && block.size() >= 4)
            undone = ((static_cast<unsigned char>(block.at(3)) >> 2) & 7) == 3;
        at += 2;
        for (char size = 1; size != 0; at += 1 + static_cast<unsigned char>(size)) {
            if (!file.seek(at) || !file.getChar(&size))
                return std::nullopt;
        }
    }
}

// libtiff reads a single uncompressed strip as strips of about 8 KB, unless that makes more than a
// million strips and the file is too short for them.
bool choppedBeyondFile(qint64 strip, quint64 rows, qint64 fileBytes)
{
    const qint64 row = strip / qint64(std::max<quint64>(rows, 1));
    const qint64 rowsPerPiece = row > 8192 ? 1 : 8192 / std::max<qint64>(row, 1);
    return qint64(rows) / rowsPerPiece > 1'000'000 && strip > fileBytes;
}

// The picture Qt's TIFF reader fills, as it chooses it: 1-bit black and white, 8-bit grey and
// palettes, 16-bit grey, 16-bit RGB (also floating point) and 32-bit floating-point RGB as they
// are; anything else as 32-bit RGB.
int tiffPictureBits(quint64 photometric, quint64 bits, quint64 samples, bool floating)
{
    enum Photometric { WhiteIsZero = 0, BlackIsZero = 1, Rgb = 2, Palette = 3 };
    const bool grey = photometric == WhiteIsZero || photometric == BlackIsZero;
    if (grey && bits == 1 && samples == 1)
        return 1;
    if ((grey || photometric == Palette) && bits == 8 && samples == 1)
        return 8;
    if (photometric == BlackIsZero && bits == 16 && samples == 1 && !floating)
        return 16;
    if (photometric == Rgb && bits == 16)
        return 64;
    if (photometric == Rgb && bits == 32 && floating)
        return 128;
    return 32;
}

// The picture Qt's TIFF reader or the decoder here fills, and the strips or tiles libtiff holds
// beside it: Qt's reader takes grey, palette and 16-bit pictures row by row (a strip stored
// compressed is read whole first), and the others through libtiff's RGBA reader, which decodes a
// strip or tile (of every plane) at a time, as the decoder here does. A single uncompressed strip
// is read in small pieces. The size and orientation are read here: Qt's reader would have libtiff
// read the whole directory, every message of a damaged one written, to tell them.
std::optional<DecoderNeeds> tiffNeeds(QIODevice &file)
{
    enum Tag : quint16 {
        Width = 256, Height = 257, BitsPerSample = 258, Compression = 259, Photometric = 262, StripOffsets = 273,
        Orientation = 274, SamplesPerPixel = 277, RowsPerStrip = 278, PlanarConfiguration = 284, TileWidth = 322,
        TileHeight = 323, SampleFormat = 339,
    };
    TiffDirectory directory(file, {Width, Height, BitsPerSample, Compression, Photometric, StripOffsets, Orientation,
                                   SamplesPerPixel, RowsPerStrip, PlanarConfiguration, TileWidth, TileHeight, SampleFormat});
    if (!directory.read())
        return std::nullopt;
    const std::optional<quint64> width = directory.value(Width);
    const std::optional<quint64> height = directory.value(Height);
    if (!width || !height || *width > kIntMax || *height > kIntMax)
        return std::nullopt;
    const quint64 bits = std::clamp<quint64>(directory.value(BitsPerSample).value_or(1), 1, 64);
    const quint64 samples = std::clamp<quint64>(directory.value(SamplesPerPixel).value_or(1), 1, 0xFFFF);
    const TiffLayout layout{directory.value(Photometric).value_or(0), bits, directory.value(SampleFormat).value_or(1),
                            directory.value(PlanarConfiguration).value_or(1), samples};
    const TiffDecoder decoder = tiffDecoder(layout);
    if (decoder == TiffDecoder::Refused)
        return std::nullopt;
    const int pictureBits = decoder == TiffDecoder::Here ? 32 : tiffPictureBits(layout.photometric, bits, samples, layout.sampleFormat == 3u);
    const bool rowByRow = pictureBits != 32;

    const std::optional<quint64> tileWidth = directory.value(TileWidth);
    const std::optional<quint64> tileHeight = directory.value(TileHeight);
    const bool tiled = tileWidth && tileHeight;
    const double across = double(tiled ? *tileWidth : *width);
    const double rows = double(tiled ? *tileHeight : std::min(directory.value(RowsPerStrip).value_or(*height), *height));
    const qint64 block = saturatedBytes(std::ceil(across * double(samples * bits) / 8) * rows);
    const bool inPieces = !tiled && directory.value(Compression).value_or(1) == 1 && directory.count(StripOffsets) == 1
        && directory.value(PlanarConfiguration).value_or(1) == 1 && !choppedBeyondFile(block, *height, file.size());
    const qint64 stored = inPieces ? 0 : std::min(block, file.size());
    const qint64 decoded = tiled || (!rowByRow && !inPieces) ? block : 0;
    DecoderNeeds needs = pictureOf(pictureBits);
    needs.buffers = stored + decoded;
    needs.size = QSize(int(*width), int(*height));
    needs.transformation = orientationTransformation(directory.value(Orientation).value_or(1));
    needs.decoder = decoder == TiffDecoder::Here ? PictureDecoder::Tiff : PictureDecoder::Reader;
    return needs;
}

// Decoded here, row by row into a 32-bit picture; the size is the header's.
std::optional<DecoderNeeds> bmpNeeds(QIODevice &file)
{
    const std::optional<BmpHeader> header = readBmpHeader(file);
    if (!header)
        return std::nullopt;
    DecoderNeeds needs = pictureOf(32);
    needs.size = header->size;
    needs.transformation = QImageIOHandler::TransformationNone;
    needs.decoder = PictureDecoder::Bmp;
    return needs;
}

// Decoded here, row by row into the picture.
std::optional<DecoderNeeds> tgaNeeds(QIODevice &file)
{
    const std::optional<TgaHeader> header = readTgaHeader(file);
    if (!header)
        return std::nullopt;
    DecoderNeeds needs = pictureOf(32);
    needs.size = header->size;
    needs.transformation = QImageIOHandler::TransformationNone;
    needs.decoder = PictureDecoder::Tga;
    return needs;
}

// The values line "width height colours characters": up to 256 colours Qt keeps a palette.
std::optional<DecoderNeeds> xpmNeeds(QIODevice &file)
{
    const QByteArray head = file.read(4096);
    const qsizetype open = head.indexOf('"');
    const qsizetype close = head.indexOf('"', open + 1);
    if (open < 0 || close < 0)
        return pictureOf(32);
    const QList<QByteArray> values = head.mid(open + 1, close - open - 1).simplified().split(' ');
    const int colours = values.size() >= 3 ? values.at(2).toInt() : 0;
    return pictureOf(colours > 0 && colours <= 256 ? 8 : 32);
}

// The most chunks walked looking for a WebP file's EXIF data, which follow its picture (all its
// frames, for an animation).
constexpr int kMaxWebpChunks = 4096;

// The orientation of a WebP file's EXIF chunk (a TIFF structure, after "Exif\0\0" in some
// files) at `data`.
QImageIOHandler::Transformations webpOrientation(QIODevice &file, qint64 data)
{
    constexpr quint16 kOrientation = 274;
    const qint64 base = file.seek(data) && file.read(6) == QByteArrayLiteral("Exif\0\0") ? data + 6 : data;
    TiffDirectory exif(file, {kOrientation}, base);
    return exif.read() ? orientationTransformation(exif.value(kOrientation).value_or(1)) : QImageIOHandler::TransformationNone;
}

// The decoder reads the whole file into memory. A lossless picture is decoded through a 32-bit
// plane of its own, a lossy one with transparency through an 8-bit one. An animation's first
// frame (counted lossless) is composed on a screen the reader keeps beside the picture it gives.
// The size is read here: Qt's reader reads a whole animation and makes its screen to tell it. So
// is the orientation of the file's EXIF data, which Qt's reader ignores.
std::optional<DecoderNeeds> webpNeeds(QIODevice &file)
{
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return std::nullopt;
    QSize size;
    bool alpha = false;
    bool exif = false;
    std::optional<DecoderNeeds> needs;
    const auto planes = [&](int bytesPerPixel) {
        DecoderNeeds found;
        found.buffers = file.size() + bytesPerPixel * pixelsOf(size);
        found.size = size;
        found.transformation = QImageIOHandler::TransformationNone;
        return found;
    };
    qint64 at = 12;
    for (int chunks = 0; chunks < kMaxWebpChunks; ++chunks) {
        if (!file.seek(at))
            break;
        // A chunk's header and the first bytes of its data, as many as the headers read here
        // take: 10 of a lossy picture or of the extended header, 5 of a lossless picture.
        const QByteArray chunk = file.read(8 + 10);
        if (chunk.size() < 8)
            break;
        const QByteArray type = chunk.left(4);
        const qsizetype held = chunk.size() - 8;
        const auto *data = reinterpret_cast<const uchar *>(chunk.constData() + 8);
        if (needs) {
            if (type == "EXIF") {
                needs->transformation = webpOrientation(file, at + 8);
                break;
            }
        } else if (held < (type == "VP8L" ? 5 : 10)) {
            break;
        } else if (type == "VP8 ") {
            if (!size.isValid())
                size = QSize(qFromLittleEndian<quint16>(data + 6) & 0x3fff, qFromLittleEndian<quint16>(data + 8) & 0x3fff);
            needs = planes(alpha ? 1 : 0);
        } else if (type == "VP8L") {
            if (!size.isValid()) {
                const quint32 bits = qFromLittleEndian<quint32>(data + 1);
                size = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
            }
            needs = planes(4);
        } else if (type == "VP8X") {
            const auto side = [data](int at) { return int(data[at] | data[at + 1] << 8 | data[at + 2] << 16) + 1; };
            size = QSize(side(4), side(7));
            alpha = data[0] & 0x10;
            exif = data[0] & 0x08;
            if (data[0] & 0x02)
                needs = planes(4 + 4);
        }
        if (needs && !exif)
            break;
        const qint64 bytes = qFromLittleEndian<quint32>(chunk.constData() + 4);
        at += 8 + bytes + bytes % 2;   // chunks are padded to an even length
    }
    return needs;
}

std::optional<DecoderNeeds> iconNeeds(const std::optional<IconPicture> &picture)
{
    if (!picture)
        return std::nullopt;
    DecoderNeeds needs = pictureOf(picture->pictureBits);
    needs.size = picture->size;
    needs.buffers = picture->held;
    needs.png = picture->png;
    needs.decoder = picture->pngDecodedHere ? PictureDecoder::Png : picture->bitmap ? PictureDecoder::IconBmp : PictureDecoder::Reader;
    return needs;
}

std::optional<DecoderNeeds> icoNeeds(QIODevice &file) { return iconNeeds(readIcoPicture(file)); }
std::optional<DecoderNeeds> icnsNeeds(QIODevice &file) { return iconNeeds(readIcnsPicture(file)); }
std::optional<DecoderNeeds> oneBit(QIODevice &) { return pictureOf(1); }
std::optional<DecoderNeeds> oneByte(QIODevice &) { return pictureOf(8); }
std::optional<DecoderNeeds> refused(QIODevice &) { return std::nullopt; }

using Reader = std::optional<DecoderNeeds> (*)(QIODevice &file);

constexpr std::pair<const char *, Reader> kReaders[] = {
    {"jpeg", jpegNeeds}, {"png", pngNeeds},  {"gif", gifNeeds},   {"tiff", tiffNeeds}, {"bmp", bmpNeeds},
    {"xpm", xpmNeeds},   {"webp", webpNeeds}, {"ico", icoNeeds},  {"icns", icnsNeeds}, {"tga", tgaNeeds},
    {"pbm", oneBit},     {"xbm", oneBit},     {"wbmp", oneBit},   {"pgm", oneByte},    {"mng", refused},
    {"cur", icoNeeds},
};

} // namespace

std::optional<DecoderNeeds> readDecoderNeeds(const QString &path, const QByteArray &format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    return readDecoderNeeds(file, format);
}

std::optional<DecoderNeeds> readDecoderNeeds(QIODevice &file, const QByteArray &format)
{
    const auto reader = std::find_if(std::begin(kReaders), std::end(kReaders),
                                     [&format](const auto &entry) { return format == entry.first; });
    if (reader == std::end(kReaders))
        return DecoderNeeds{};
    return file.seek(0) ? reader->second(file) : std::nullopt;
}

qint64 decoderBytes(const DecoderNeeds &needs, QSize decoded, QSize given)
{
    const auto pixels = [](QSize size) { return double(size.width()) * size.height(); };
    const double picture = pixels(decoded) * needs.pictureBits / 8;
    const double converted = needs.pictureBits < 32 ? 4 * pixels(decoded) : 0;
    // The reader scales smoothly, which goes through a 32-bit copy of a shallower picture and
    // gives a 32-bit picture; a picture given as decoded is converted afterwards.
    const double scaled = given != decoded ? 4 * pixels(given) : 0;
    return saturatedBytes(double(needs.buffers) + picture + converted + scaled);
}

} // namespace Engine
