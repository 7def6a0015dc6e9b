// The header gate: a file whose own header commits its decoder to more than kMaxDecodeBytes is
// refused before anything large is allocated, like an unreadable picture; real large photos
// stay within it. The crafted files are 16 x 16 pictures whose headers claim another size.
#include "engine/DecoderNeeds.h"
#include "engine/JpegFrame.h"
#include "engine/PictureLoader.h"
#include "engine/Pipeline.h"
#include "engine/PixelLimits.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

using namespace Engine;

namespace {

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

// The image header's width and height, with its checksum made again.
QByteArray withPngSize(QByteArray bytes, QSize size)
{
    qToBigEndian<quint32>(quint32(size.width()), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(size.height()), bytes.data() + 20);
    const auto *chunk = reinterpret_cast<const Bytef *>(bytes.constData() + 12);
    qToBigEndian<quint32>(quint32(crc32(0, chunk, 17)), bytes.data() + 29);
    return bytes;
}

// A 1 x 1 GIF (two colours) whose logical screen is `screen`.
QByteArray gif(QSize screen)
{
    QByteArray bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                     ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35);
    qToLittleEndian<quint16>(quint16(screen.width()), bytes.data() + 6);
    qToLittleEndian<quint16>(quint16(screen.height()), bytes.data() + 8);
    return bytes;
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
        {"bomb.png", withPngSize(TestPictures::encode(TestPictures::marked(16, 16), "png"), bomb), output, 14400 * MB, true},
        {"deep.png", withPngSize(TestPictures::encode(deep16(), "png"), {21000, 21000}), output, 3528 * MB, true},
        {"screen.gif", gif(bomb), output, 28800 * MB, true},
        {"bomb.tif", withTiffTags(tiff(TestPictures::marked(16, 16)), {{256, 60000}, {257, 60000}}), output, 25200 * MB, true},
        {"deep-one-strip.tif", withTiffTags(tiff(deep16()), {{256, 16000}, {257, 16000}, {278, 16000}}), output, 4096 * MB, true},

        // A single-scan JPEG holds only the picture it is decoded to, an eighth of its sides.
        {"grey-baseline.jpg", withFrame(jpeg(grey16(), false), bomb), output, 225 * MB, false},
        {"medium-format-444.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), {15000, 10000}, 0x11), {}, 1500 * MB, false},
        {"medium-format-420.jpg", withFrame(jpeg(TestPictures::marked(16, 16), true), {15000, 10000}), {}, 1050 * MB, false},
        {"panorama.png", withPngSize(TestPictures::encode(TestPictures::marked(16, 16), "png"), {20000, 15000}), {}, 1200 * MB, false},
        {"deep-panorama.png", withPngSize(TestPictures::encode(deep16(), "png"), {20000, 15000}), {}, 2400 * MB, false},
        {"deep-in-strips.tif", withTiffTags(tiff(deep16()), {{256, 16000}, {257, 16000}, {278, 64}}), output, 2048 * MB, false},
        {"small-screen.gif", gif({16000, 16000}), output, 2048 * MB, false},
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
        {"one.gif", gif({16, 16}), {}, 16 * 16 * 8, false},
        {"colour.tif", tiff(TestPictures::marked(16, 16)), {}, 16 * 16 * 4, false},
        {"deep.tif", tiff(deep16()), {}, 16 * 16 * 8, false},
        {"odd-unit.tif", odd, {}, 16 * 16 * 4, false},
        {"other.bmp", TestPictures::encode(TestPictures::marked(16, 16), "bmp"), {}, 16 * 16 * 4, false},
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
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_FALSE(readDecoderNeeds(TestPictures::writeFile(path("odd"), c.bytes), c.format));
    }
    EXPECT_FALSE(probePicture(TestPictures::writeFile(path("far.tif"), farTiff)));
}
