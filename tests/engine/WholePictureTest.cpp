// A picture whose file does not hold every pixel its header promises is refused as one the system
// cannot open, whatever its format: Qt's GIF, BMP and XBM readers give such a picture as a success,
// with the missing pixels black or white, so those files are walked before the decode.
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A picture whose pixels all differ from their neighbours, so that every part of a file holds some.
QImage busy(QSize size = {64, 48})
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xff, (x * 5 ^ y * 91) & 0xff, (x * y * 7) & 0xff));
    }
    return picture;
}

QByteArray written(const char *format) { return TestPictures::encode(busy(), format); }

QByteArray writtenMono(const char *format)
{
    return TestPictures::encode(busy().convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), format);
}

QByteArray writtenGrey(const char *format) { return TestPictures::encode(busy().convertToFormat(QImage::Format_Grayscale8), format); }

// 8-bit run-length data: (count, index) runs and escapes (0, 0 end of row; 0, 1 end of picture;
// 0, 2, right, up a delta; 0, n followed by n indices, padded to an even length).
QByteArray runs(std::initializer_list<int> bytes)
{
    QByteArray data;
    for (int b : bytes)
        data += char(b);
    return data;
}

const QList<QRgb> kFourColours = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

} // namespace

class WholePictureTest : public TempHome {
protected:
    QImage load(const char *name, const QByteArray &bytes) { return loadPicture(writeFile(QString::fromLatin1(name), bytes)); }
};

// Every format the readers take: the whole file converts; cut short anywhere in its pixels, it is
// refused (before this, a GIF or a BMP cut at 60 % was written at full size with black where data
// were missing, an XBM with white).
TEST_F(WholePictureTest, EveryFormatCutShortIsRefused)
{
    const QSize size(64, 48);
    const struct {
        const char *name;
        QByteArray whole;
        QSize size;
    } cases[] = {
        {"p.bmp", written("bmp"), size},      {"p.gif", PictureFiles::gif(busy()), size}, {"p.ico", written("ico"), size},
        {"p.cur", written("cur"), size},      {"p.jpg", written("jpeg"), size},           {"p.png", written("png"), size},
        {"p.pbm", writtenMono("pbm"), size},  {"p.pgm", writtenGrey("pgm"), size},        {"p.ppm", written("ppm"), size},
        {"p.xbm", writtenMono("xbm"), size},  {"p.xpm", written("xpm"), size},            {"p.tif", written("tiff"), size},
        {"p.wbmp", writtenMono("wbmp"), size}, {"p.webp", written("webp"), size},
        {"p.tga", PictureFiles::tga(busy(), 24), size},
        {"p.icns", written("icns"), {32, 32}},   // the writer makes an icon of a square size
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.whole.isEmpty());
        EXPECT_EQ(load(c.name, c.whole).size(), c.size);
        for (const double kept : {0.1, 0.6, 0.95})
            EXPECT_TRUE(load(c.name, c.whole.left(qsizetype(c.whole.size() * kept))).isNull()) << kept;
    }
}

// Bitmaps: the rows the header promises (273 bytes of a file whose header claims a 9 KB picture),
// run-length data that reach their end and stay within their rows and the picture. Pixels a delta
// or an early end of picture passes over are the background, as the format has it.
TEST_F(WholePictureTest, BitmapsHoldTheirRowsAndRunsStayInThePicture)
{
    const QSize size(8, 4);
    const QByteArray rows = runs({8, 1, 0, 0, 8, 2, 0, 0, 8, 3, 0, 0, 8, 1, 0, 1});
    const struct {
        const char *name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"runs", PictureFiles::bmp(size, kFourColours, 1, rows), true},
        {"absolute run, delta, early end", PictureFiles::bmp(size, kFourColours, 1, runs({0, 3, 1, 2, 3, 0, 5, 2, 0, 2, 0, 2, 0, 0, 4, 3, 0, 1})), true},
        {"4-bit runs", PictureFiles::bmp(size, kFourColours, 2, runs({8, 0x12, 0, 0, 0, 8, 0x12, 0x30, 0x12, 0x30, 0, 1}), 4), true},
        {"every row without an end mark", PictureFiles::bmp(size, kFourColours, 1, rows.left(rows.size() - 2)), true},
        {"runs cut short", PictureFiles::bmp(size, kFourColours, 1, rows.left(6)), false},
        {"a run past its row", PictureFiles::bmp(size, kFourColours, 1, runs({12, 1, 0, 0, 8, 2, 0, 1})), false},
        {"an absolute run past the data", PictureFiles::bmp(size, kFourColours, 1, runs({0, 200, 1, 2, 3})), false},
        {"rows past the picture", PictureFiles::bmp(size, kFourColours, 1, rows.left(rows.size() - 2) + runs({0, 0, 8, 1, 0, 1})), false},
        {"a delta out of the picture", PictureFiles::bmp(size, kFourColours, 1, runs({0, 2, 1, 9, 0, 1})), false},
        {"4-bit run past its row", PictureFiles::bmp(size, kFourColours, 2, runs({9, 0x12, 0, 1}), 4), false},
        {"273 bytes of a 9 KB picture", TestPictures::encode(busy({48, 64}), "bmp").left(273), false},
        {"the last row without its padding", TestPictures::encode(busy({7, 4}), "bmp").chopped(3), true},
        {"the last row without a pixel", TestPictures::encode(busy({7, 4}), "bmp").chopped(4), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!load("p.bmp", c.bytes).isNull(), c.whole);
    }
    // What the runs give, row by row from the bottom.
    const QImage decoded = load("runs.bmp", PictureFiles::bmp(size, kFourColours, 1, rows));
    ASSERT_FALSE(decoded.isNull());
    for (const auto &[y, colour] : {std::pair{3, qRgb(255, 0, 0)}, {2, qRgb(0, 255, 0)}, {1, qRgb(0, 0, 255)}, {0, qRgb(255, 0, 0)}})
        EXPECT_EQ(decoded.pixel(5, y), colour) << y;
}

// A GIF's first picture is whole when its sub-blocks reach their empty end and its LZW codes give
// every pixel of the frame; only the trailer after them may be missing.
TEST_F(WholePictureTest, GifFramesAreWholeWhenTheirCodesGiveEveryPixel)
{
    const QByteArray whole = PictureFiles::gif(busy());
    const qsizetype data = PictureFiles::gifImageData(whole);
    QByteArray shortFrame = PictureFiles::gif(busy({64, 47}));   // codes a row fewer than it claims
    qToLittleEndian<quint16>(48, shortFrame.data() + data - 4);
    QByteArray badCode = whole;   // the second code (bits 9 to 17 of the data) made 511, past the table
    badCode[data + 2] = char(badCode[data + 2] | 0xfe);
    badCode[data + 3] = char(badCode[data + 3] | 0x03);
    const struct {
        const char *name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"whole", whole, true},
        {"no trailer", whole.chopped(1), true},
        {"data after the end code", whole.chopped(2) + '\x10' + QByteArray(16, '\xff') + whole.right(2), true},
        {"no empty sub-block", whole.chopped(2), false},
        {"codes for fewer pixels than the frame", shortFrame, false},
        {"a code no table holds", badCode, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!load("p.gif", c.bytes).isNull(), c.whole);
    }
}
