// Bitmaps and the bitmap entries of icons, written byte by byte here, come out as their bytes say:
// every header, masks of any width scaled (a 5-bit 31 is 255, 16 of 31 is 132), palettes of the
// length the header states (the oldest header's as long as the pixel offset leaves), every depth,
// rows from the bottom or the top, the AND mask of an icon entry. Run-length codes (4, 8 and 24 bits) that pass over pixels leave them
// transparent, the same on every decode. Only what no header describes is refused, and a file cut
// short.
#include "engine/PictureLoader.h"
#include "support/TempHome.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Engine;

namespace {

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray le32(qint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v);
    return b;
}

// A stored row: its bytes padded to a multiple of 4.
QByteArray row(std::initializer_list<int> values)
{
    QByteArray b = bytes(values);
    b.resize((b.size() + 3) / 4 * 4, '\0');
    return b;
}

// Pixel values of 16 or 32 bits, little-endian, as one padded row.
QByteArray values16(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += le16(v);
    b.resize((b.size() + 3) / 4 * 4, '\0');
    return b;
}

QByteArray values32(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values)
        b += le32(v);
    return b;
}

using Masks = std::array<quint32, 4>;   // red, green, blue, alpha

// An information header of `headerBytes`: 12 the oldest (16-bit sides), 16 to 64 the later ones
// of that kind (the 40-byte fields cut to their length, 0 after 40), 40, and 52, 56, 108 or 124 with
// the masks among their fields. A negative height stores the rows from the top.
QByteArray infoHeader(int headerBytes, int width, int height, int bits, int compression = 0, quint32 listed = 0,
                      const Masks &masks = {})
{
    if (headerBytes == 12)
        return le32(12) + le16(width) + le16(height) + le16(1) + le16(bits);
    QByteArray info = le32(headerBytes) + le32(width) + le32(height) + le16(1) + le16(bits) + le32(compression)
        + le32(0) + le32(2835) + le32(2835) + le32(listed) + le32(0);
    if (headerBytes == 52 || headerBytes == 56 || headerBytes == 108 || headerBytes == 124)
        info += le32(masks[0]) + le32(masks[1]) + le32(masks[2]) + le32(masks[3]);
    info.resize(headerBytes, '\0');
    return info;
}

// Palette entries, 4 bytes each (3 for the oldest header): blue, green, red.
QByteArray palette(const std::vector<QRgb> &colours, int entryBytes = 4)
{
    QByteArray b;
    for (QRgb c : colours)
        b += bytes({qBlue(c), qGreen(c), qRed(c), 0}).left(entryBytes);
    return b;
}

// A bitmap file: its header, what lies between header and pixels (masks, palette), the pixels.
QByteArray bitmapFile(const QByteArray &info, const QByteArray &between, const QByteArray &pixels)
{
    const qint64 offset = 14 + info.size() + between.size();
    return "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset) + info + between + pixels;
}

// Palette entry i of the long palettes: (255 - i, 2i, i).
QRgb entry(int i) { return qRgb(255 - i, (2 * i) & 0xff, i); }

std::vector<QRgb> entries(int count)
{
    std::vector<QRgb> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(entry(i));
    return colours;
}

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kGreen = 0xff00ff00;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kClear = 0;

// Whether the picture is `size` and holds `expected` (rows from the top), compared premultiplied
// as the loader gives it.
::testing::AssertionResult holds(const QImage &picture, QSize size, const std::vector<QRgb> &expected)
{
    if (picture.size() != size)
        return ::testing::AssertionFailure() << "size " << picture.width() << " x " << picture.height();
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb got = premultiplied.pixel(x, y);
            const QRgb want = qPremultiply(expected[size_t(y * size.width() + x)]);
            if (got != want)
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << got << ", not " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// An icon file (type 1) or cursor (type 2) of one bitmap entry: its header (height doubled, the
// colours of the palette listed), palette, pixels and AND mask.
QByteArray iconFile(int type, QSize size, int bits, const QByteArray &between, const QByteArray &pixels, const QByteArray &andMask)
{
    const quint32 listed = bits <= 8 ? quint32(between.size() / 4) : 0;
    const QByteArray bitmap = infoHeader(40, size.width(), 2 * size.height(), bits, 0, listed) + between + pixels + andMask;
    const QByteArray entry = bytes({size.width(), size.height(), 0, 0}) + le16(1) + le16(bits) + le32(bitmap.size()) + le32(22);
    return le16(0) + le16(type) + le16(1) + entry + bitmap;
}

} // namespace

class BitmapsTest : public TempHome {};

// Every header and depth, each 3 x 2 picture checked against the values its bytes give. The
// stored rows run from the bottom unless the height is negative.
TEST_F(BitmapsTest, EveryHeaderAndDepthIsReadAsItsBytesSay)
{
    const QSize size(3, 2);
    const Masks rgb565{0xf800, 0x07e0, 0x001f, 0};
    const Masks rgb111110{0xffe00000, 0x001ffc00, 0x000003ff, 0};
    const Masks bgra{0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    const Masks argb4444{0x0f00, 0x00f0, 0x000f, 0xf000};
    const auto maskBytes = [](const Masks &m, int count) {
        QByteArray b;
        for (int c = 0; c < count; ++c)
            b += le32(m[size_t(c)]);
        return b;
    };
    const QByteArray rgb24 = row({0, 0, 255, 0, 255, 0, 255, 0, 0}) + row({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const std::vector<QRgb> rgb24Pixels{qRgb(3, 2, 1), qRgb(6, 5, 4), qRgb(9, 8, 7), kRed, kGreen, kBlue};
    const QByteArray pixels565 = values16({0xf800, 0x07e0, 0x0410}) + values16({0x001f, 0x8410, 0xffff});
    // 6-bit 32 is 130, 5-bit 16 is 132.
    const std::vector<QRgb> expected565{kBlue, qRgb(132, 130, 132), kWhite, kRed, kGreen, qRgb(0, 130, 132)};
    const QByteArray pixelsBgra = values32({0xff102030, 0x80ff0000, 0x00000000}) + values32({0x40000080, 0xffffffff, 0xc0204060});
    const std::vector<QRgb> expectedBgra{qRgba(0, 0, 0x80, 0x40), kWhite, qRgba(0x20, 0x40, 0x60, 0xc0),
                                         qRgb(0x10, 0x20, 0x30), qRgba(255, 0, 0, 0x80), kClear};
    const struct {
        const char *name;
        QByteArray file;
        std::vector<QRgb> expected;
    } cases[] = {
        // The palette ends where the pixels begin: 252 entries of 3 bytes.
        {"12 bytes, 8 bits, 252 colours",
         bitmapFile(infoHeader(12, 3, 2, 8), palette(entries(252), 3), row({0, 251, 17}) + row({100, 250, 1})),
         {entry(100), entry(250), entry(1), entry(0), entry(251), entry(17)}},
        {"12 bytes, 24 bits", bitmapFile(infoHeader(12, 3, 2, 24), {}, rgb24), rgb24Pixels},
        {"64 bytes, 4 bits",
         bitmapFile(infoHeader(64, 3, 2, 4), palette({0xff00ff40, 0xff11ee40, 0xff22dd40, 0, 0, 0, 0, 0, 0xff887740, 0xff996640,
                                                      0, 0, 0, 0, 0, 0xffff0040}),
                    row({0x1f, 0x00}) + row({0x82, 0x90})),
         {0xff887740, 0xff22dd40, 0xff996640, 0xff11ee40, 0xffff0040, 0xff00ff40}},
        {"16 bytes, 1 bit", bitmapFile(infoHeader(16, 3, 2, 1), palette({qRgb(10, 20, 30), qRgb(200, 100, 50)}), row({0xa0}) + row({0x60})),
         {qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(200, 100, 50), qRgb(200, 100, 50), qRgb(10, 20, 30), qRgb(200, 100, 50)}},
        // Index 3 lies past the 3 colours listed: black.
        {"40 bytes, 2 bits, 3 colours", bitmapFile(infoHeader(40, 3, 2, 2, 0, 3), palette({kRed, kGreen, kBlue}), row({0x18}) + row({0xe4})),
         {kBlack, kBlue, kGreen, kRed, kGreen, kBlue}},
        {"40 bytes, 8 bits, 2 colours", bitmapFile(infoHeader(40, 3, 2, 8, 0, 2), palette({kRed, kGreen}), row({0, 1, 2}) + row({1, 0, 255})),
         {kGreen, kRed, kBlack, kRed, kGreen, kBlack}},
        {"40 bytes, 24 bits", bitmapFile(infoHeader(40, 3, 2, 24), {}, rgb24), rgb24Pixels},
        // 5-5-5: 16 of 31 is 132.
        {"40 bytes, 16 bits", bitmapFile(infoHeader(40, 3, 2, 16), {}, values16({0x7fff, 0x7c00, 0x0210}) + values16({0x001f, 0x03e0, 0x4210})),
         {kBlue, kGreen, qRgb(132, 132, 132), kWhite, kRed, qRgb(0, 132, 132)}},
        // The fourth byte of a 32-bit pixel without masks is no alpha.
        {"40 bytes, 32 bits",
         bitmapFile(infoHeader(40, 3, 2, 32), {}, values32({0x00ff0000, 0x7f00ff00, 0xff0000ff}) + values32({0x01010101, 0, 0x80808080})),
         {qRgb(1, 1, 1), kBlack, qRgb(128, 128, 128), kRed, kGreen, kBlue}},
        {"40 bytes, 16 bits 5-6-5", bitmapFile(infoHeader(40, 3, 2, 16, 3), maskBytes(rgb565, 3), pixels565), expected565},
        // 11-11-10: 1024 of 2047 is 128, 512 of 1023 is 128.
        {"40 bytes, 32 bits 11-11-10",
         bitmapFile(infoHeader(40, 3, 2, 32, 3), maskBytes(rgb111110, 3),
                    values32({0xffffffff, 0x80000000, 0x001ffe00}) + values32({0, 0x3ff, 0x00100000})),
         {kBlack, kBlue, qRgb(0, 128, 0), kWhite, qRgb(128, 0, 0), qRgb(0, 255, 128)}},
        // Alpha bit fields: 4 masks after the header; 8 of 15 is 136, 1 is 17.
        {"40 bytes, 16 bits 4-4-4-4 with alpha",
         bitmapFile(infoHeader(40, 3, 2, 16, 6), maskBytes(argb4444, 4), values16({0xf800, 0x0fff, 0x8421}) + values16({0xffff, 0xf00f, 0x1234})),
         {kWhite, kBlue, qRgba(34, 51, 68, 17), qRgb(136, 0, 0), qRgba(255, 255, 255, 0), qRgba(68, 34, 17, 136)}},
        {"52 bytes, 16 bits 5-6-5", bitmapFile(infoHeader(52, 3, 2, 16, 3, 0, rgb565), {}, pixels565), expected565},
        {"56 bytes, 32 bits with alpha", bitmapFile(infoHeader(56, 3, 2, 32, 3, 0, bgra), {}, pixelsBgra), expectedBgra},
        {"108 bytes, 32 bits with alpha, from the top",
         bitmapFile(infoHeader(108, 3, -2, 32, 3, 0, bgra), {}, pixelsBgra.mid(12) + pixelsBgra.left(12)), expectedBgra},
        // Masks among a header's fields count only with bit-field compression.
        {"124 bytes, 24 bits", bitmapFile(infoHeader(124, 3, 2, 24, 0, 0, rgb565), {}, rgb24), rgb24Pixels},
        {"124 bytes, 8 bits, from the top",
         bitmapFile(infoHeader(124, 3, -2, 8, 0, 3), palette({kRed, kGreen, kBlue}), row({0, 1, 2}) + row({2, 2, 0})),
         {kRed, kGreen, kBlue, kBlue, kBlue, kRed}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(holds(loadPicture(writeFile("p.bmp", c.file)), size, c.expected));
        // Cut within the last row read: refused.
        const qsizetype lastRow = (c.file.size() - qFromLittleEndian<quint32>(c.file.constData() + 10)) / 2;
        EXPECT_TRUE(loadPicture(writeFile("cut.bmp", c.file.chopped(lastRow))).isNull());
    }
    // The resolution of the header is kept (the fixtures give 2835 pixels a metre).
    EXPECT_EQ(loadPicture(writeFile("p.bmp", bitmapFile(infoHeader(40, 3, 2, 24), {}, rgb24))).dotsPerMeterY(), 2835);
}

// Compressions and depths no header describes are refused: JPEG inside, the Huffman codes of the
// later headers of the oldest kind, 3 bits a pixel, run-length codes of the wrong depth, a
// header of a size no format has, pixels said to begin inside the headers.
TEST_F(BitmapsTest, OnlyWhatNoHeaderDescribesIsRefused)
{
    const QByteArray pixels = row({1, 2, 3, 4, 5, 6, 7, 8, 9}) + row({1, 2, 3, 4, 5, 6, 7, 8, 9});
    QByteArray insideHeaders = bitmapFile(infoHeader(40, 3, 2, 24), {}, pixels);
    qToLittleEndian<quint32>(40, insideHeaders.data() + 10);
    const struct {
        const char *name;
        QByteArray file;
    } cases[] = {
        {"JPEG inside", bitmapFile(infoHeader(40, 3, 2, 24, 4), {}, pixels)},
        {"Huffman", bitmapFile(infoHeader(64, 3, 2, 1, 3), palette({kRed, kBlue}), pixels)},
        {"3 bits", bitmapFile(infoHeader(40, 3, 2, 3), palette(entries(8)), pixels)},
        {"8-bit codes of 4-bit pixels", bitmapFile(infoHeader(40, 3, 2, 4, 1), palette(entries(16)), pixels)},
        {"a 100-byte header", bitmapFile(infoHeader(100, 3, 2, 24), {}, pixels)},
        {"pixels inside the headers", insideHeaders},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(probePicture(writeFile("p.bmp", c.file)));
    }
}

// Run-length data: runs, absolute runs, the end of a row, a delta and the end of the picture;
// the pixels they pass over are transparent (in a JPG, the white transparency becomes), every
// decode the same. Data that give every pixel make an opaque picture.
TEST_F(BitmapsTest, PixelsRunLengthCodesPassOverAreTransparent)
{
    const std::vector<QRgb> colours{kRed, kGreen, kBlue};
    // 8 bits, 4 x 3, from the bottom: two greens and the end of the row; a delta one right, three
    // indices given one by one (padded), the end of the row; four blues, the end of the picture.
    const QByteArray rle8 = bitmapFile(infoHeader(40, 4, 3, 8, 1, 3), palette(colours),
                                       bytes({2, 1, 0, 0, 0, 2, 1, 0, 0, 3, 0, 1, 2, 0, 0, 0, 4, 2, 0, 1}));
    // 4 bits, 4 x 2: a run alternating 1 and 2 over three pixels, the end of the row; four indices
    // given one by one, the end of the picture.
    const QByteArray rle4 = bitmapFile(infoHeader(40, 4, 2, 4, 2, 3), palette(colours), bytes({3, 0x12, 0, 0, 0, 4, 0x01, 0x20, 0, 1}));
    // 24 bits (the later headers of the oldest kind), 3 x 2: a run of two reds, the end of the row;
    // three pixels given one by one (padded), the end of the picture.
    const QByteArray rle24 = bitmapFile(infoHeader(64, 3, 2, 24, 4), {}, bytes({2, 0, 0, 255, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 1}));
    // Every pixel given, without an end mark.
    const QByteArray whole = bitmapFile(infoHeader(40, 2, 2, 8, 1, 3), palette(colours), bytes({2, 0, 0, 0, 1, 2, 1, 1}));
    const struct {
        const char *name;
        QByteArray file;
        QSize size;
        std::vector<QRgb> expected;
        bool alpha;
    } cases[] = {
        {"8 bits", rle8, {4, 3}, {kBlue, kBlue, kBlue, kBlue, kClear, kRed, kGreen, kBlue, kGreen, kGreen, kClear, kClear}, true},
        {"4 bits", rle4, {4, 2}, {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kGreen, kClear}, true},
        {"24 bits", rle24, {3, 2}, {qRgb(3, 2, 1), qRgb(6, 5, 4), qRgb(9, 8, 7), kRed, kRed, kClear}, true},
        {"every pixel given", whole, {2, 2}, {kBlue, kGreen, kRed, kRed}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage first = loadPicture(writeFile("runs.bmp", c.file));
        EXPECT_TRUE(holds(first, c.size, c.expected));
        EXPECT_EQ(first.hasAlphaChannel(), c.alpha);
        for (int again = 0; again < 3; ++again)
            EXPECT_EQ(loadPicture(writeFile("runs.bmp", c.file)), first);
    }
}

// An icon's or cursor's bitmap entry: below 32 bits its AND mask makes pixels transparent; a
// 32-bit entry keeps its own alpha, or takes the mask when every alpha is 0. An entry whose mask
// is cut off is refused.
TEST_F(BitmapsTest, IconEntriesTakeTheirAndMask)
{
    const QSize size(2, 2);
    // Mask rows from the bottom: the right pixel, then the left one, transparent.
    const QByteArray andMask = row({0x40}) + row({0x80});
    const QByteArray rgb24 = row({0, 0, 255, 0, 255, 0}) + row({255, 0, 0, 9, 8, 7});
    const QByteArray argb = values32({0x80ff0000, 0xff00ff00}) + values32({0x000000ff, 0x40070809});
    const QByteArray noAlpha = values32({0x00ff0000, 0x0000ff00}) + values32({0x000000ff, 0x00070809});
    const struct {
        const char *file;
        QByteArray bytes;
        std::vector<QRgb> expected;
    } cases[] = {
        {"24.ico", iconFile(1, size, 24, {}, rgb24, andMask), {kClear, qRgb(7, 8, 9), kRed, kClear}},
        {"24.cur", iconFile(2, size, 24, {}, rgb24, andMask), {kClear, qRgb(7, 8, 9), kRed, kClear}},
        {"4.ico", iconFile(1, size, 4, palette({kRed, kGreen, kBlue}), row({0x01}) + row({0x20}), andMask), {kClear, kRed, kRed, kClear}},
        {"32-alpha.ico", iconFile(1, size, 32, {}, argb, andMask), {kBlue & 0x00ffffff, qRgba(7, 8, 9, 0x40), qRgba(255, 0, 0, 0x80), kGreen}},
        {"32-no-alpha.ico", iconFile(1, size, 32, {}, noAlpha, andMask), {kClear, qRgb(7, 8, 9), kRed, kClear}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(holds(loadPicture(writeFile(c.file, c.bytes)), size, c.expected));
    }
    EXPECT_TRUE(loadPicture(writeFile("cut.ico", iconFile(1, size, 24, {}, rgb24, andMask).chopped(5))).isNull());
    // An entry whose header claims 20000 x 20000 pixels (1.6 GB) in a file of 86 bytes is none,
    // before anything is allocated for it.
    QByteArray claims = iconFile(1, size, 24, {}, rgb24, andMask);
    qToLittleEndian<qint32>(20000, claims.data() + 22 + 4);
    qToLittleEndian<qint32>(40000, claims.data() + 22 + 8);
    EXPECT_FALSE(probePicture(writeFile("claims.ico", claims)));
}

// Pixels said to begin inside the palette the header states (its colours-used count, or one entry
// for each value of the depth) begin after it, and the whole palette is read: the same bytes never
// serve as palette and pixels. The oldest header, whose palette reaches to the pixels, keeps that
// rule: pixels at the palette's start leave it no entries.
TEST_F(BitmapsTest, PixelsSaidToBeginInsideThePaletteFollowIt)
{
    const QSize size(3, 2);
    const QByteArray indices8 = row({0, 255, 17}) + row({100, 250, 1});
    const std::vector<QRgb> expected8{entry(100), entry(250), entry(1), entry(0), entry(255), entry(17)};
    // The pixel offset of a file moved to `offset`, the bytes kept where they are.
    const auto offsetAt = [](QByteArray file, qint64 offset) {
        qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
        return file;
    };
    const QByteArray full8 = bitmapFile(infoHeader(40, 3, 2, 8), palette(entries(256)), indices8);
    const QByteArray listed8 = bitmapFile(infoHeader(40, 3, 2, 8, 0, 200), palette(entries(200)), row({0, 199, 17}) + row({100, 150, 1}));
    const QByteArray full4 = bitmapFile(infoHeader(124, 3, 2, 4), palette(entries(16)), row({0x0f, 0x10}) + row({0x9e, 0x20}));
    const struct {
        const char *name;
        QByteArray file;
        std::vector<QRgb> expected;
    } cases[] = {
        {"8 bits, at the palette's start", offsetAt(full8, 54), expected8},
        {"8 bits, one entry in", offsetAt(full8, 58), expected8},
        {"8 bits, at the last entry", offsetAt(full8, 54 + 255 * 4), expected8},
        {"8 bits, at the palette's end", full8, expected8},
        {"8 bits, 200 listed, 100 in", offsetAt(listed8, 54 + 100 * 4), {entry(100), entry(150), entry(1), entry(0), entry(199), entry(17)}},
        {"4 bits, 124-byte header, at the palette's start", offsetAt(full4, 14 + 124),
         {entry(9), entry(14), entry(2), entry(0), entry(15), entry(1)}},
        // The oldest header: nothing between headers and pixels, so no palette (indices past it are black).
        {"12 bytes, 8 bits, at the palette's start", bitmapFile(infoHeader(12, 3, 2, 8), {}, indices8), std::vector<QRgb>(6, kBlack)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(holds(loadPicture(writeFile("p.bmp", c.file)), size, c.expected));
    }
    // Pixels after the palette that the file does not hold: refused, not read from the palette.
    EXPECT_TRUE(loadPicture(writeFile("p.bmp", offsetAt(full8, 54).left(54 + 1024 + 4))).isNull());
}

// A 32-bit picture stored without masks of its own (compression 0) under a 108- or 124-byte header
// keeps the alpha the header's alpha mask names; every alpha 0 makes it opaque, as does a mask of 0.
// The colour masks of such a header do not count: its colours are the plain bytes.
TEST_F(BitmapsTest, UnmaskedPixelsKeepTheAlphaTheHeaderNames)
{
    const QSize size(3, 2);
    const Masks bgra{0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
    const Masks alphaOnly{0, 0, 0, 0xff000000};
    const Masks noAlpha{0x00ff0000, 0x0000ff00, 0x000000ff, 0};
    const QByteArray pixels = values32({0xff102030, 0x80ff0000, 0x00000000}) + values32({0x40000080, 0xffffffff, 0xc0204060});
    const std::vector<QRgb> withAlpha{qRgba(0, 0, 0x80, 0x40), kWhite, qRgba(0x20, 0x40, 0x60, 0xc0),
                                      qRgb(0x10, 0x20, 0x30), qRgba(255, 0, 0, 0x80), kClear};
    const std::vector<QRgb> opaque{qRgb(0, 0, 0x80), kWhite, qRgb(0x20, 0x40, 0x60), qRgb(0x10, 0x20, 0x30), kRed, kBlack};
    const QByteArray zeroAlpha = values32({0x00102030, 0x00ff0000, 0}) + values32({0x00000080, 0x00ffffff, 0x00204060});
    const struct {
        const char *name;
        QByteArray file;
        std::vector<QRgb> expected;
        bool alpha;
    } cases[] = {
        {"108 bytes", bitmapFile(infoHeader(108, 3, 2, 32, 0, 0, bgra), {}, pixels), withAlpha, true},
        {"124 bytes", bitmapFile(infoHeader(124, 3, 2, 32, 0, 0, bgra), {}, pixels), withAlpha, true},
        {"124 bytes, only an alpha mask", bitmapFile(infoHeader(124, 3, 2, 32, 0, 0, alphaOnly), {}, pixels), withAlpha, true},
        {"124 bytes, every alpha 0", bitmapFile(infoHeader(124, 3, 2, 32, 0, 0, bgra), {}, zeroAlpha), opaque, false},
        {"124 bytes, no alpha mask", bitmapFile(infoHeader(124, 3, 2, 32, 0, 0, noAlpha), {}, pixels), opaque, false},
        {"40 bytes", bitmapFile(infoHeader(40, 3, 2, 32), {}, pixels), opaque, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = loadPicture(writeFile("p.bmp", c.file));
        EXPECT_TRUE(holds(picture, size, c.expected));
        EXPECT_EQ(picture.hasAlphaChannel(), c.alpha);
    }
}
