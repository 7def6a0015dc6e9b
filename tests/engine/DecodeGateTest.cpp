// The header gate: a file whose own header commits its decoder to more than kMaxDecodeBytes is
// refused before anything large is allocated, like an unreadable picture; real large photos
// stay within it. The crafted files are 16 x 16 pictures whose headers claim another size.
#include "engine/DecoderNeeds.h"
#include "engine/JpegFrame.h"
#include "engine/PictureLoader.h"
#include "engine/Pipeline.h"
#include "engine/PixelLimits.h"
#include "engine/PngChunks.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QDir>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

#include <map>

using namespace Engine;

namespace {

using TestPictures::pngChunk;
using TestPictures::withPngChunk;

QByteArray jpeg(const QImage &image, bool progressive) { return TestPictures::encodeJpeg(image, progressive); }

QImage grey16() { return TestPictures::marked(16, 16).convertToFormat(QImage::Format_Grayscale8); }

// The frame header's height and width; `sampling` (0x11 for 4:4:4) replaces every component's.
QByteArray withFrame(QByteArray bytes, QSize size, int sampling = 0)
{
    qsizetype i = 2;
    while (i + 4 < bytes.size()) {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            qToBigEndian<quint16>(quint16(size.height()), bytes.data() + i + 5);
            qToBigEndian<quint16>(quint16(size.width()), bytes.data() + i + 7);
            for (int c = 0; sampling && c < bytes[i + 9]; ++c)
                bytes[i + 11 + 3 * c] = char(sampling);
            return bytes;
        }
        i += 2 + qFromBigEndian<quint16>(bytes.constData() + i + 2);
    }
    return {};
}

// A GIF whose logical screen is `screen` and whose first frame, white, covers `frame`, to be
// restored when it is disposed of when `restored`.
QByteArray gif(QSize screen, QSize frame = {1, 1}, bool restored = false)
{
    QImage white(frame, QImage::Format_RGB32);
    white.fill(Qt::white);
    return PictureFiles::gif(white, screen, restored ? 3 : 0);
}

// An icon file whose one picture is `png`; its directory says 256 x 256.
QByteArray ico(const QByteArray &png)
{
    QByteArray entry(16, '\0');
    entry[4] = 1;    // planes
    entry[6] = 32;   // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), entry.data() + 8);
    qToLittleEndian<quint32>(6 + 16, entry.data() + 12);
    return QByteArray("\0\0\1\0\1\0", 6) + entry + png;
}

// An Apple icon file of these entries, in this order.
QByteArray icns(std::initializer_list<std::pair<const char *, QByteArray>> entries)
{
    const auto block = [](const char *type, const QByteArray &data) {
        QByteArray head = QByteArray(type, 4) + QByteArray(4, '\0');
        qToBigEndian<quint32>(quint32(data.size() + 8), head.data() + 4);
        return head + data;
    };
    QByteArray body;
    for (const auto &[type, data] : entries)
        body += block(type, data);
    return block("icns", body);
}

// A WebP animation of one lossless 16 x 16 frame on a screen of `screen`.
QByteArray animatedWebp(QSize screen)
{
    const auto chunk = [](const char *type, const QByteArray &data) {
        QByteArray head = QByteArray(type, 4) + QByteArray(4, '\0');
        qToLittleEndian<quint32>(quint32(data.size()), head.data() + 4);
        return head + data + QByteArray(data.size() % 2, '\0');
    };
    const auto sides = [](QSize size) {
        QByteArray bytes(6, '\0');
        qToLittleEndian<quint32>(quint32(size.width() - 1), bytes.data());   // three bytes each
        qToLittleEndian<quint16>(quint16(size.height() - 1), bytes.data() + 3);
        bytes[5] = char((size.height() - 1) >> 16);
        return bytes;
    };
    const QByteArray lossless = TestPictures::encode(TestPictures::marked(16, 16), "webp", 100);
    const QByteArray frame = QByteArray(6, '\0') + sides({16, 16}) + QByteArray("\x64\0\0\0", 4) + lossless.mid(12);
    const QByteArray body = "WEBP" + chunk("VP8X", QByteArray("\x12\0\0\0", 4) + sides(screen))
        + chunk("ANIM", QByteArray(6, '\0')) + chunk("ANMF", frame);
    QByteArray riff = "RIFF" + QByteArray(4, '\0');
    qToLittleEndian<quint32>(quint32(body.size()), riff.data() + 4);
    return riff + body;
}

// A small MNG: its header, one PNG picture, its end.
QByteArray mng(const QByteArray &png)
{
    QByteArray header(28, '\0');
    qToBigEndian<quint32>(16, header.data());
    qToBigEndian<quint32>(16, header.data() + 4);
    qToBigEndian<quint32>(1, header.data() + 8);
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + pngChunk("MHDR", header) + png.mid(8) + pngChunk("MEND", {});
}

// The values of directory entries of a little-endian TIFF as the picture writer makes it
// (width and height are SHORTs, rows per strip a SHORT or a LONG).
QByteArray withTiffTags(QByteArray bytes, const std::map<quint16, quint32> &values)
{
    const quint32 directory = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const int entries = qFromLittleEndian<quint16>(bytes.constData() + directory);
    for (int e = 0; e < entries; ++e) {
        char *entry = bytes.data() + directory + 2 + 12 * e;
        const auto found = values.find(qFromLittleEndian<quint16>(entry));
        if (found == values.end())
            continue;
        if (qFromLittleEndian<quint16>(entry + 2) == 3)
            qToLittleEndian<quint16>(quint16(found->second), entry + 8);
        else
            qToLittleEndian<quint32>(found->second, entry + 8);
    }
    return bytes;
}

QByteArray tiff(const QImage &image) { return TestPictures::encode(image, "tiff"); }

QImage deep16() { return TestPictures::marked(16, 16).convertToFormat(QImage::Format_RGBA64); }

QImage greyDeep16() { return TestPictures::marked(16, 16).convertToFormat(QImage::Format_Grayscale16); }

constexpr qint64 MB = 1000 * 1000;

} // namespace

class DecodeGateTest : public TempHome {
protected:
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize target;        // as the pipeline asks; invalid: the picture's own size
        qint64 atLeast;      // what decoding it holds, within a tenth
        bool refused;
    };

    std::optional<SourcePicture> probe(const Case &c)
    {
        return probePicture(TestPictures::writeFile(path(QString::fromLatin1(c.name)), c.bytes));
    }
};

// Bombs of each gated format are refused, whatever is asked of them; the largest real photos
// (150 MP progressive medium format, 300 MP panoramas) are not. The 60000 x 60000 progressive
// JPEGs once took 7 GB (grey) and more than 8 GB (colour) for a 1024 px output.
TEST_F(DecodeGateTest, BombsAreRefusedRealPhotosAreNot)
{
    const QSize bomb(60000, 60000);
    const QSize output(1024, 1024);
    const Case cases[] = {
        {"grey-progressive.jpg", withFrame(jpeg(grey16(), true), bomb), output, 7200 * MB, true},
        {"colour-progressive.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), bomb), output, 10800 * MB, true},
        {"colour-progressive-own-size.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), bomb), {}, 25200 * MB, true},
        {"bomb.png", TestPictures::withPngSize(TestPictures::encode(TestPictures::marked(16, 16), "png"), bomb), output, 14400 * MB, true},
        {"deep.png", TestPictures::withPngSize(TestPictures::encode(deep16(), "png"), {21000, 21000}), output, 3528 * MB, true},
        {"screen.gif", gif(bomb), output, 14400 * MB, true},
        {"bomb.tif", withTiffTags(tiff(TestPictures::marked(16, 16)), {{256, 60000}, {257, 60000}}), output, 14400 * MB, true},
        // An animation's screen (whose reader made it to tell its size: 1.6 GB for this 150-byte file).
        {"screen.webp", animatedWebp({20000, 20000}), {}, 4800 * MB, true},
        // The RGBA reader decodes a compressed strip whole beside the picture: 3 bytes a pixel more.
        {"one-compressed-strip.tif",
         withTiffTags(tiff(TestPictures::marked(16, 16)), {{256, 22000}, {257, 22000}, {278, 22000}, {259, 5}}), output,
         3388 * MB, true},

        // A single-scan JPEG holds only the picture it is decoded to, an eighth of its sides.
        {"grey-baseline.jpg", withFrame(jpeg(grey16(), false), bomb), output, 285 * MB, false},
        {"medium-format-444.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), {15000, 10000}, 0x11), {}, 1500 * MB, false},
        {"medium-format-420.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), {15000, 10000}), {}, 1050 * MB, false},
        {"panorama.png", TestPictures::withPngSize(TestPictures::encode(TestPictures::marked(16, 16), "png"), {20000, 15000}), {}, 1200 * MB, false},
        {"deep-panorama.png", TestPictures::withPngSize(TestPictures::encode(deep16(), "png"), {20000, 15000}), {}, 2400 * MB, false},
        // 16-bit grey is decoded at two bytes a pixel and then converted: six in all. A single
        // uncompressed strip is read a few rows at a time. (The last round refused these.)
        {"grey-deep.png", TestPictures::withPngSize(TestPictures::encode(greyDeep16(), "png"), {21000, 21000}), {}, 2646 * MB, false},
        {"grey-deep-one-strip.tif", withTiffTags(tiff(greyDeep16()), {{256, 19000}, {257, 19000}, {278, 19000}}), {},
         2166 * MB, false},
        {"deep-one-strip.tif", withTiffTags(tiff(deep16()), {{256, 16000}, {257, 16000}, {278, 16000}}), output, 2048 * MB, false},
        {"deep-in-strips.tif", withTiffTags(tiff(deep16()), {{256, 16000}, {257, 16000}, {278, 64}}), output, 2048 * MB, false},
        {"small-screen.gif", gif({16000, 16000}), output, 1024 * MB, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SourcePicture> source = probe(c);
        ASSERT_TRUE(source);
        const qint64 bytes = decodeBytes(*source, c.target);
        EXPECT_GE(bytes, c.atLeast);
        EXPECT_LE(bytes, c.atLeast + c.atLeast / 10);
        EXPECT_EQ(bytes > kMaxDecodeBytes, c.refused);
        if (!c.refused)
            continue;   // decoding those would take the memory the figures say
        EXPECT_TRUE(decodePicture(*source, c.target).isNull());

        // The batch, the preview and Save As treat it as a picture the system cannot open.
        PictureRequest request;
        request.row.path = source->path;
        request.size.size = {SizeChoice::Pixels, 1024};
        request.size.sizeMode = SizeMode::MaxSize;
        request.destination.where = Where::Default;
        const Conversion conversion = convertPicture(request);
        EXPECT_TRUE(conversion.rendered.picture.isNull());
        EXPECT_TRUE(conversion.rendered.info.isEmpty());
        EXPECT_TRUE(conversion.saved.file.isEmpty());
        // The thumbnails of the watermark well and the Media page.
        EXPECT_TRUE(loadPicture(source->path, [](QSize) { return QSize(80, 80); }).isNull());
    }
    EXPECT_TRUE(QDir(picturesDir() + "/LumenCrafter Pictures").entryList(QDir::Files).isEmpty());
}

// The headers the gate reads are those of real files: each untouched 16 x 16 picture (its TIFF
// directory pointing to its sample sizes, the 16-bit ones too) converts, its cost the picture's;
// so does a TIFF damaged only in a tag that its reader passes over.
TEST_F(DecodeGateTest, UntouchedPicturesConvert)
{
    QByteArray odd = tiff(TestPictures::marked(16, 16));
    for (qsizetype e = 0; e < 14; ++e) {
        char *entry = odd.data() + qFromLittleEndian<quint32>(odd.constData() + 4) + 2 + 12 * e;
        if (qFromLittleEndian<quint16>(entry) == 296) {   // the resolution unit: ten values, far away
            qToLittleEndian<quint32>(10, entry + 4);
            qToLittleEndian<quint32>(1u << 30, entry + 8);
        }
    }
    const Case cases[] = {
        {"grey.jpg", jpeg(grey16(), true), {}, 16 * 16 * 4, false},
        {"colour.jpg", jpeg(TestPictures::marked(16, 16), false), {}, 16 * 16 * 4, false},
        {"deep.png", TestPictures::encode(deep16(), "png"), {}, 16 * 16 * 8, false},
        {"one.gif", gif({16, 16}), {}, 16 * 16 * 4, false},
        {"colour.tif", tiff(TestPictures::marked(16, 16)), {}, 16 * 16 * 4, false},
        {"deep.tif", tiff(deep16()), {}, 16 * 16 * 8, false},
        {"odd-unit.tif", odd, {}, 16 * 16 * 4, false},
        {"other.bmp", TestPictures::encode(TestPictures::marked(16, 16), "bmp"), {}, 16 * 16 * 4, false},
        {"grey.png", TestPictures::encode(grey16(), "png"), {}, 16 * 16 * 5, false},
        {"restored.gif", gif({16, 16}, {16, 16}, true), {}, 16 * 16 * 8, false},
        {"mono.xbm", TestPictures::encode(TestPictures::marked(16, 16).convertToFormat(QImage::Format_Mono), "xbm"), {}, 16 * 16 * 4, false},
        {"lossless.webp", TestPictures::encode(TestPictures::marked(16, 16), "webp", 100), {}, 16 * 16 * 8, false},
        {"written.icns", TestPictures::encode(TestPictures::marked(16, 16), "icns"), {}, 16 * 16 * 4, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SourcePicture> source = probe(c);
        ASSERT_TRUE(source);
        EXPECT_GE(decodeBytes(*source), c.atLeast);
        EXPECT_LE(decodeBytes(*source), 2 * c.atLeast + 16 * 1024);   // and a coefficient buffer or strip
        PictureRequest request;
        request.row.path = source->path;
        request.size.size = {SizeChoice::Pixels, 8};
        request.size.sizeMode = SizeMode::MaxSize;
        request.destination.where = Where::Default;
        EXPECT_EQ(convertPicture(request).saved.status, SaveStatus::Saved);
    }
}

// A header the decoder cannot read either gives no picture: a cut-off frame header, a PNG
// without its image header, a TIFF directory that points outside the file.
TEST_F(DecodeGateTest, UnreadableHeadersGiveNoNeeds)
{
    const QByteArray progressive = jpeg(TestPictures::marked(16, 16), true);
    const QByteArray png = TestPictures::encode(TestPictures::marked(16, 16), "png");
    QByteArray farTiff = tiff(TestPictures::marked(16, 16));
    qToLittleEndian<quint32>(quint32(farTiff.size() + 100), farTiff.data() + 4);
    const struct {
        const char *format;
        QByteArray bytes;
    } cases[] = {
        {"jpeg", progressive.left(progressive.indexOf("\xff\xc2") + 6)},
        {"png", png.left(20)},
        {"png", png.left(8) + png.mid(33)},
        {"gif", QByteArray("GIF89a\x10", 7)},
        {"tiff", farTiff},
        {"tiff", QByteArray("II\x2b\x00\x04\x00\x00\x00", 8)},   // BigTIFF with 4-byte offsets
        // A chunk whose length and header pass 4 GiB (once read over and over; found by the fuzzer).
        {"webp", QByteArray("RIFF\x90\0\0\0WEBPVP9X\xf7\xff\xff\xff\0\x10P\0\0\0\x0a\x03\x01\0", 28)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_FALSE(readDecoderNeeds(TestPictures::writeFile(path("odd"), c.bytes), c.format));
    }
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("far.tif"), farTiff)));
}

// An MNG file is none, however small: its decoder keeps its own copy of every picture it composes,
// allocated beyond the readers' allocation limit (a 1.2 MB file whose frame is 16 x 16 and whose
// picture claims 20000 x 20000 took 2.3 GB), and its reader reports no size.
TEST_F(DecodeGateTest, MngIsNone)
{
    const QString file = TestPictures::writeFile(path("small.mng"), mng(TestPictures::encode(TestPictures::marked(16, 16), "png")));
    ASSERT_FALSE(QImage(file).isNull());   // a picture Qt reads
    EXPECT_FALSE(readDecoderNeeds(file, "mng"));
    EXPECT_FALSE(probePicture(file));
}

// The chunks of a PNG are walked before its reader sees them. A chunk that claims more than the
// file holds (57-byte files: a 1 x 1 picture and a chunk claiming 0x3fffffff bytes, whose probe
// took 1.05 GB each) or an ancillary chunk over the library's 8,000,000-byte limit before the
// image data makes a picture the system cannot open; behind the image data, where the reader
// allocates what a chunk claims as it ends the decode, a chunk must fit in the file. A large chunk
// that fits there (an animation's frame data) is passed over by the reader, as is a file whose
// very last checksum is missing.
TEST_F(DecodeGateTest, PngChunksAreWalkedBeforeTheReaderSeesThem)
{
    const QByteArray png = TestPictures::encode(TestPictures::marked(1, 1), "png");
    const auto claimsAGigabyte = [](const char *type) { return pngChunk(type, QByteArray(4, 'x'), 0x3fffffff); };
    const auto text = [](qint64 bytes) { return pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(bytes - 8, 'a')); };
    enum Fate { Converted, RefusedByItsHeader, RefusedAtTheDecode };
    const struct {
        const char *name;
        QByteArray bytes;
        Fate fate;
    } cases[] = {
        {"tEXt", withPngChunk(png, claimsAGigabyte("tEXt")), RefusedByItsHeader},
        {"zTXt", withPngChunk(png, claimsAGigabyte("zTXt")), RefusedByItsHeader},
        {"iTXt", withPngChunk(png, claimsAGigabyte("iTXt")), RefusedByItsHeader},
        {"sPLT", withPngChunk(png, claimsAGigabyte("sPLT")), RefusedByItsHeader},
        {"pCAL", withPngChunk(png, claimsAGigabyte("pCAL")), RefusedByItsHeader},
        {"sCAL", withPngChunk(png, claimsAGigabyte("sCAL")), RefusedByItsHeader},
        {"text over the limit", withPngChunk(png, text(kMaxPngAncillaryBytes + 1)), RefusedByItsHeader},
        {"text at the limit", withPngChunk(png, text(kMaxPngAncillaryBytes)), Converted},
        {"text after the image data", withPngChunk(png, claimsAGigabyte("zTXt"), true), RefusedAtTheDecode},
        {"frame data after the image data", withPngChunk(png, pngChunk("fdAT", QByteArray(9'000'000, '\0')), true), Converted},
        {"no last checksum", png.left(png.size() - 4), Converted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = TestPictures::writeFile(path(QString::fromLatin1(c.name) + ".png"), c.bytes);
        EXPECT_EQ(readDecoderNeeds(file, "png").has_value(), c.fate != RefusedByItsHeader);
        const std::optional<SourcePicture> source = probePicture(file);
        ASSERT_EQ(source.has_value(), c.fate != RefusedByItsHeader);
        if (source) {
            EXPECT_EQ(source->storedSize, QSize(1, 1));
            EXPECT_EQ(decodePicture(*source).isNull(), c.fate == RefusedAtTheDecode);
        }
        PictureRequest request;
        request.row.path = file;
        request.destination.where = Where::Default;
        EXPECT_EQ(convertPicture(request).saved.status == SaveStatus::Saved, c.fate == Converted);
    }
}

// An icon is gated on the picture its reader decodes, at that picture's size: the PNG that an ICO
// entry holds (whose directory says 256 x 256: a 514 KB ICO holding a 23000² grey PNG was counted
// at 0 MB and took 2.5 GB, a 762 KB one 3.75 GB), the first icon of an ICNS file (even one Qt
// writes was never opened, its reader reporting no size), be it a PNG or a bitmap.
TEST_F(DecodeGateTest, IconsAreGatedOnThePictureTheirReaderDecodes)
{
    const QByteArray grey = TestPictures::encode(TestPictures::marked(16, 16).convertToFormat(QImage::Format_Grayscale8), "png");
    const QByteArray png = TestPictures::encode(TestPictures::marked(16, 16), "png");
    const QByteArray monoIconAndMask(2 * 32 * 32 / 8, '\x55');
    const struct {
        const char *name;
        QByteArray bytes;
        QSize size;
        qint64 atLeast;      // what decoding it holds, within a tenth
        bool refused;
    } cases[] = {
        {"grey-23000.ico", ico(TestPictures::withPngSize(grey, {23000, 23000})), {23000, 23000}, 2645 * MB, false},
        {"grey-28000.ico", ico(TestPictures::withPngSize(grey, {28000, 28000})), {28000, 28000}, 3920 * MB, true},
        {"png-inside.ico", ico(png), {16, 16}, 16 * 16 * 4, false},
        {"bitmap.ico", TestPictures::encode(TestPictures::marked(16, 16), "ico"), {16, 16}, 16 * 16 * 4, false},
        {"written.icns", TestPictures::encode(TestPictures::marked(16, 16), "icns"), {16, 16}, 16 * 16 * 4, false},
        {"bitmap-first.icns", icns({{"ICN#", monoIconAndMask}, {"ic10", png}}), {32, 32}, 32 * 32 * 8, false},
        {"grey-28000.icns", icns({{"ic10", TestPictures::withPngSize(grey, {28000, 28000})}}), {28000, 28000}, 3920 * MB, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SourcePicture> source = probePicture(TestPictures::writeFile(path(QString::fromLatin1(c.name)), c.bytes));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->storedSize, c.size);
        EXPECT_GE(decodeBytes(*source), c.atLeast);
        EXPECT_LE(decodeBytes(*source), c.atLeast + c.atLeast / 10 + 1024);
        EXPECT_EQ(decodeBytes(*source) > kMaxDecodeBytes, c.refused);
        if (source->storedSize.width() > 256 && !c.refused)
            continue;   // decoding that would take the memory the figures say
        const QImage decoded = decodePicture(*source);
        EXPECT_EQ(decoded.isNull(), c.refused);
        EXPECT_EQ(decoded.size(), c.refused ? QSize(0, 0) : c.size);
    }
    // Its PNG's chunks are walked too; a PNG whose table of contents claims more than the file holds
    // (the reader takes a buffer of the length claimed: 4 GB, found by the fuzzer) or a JPEG 2000
    // icon, which Qt cannot read, is none.
    const QByteArray textBomb = withPngChunk(png, pngChunk("tEXt", QByteArray(4, 'x'), 0x3fffffff));
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("chunk.ico"), ico(textBomb))));
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("chunk.icns"), icns({{"ic10", textBomb}}))));
    const QByteArray claims4GB("ic10\xff\xf8\x00\xb0", 8);
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("contents.icns"), icns({{"TOC ", claims4GB}, {"ic10", png}}))));
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("jp2.icns"), icns({{"ic10", QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12)}}))));
}

// A decoded picture of another size than its header gave is refused: the gate counted the
// header's. Headers are read as the decoder reads them: a GIF whose screen is more than ten times
// its first frame is reported at the frame's size by Qt's reader but decoded on the whole screen.
TEST_F(DecodeGateTest, PicturesAreDecodedAtTheSizeProbed)
{
    std::optional<SourcePicture> source =
        probePicture(TestPictures::writeFile(path("p.png"), TestPictures::encode(TestPictures::marked(16, 16), "png")));
    ASSERT_TRUE(source);
    EXPECT_EQ(decodePicture(*source).size(), QSize(16, 16));
    source->storedSize = source->upright = QSize(8, 8);
    EXPECT_TRUE(decodePicture(*source).isNull());

    const std::optional<SourcePicture> screen = probePicture(TestPictures::writeFile(path("screen.gif"), gif({3000, 2000})));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->storedSize, QSize(3000, 2000));
    EXPECT_EQ(decodePicture(*screen).size(), QSize(3000, 2000));
}

// The estimate per pixel of files of each format and depth, as Qt's writers make them, beside the
// peak per pixel that bench/bombs measured decoding such files of 4000 x 3000, one process per
// decode, above the process's baseline once the reader was loaded. The estimate of a format read
// from its header alone is the same per pixel at any size, so those files are made small; a TIFF
// file is made at the measured size, its strips being about 4 MB whatever the picture's size. The
// estimate may miss the decoders' few megabytes of working buffers, never the picture or its
// conversion to 32 bits.
TEST_F(DecodeGateTest, EstimatesMatchTheMeasuredPeaks)
{
    const QSize small(400, 300);
    const QSize measured(4000, 3000);
    const auto encoded = [](QImage::Format pixels, const char *format, QSize size, int quality = -1) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(QColor(128, 128, 128));
        QPainter painter(&picture);
        painter.fillRect(0, 0, 4, 4, Qt::red);
        painter.fillRect(0, size.height() / 2, size.width(), 4, Qt::blue);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(size.width() / 2, 0, 4, 4, QColor(0, 0, 0, 128));   // some transparency
        painter.end();
        return TestPictures::encode(picture.convertToFormat(pixels), format, quality);
    };
    const QByteArray png = encoded(QImage::Format_RGB32, "png", small);
    const struct {
        const char *name;
        QByteArray bytes;
        double measured;     // bytes a pixel
    } cases[] = {
        {"rgb.png", png, 4.02},
        {"rgba.png", encoded(QImage::Format_ARGB32, "png", small), 4.04},
        {"grey.png", encoded(QImage::Format_Grayscale8, "png", small), 5.02},
        {"palette.png", encoded(QImage::Format_Indexed8, "png", small), 5.02},
        {"mono.png", encoded(QImage::Format_Mono, "png", small), 4.14},
        {"grey16.png", encoded(QImage::Format_Grayscale16, "png", small), 6.03},
        {"rgb16.png", encoded(QImage::Format_RGBX64, "png", small), 8.04},
        {"rgba16.png", encoded(QImage::Format_RGBA64, "png", small), 8.05},
        {"rgb.tif", encoded(QImage::Format_RGB32, "tiff", measured), 4.78},
        {"rgba.tif", encoded(QImage::Format_ARGB32, "tiff", measured), 4.80},
        {"grey.tif", encoded(QImage::Format_Grayscale8, "tiff", measured), 5.45},
        {"palette.tif", encoded(QImage::Format_Indexed8, "tiff", measured), 5.44},
        {"mono.tif", encoded(QImage::Format_Mono, "tiff", measured), 4.22},
        {"grey16.tif", encoded(QImage::Format_Grayscale16, "tiff", measured), 6.45},
        {"rgb16.tif", encoded(QImage::Format_RGBX64, "tiff", small), 8.09},
        {"rgba16.tif", encoded(QImage::Format_RGBA64, "tiff", small), 8.10},
        {"rgb16f.tif", encoded(QImage::Format_RGBX16FPx4, "tiff", small), 8.13},
        {"rgba32f.tif", encoded(QImage::Format_RGBA32FPx4, "tiff", small), 16.09},
        {"colour.jpg", encoded(QImage::Format_RGB32, "jpeg", small), 4.17},
        {"grey.jpg", encoded(QImage::Format_Grayscale8, "jpeg", small), 5.16},
        {"rgb.bmp", encoded(QImage::Format_RGB32, "bmp", small), 4.00},
        {"palette.bmp", encoded(QImage::Format_Indexed8, "bmp", small), 4.00},   // decoded to 32 bits here
        {"mono.bmp", encoded(QImage::Format_Mono, "bmp", small), 4.00},
        {"mono.pbm", encoded(QImage::Format_Mono, "pbm", small), 4.14},
        {"grey.pgm", encoded(QImage::Format_Grayscale8, "pgm", small), 5.02},
        {"rgb.ppm", encoded(QImage::Format_RGB32, "ppm", small), 4.01},
        {"mono.xbm", encoded(QImage::Format_Mono, "xbm", small), 4.00},
        {"palette.xpm", encoded(QImage::Format_Indexed8, "xpm", small), 5.02},
        {"mono.wbmp", encoded(QImage::Format_Mono, "wbmp", small), 4.15},
        {"lossy.webp", encoded(QImage::Format_RGB32, "webp", small), 4.06},
        {"lossy-alpha.webp", encoded(QImage::Format_ARGB32, "webp", small), 5.07},
        {"lossless.webp", encoded(QImage::Format_ARGB32, "webp", small, 100), 8.06},
        {"animated.webp", animatedWebp(small), 12.11},
        {"screen.gif", gif(small, small), 4.02},
        {"restored.gif", gif(small, small, true), 8.02},
        {"png.ico", ico(png), 4.02},
        {"png.icns", icns({{"ic10", png}}), 4.02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SourcePicture> source = probe({c.name, c.bytes, {}, 0, false});
        ASSERT_TRUE(source);
        const double perPixel = double(decodeBytes(*source)) / (double(source->storedSize.width()) * source->storedSize.height());
        EXPECT_GE(perPixel, c.measured * 0.95);
        EXPECT_LE(perPixel, c.measured * 1.10);
    }
}
