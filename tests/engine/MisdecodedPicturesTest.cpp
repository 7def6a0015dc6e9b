// Valid files Qt's readers decode wrong come out right (or, where nothing here reads them, are
// refused): TIFF in planes of 16 bits, with signed or CIELab samples; TGA of 16 bits or with an
// image-ID field; 16-bit PNG with a colour key; a WebP photo's EXIF orientation; a top-down bitmap.
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

using namespace Engine;

namespace {

// A channel that differs across the picture and between channels.
int level(int x, int y, int s) { return (x * 16 + y * 21 + s * 85) & 0xff; }

QRgb levels(int x, int y) { return qRgb(level(x, y, 0), level(x, y, 1), level(x, y, 2)); }

// Whether every pixel of `picture` is `expected(x, y)`, each premultiplied channel within
// `tolerance`; the first pixel that is not is named.
::testing::AssertionResult everyPixel(const QImage &picture, QSize size, const std::function<QRgb(int x, int y)> &expected,
                                      int tolerance = 0)
{
    if (picture.size() != size)
        return ::testing::AssertionFailure() << "size " << picture.width() << " x " << picture.height();
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb got = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y))[x];
            const QRgb want = qPremultiply(expected(x, y));
            const auto off = [&](int (*channel)(QRgb)) { return std::abs(channel(got) - channel(want)) > tolerance; };
            if (off(qRed) || off(qGreen) || off(qBlue) || off(qAlpha))
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << got << ", not " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

// sRGB colours and their CIELab values (D65 white): a near-black, a grey, a neutral blue and a
// light brown, away from the edges of sRGB where 8-bit CIELab steps move a channel by more.
struct LabColour {
    QRgb rgb;
    double l, a, b;
};
constexpr LabColour kLabColours[] = {
    {qRgb(255, 255, 255), 100, 0, 0},           {qRgb(0, 0, 0), 0, 0, 0},
    {qRgb(10, 10, 10), 2.7417, 0, 0},            {qRgb(128, 128, 128), 53.5850, 0, 0},
    {qRgb(40, 60, 200), 33.6716, 42.9354, -74.0902}, {qRgb(200, 150, 100), 65.7600, 12.7599, 33.5627},
};

} // namespace

class MisdecodedPicturesTest : public TempHome {};

// TIFF files as libtiff writes them. Qt's reader garbles planar 16-bit RGB (differently from run to
// run), reads signed samples as unsigned (off by half the range) and converts CIELab roughly
// (near-blacks black); decoded here, each pixel is what its samples say. Floating-point samples
// in planes, which nothing here reads, are refused.
TEST_F(MisdecodedPicturesTest, TiffSamplesAreReadAsTheyAreMeant)
{
    using Tiff = PictureFiles::Tiff;
    enum { BlackIsZero = 1, Rgb = 2, CieLab = 8, Signed = 2, Floating = 3, Unassociated = 2 };
    const QSize size(16, 12);
    const auto opaque = [](int x, int y) { return levels(x, y); };
    const auto grey = [](int x, int y) { return qRgb(level(x, y, 0), level(x, y, 0), level(x, y, 0)); };
    const auto translucent = [](int x, int y) {
        const QRgb c = levels(x, y);
        return qRgba(qRed(c), qGreen(c), qBlue(c), 255 - x * 8);
    };
    const struct {
        const char *name;
        Tiff tiff;
        std::function<int(int x, int y, int s)> sample;
        std::function<QRgb(int x, int y)> expected;
    } cases[] = {
        {"planar 16-bit RGB", {Rgb, 16, 3, 2}, [](int x, int y, int s) { return level(x, y, s) * 257; }, opaque},
        {"planar 16-bit RGBA", {Rgb, 16, 4, 2, 1, Unassociated},
         [](int x, int y, int s) { return s < 3 ? level(x, y, s) * 257 : (255 - x * 8) * 257; }, translucent},
        {"signed 16-bit grey", {BlackIsZero, 16, 1, 1, Signed}, [](int x, int y, int) { return level(x, y, 0) * 257 - 32768; }, grey},
        {"signed 8-bit grey", {BlackIsZero, 8, 1, 1, Signed}, [](int x, int y, int) { return level(x, y, 0) - 128; }, grey},
        {"signed 16-bit RGB", {Rgb, 16, 3, 1, Signed}, [](int x, int y, int s) { return level(x, y, s) * 257 - 32768; }, opaque},
        {"signed 8-bit RGB in planes", {Rgb, 8, 3, 2, Signed}, [](int x, int y, int s) { return level(x, y, s) - 128; }, opaque},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name) + ".tif");
        ASSERT_TRUE(PictureFiles::writeTiff(file, c.tiff, size, c.sample));
        EXPECT_TRUE(everyPixel(loadPicture(file), size, c.expected));
    }

    // CIELab, 8 bits (L* in 0..255, a* and b* signed) and 16 bits (L* in 0..65535, a* and b* in
    // 256ths): each colour within a level or two of its sRGB value (Qt's reader gave the near-black
    // as black and moved the blue by about 40 levels).
    const QSize row(int(std::size(kLabColours)), 1);
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const QString file = path(QStringLiteral("lab%1.tif").arg(bits));
        ASSERT_TRUE(PictureFiles::writeTiff(file, {CieLab, bits, 3}, row, [bits](int x, int, int s) {
            const LabColour &c = kLabColours[x];
            if (s == 0)
                return int(std::lround(c.l * (bits == 8 ? 255 : 65535) / 100));
            return int(std::lround((s == 1 ? c.a : c.b) * (bits == 8 ? 1 : 256)));
        }));
        EXPECT_TRUE(everyPixel(loadPicture(file), row, [](int x, int) { return kLabColours[x].rgb; }, bits == 8 ? 2 : 1));
    }

    const QString floating = path("planar-float.tif");
    ASSERT_TRUE(PictureFiles::writeTiff(floating, {Rgb, 32, 3, 2, Floating}, size, [](int, int, int) { return 0x3f000000; }));
    EXPECT_FALSE(probePicture(floating));

    // The orientation tag turns what is decoded here as it turns what Qt's reader decodes.
    const QString turned = path("turned.tif");
    ASSERT_TRUE(PictureFiles::writeTiff(turned, {Rgb, 16, 3, 2, 1, 0, 6}, size,
                                        [](int x, int y, int s) { return level(x, y, s) * 257; }));
    EXPECT_TRUE(everyPixel(loadPicture(turned), size.transposed(), [&](int x, int y) { return levels(y, size.height() - 1 - x); }));
}

// TGA: 16-bit (5-5-5) channels scaled to 8 bits (Qt's reader gave 0, 31, 10 for 0, 255, 82), the
// top bit alpha only where the header gives an alpha bit, an image-ID field passed over (Qt's
// reader read the pixels from the wrong place), rows from the top or the bottom; a file whose rows
// are cut short (its footer kept, so the reader still recognises it) refused.
TEST_F(MisdecodedPicturesTest, TgaPixelsAreScaledAndFoundAfterTheImageId)
{
    // Channels of 0, 82, 132 and 255 are kept exactly in 5 bits.
    const int kept[] = {0, 82, 132, 255};
    QImage colours(8, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            colours.setPixel(x, y, qRgba(kept[x % 4], kept[y], kept[(x + y) % 4], x < 4 ? 255 : 0));
    }
    const QImage opaque = colours.convertToFormat(QImage::Format_RGB32);
    const auto same = [](const QImage &picture) { return [picture](int x, int y) { return picture.pixel(x, y); }; };
    const struct {
        const char *name;
        QByteArray bytes;
        QImage expected;
    } cases[] = {
        {"16 bits", PictureFiles::tga(opaque, 16), opaque},
        {"16 bits with an alpha bit", PictureFiles::tga(colours, 16), colours},
        {"24 bits", PictureFiles::tga(opaque, 24), opaque},
        {"24 bits with an image ID", PictureFiles::tga(opaque, 24, "made for a test"), opaque},
        {"32 bits from the top, with an image ID", PictureFiles::tga(colours, 32, "id", true), colours},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(everyPixel(loadPicture(writeFile("p.tga", c.bytes)), colours.size(), same(c.expected)));
    }
    // The top bit of a 16-bit pixel is no alpha where the header gives no alpha bit.
    QByteArray clearTopBits = PictureFiles::tga(opaque, 16);
    for (qsizetype at = 18 + 1; at < 18 + 8 * 4 * 2; at += 2)
        clearTopBits[at] = char(clearTopBits[at] & 0x7f);
    EXPECT_TRUE(everyPixel(loadPicture(writeFile("top.tga", clearTopBits)), colours.size(), same(opaque)));

    const QByteArray whole = PictureFiles::tga(opaque, 24);
    const QByteArray rowsCut = whole.left(18 + 8 * 3 * 2) + whole.right(26);
    EXPECT_TRUE(probePicture(writeFile("cut.tga", rowsCut)));   // recognised by its footer
    EXPECT_TRUE(loadPicture(writeFile("cut.tga", rowsCut)).isNull());
}

// A 16-bit PNG whose tRNS chunk gives a colour key: the key is matched at 16 bits (a pixel that
// differs only in its low byte stays opaque), the samples are rounded to 8 bits. Qt's reader got
// most pixels of such files wrong.
TEST_F(MisdecodedPicturesTest, DeepPngColourKeysAreMatchedAtSixteenBits)
{
    const QSize size(16, 8);
    const auto deep = [](int x, int y, int s) { return quint16((x * 4099 + y * 617 + s * 13001) & 0xffff); };
    const auto rounded = [](quint16 v) { return int((v * 255 + 32767) / 65535); };
    const QPoint key(5, 3);
    const QPoint nearKey(6, 3);   // the key's high bytes, another low byte
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "RGB" : "grey");
        QImage picture(size, colour ? QImage::Format_RGBX64 : QImage::Format_Grayscale16);
        const auto sample = [&](int x, int y, int s) {
            const QPoint at(x, y);
            return at == nearKey ? quint16(deep(key.x(), key.y(), s) ^ 0x0001) : deep(x, y, s);
        };
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (colour)
                    reinterpret_cast<QRgba64 *>(picture.scanLine(y))[x] = QRgba64::fromRgba64(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), 0xffff);
                else
                    reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = sample(x, y, 0);
            }
        }
        QByteArray trns;
        for (int s = 0; s < (colour ? 3 : 1); ++s) {
            QByteArray value(2, '\0');
            qToBigEndian<quint16>(deep(key.x(), key.y(), s), value.data());
            trns += value;
        }
        const QByteArray png = TestPictures::withPngChunk(TestPictures::encode(picture, "png"), TestPictures::pngChunk("tRNS", trns));
        EXPECT_TRUE(everyPixel(loadPicture(writeFile("keyed.png", png)), size, [&](int x, int y) {
            if (QPoint(x, y) == key)
                return qRgba(0, 0, 0, 0);
            const int s1 = colour ? 1 : 0;
            const int s2 = colour ? 2 : 0;
            return qRgb(rounded(sample(x, y, 0)), rounded(sample(x, y, s1)), rounded(sample(x, y, s2)));
        }, 1));
    }
}

// A WebP photo with an EXIF orientation comes out as its JPEG twin does: upright, at the upright
// size its probe gives, with or without the "Exif\0\0" before the EXIF data.
TEST_F(MisdecodedPicturesTest, WebpPhotosAreTurnedUprightAsTheirJpegTwins)
{
    const QImage stored = TestPictures::marked(60, 40);
    const QByteArray webp = TestPictures::encode(stored, "webp", 100);
    const QByteArray jpeg = TestPictures::encode(stored, "jpeg", 95);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool prefixed : {false, true}) {
            SCOPED_TRACE(QStringLiteral("orientation %1%2").arg(orientation).arg(prefixed ? ", Exif prefix" : "").toStdString());
            const QString twin = writeFile("twin.jpg", TestPictures::withOrientation(jpeg, orientation));
            const QString photo = writeFile("photo.webp", PictureFiles::webpWithOrientation(webp, orientation, prefixed));
            const std::optional<SourcePicture> probed = probePicture(photo);
            ASSERT_TRUE(probed);
            const QImage upright = loadPicture(twin);
            EXPECT_EQ(probed->upright, upright.size());
            const QImage decoded = loadPicture(photo);
            ASSERT_EQ(decoded.size(), upright.size());
            for (const QPoint corner : {QPoint(1, 1), QPoint(decoded.width() - 2, 1), QPoint(1, decoded.height() - 2),
                                        QPoint(decoded.width() - 2, decoded.height() - 2)})
                EXPECT_EQ(TestPictures::near(decoded, corner.x(), corner.y(), Qt::red),
                          TestPictures::near(upright, corner.x(), corner.y(), Qt::red)) << corner.x() << ", " << corner.y();
        }
    }
}

// A bitmap stored top-down (a negative height) has the size its header gives, and comes out as the
// same picture stored bottom-up; Qt's reader gave it no size, which refused it.
TEST_F(MisdecodedPicturesTest, TopDownBitmapsHaveTheirHeadersSize)
{
    const QImage picture = TestPictures::marked(12, 7);
    const QByteArray bottomUp = TestPictures::encode(picture, "bmp");
    const int offset = qFromLittleEndian<qint32>(bottomUp.constData() + 10);
    const qsizetype row = (12 * 3 + 3) / 4 * 4;
    ASSERT_EQ(bottomUp.size(), offset + 7 * row);
    QByteArray topDown = bottomUp.left(offset);
    qToLittleEndian<qint32>(-7, topDown.data() + 22);
    for (int stored = 6; stored >= 0; --stored)
        topDown += bottomUp.mid(offset + stored * row, row);
    const std::optional<SourcePicture> source = probePicture(writeFile("top-down.bmp", topDown));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->upright, QSize(12, 7));
    EXPECT_EQ(decodePicture(*source), loadPicture(writeFile("bottom-up.bmp", bottomUp)));
    EXPECT_TRUE(TestPictures::near(decodePicture(*source), 0, 0, Qt::red, 0));
}
