// Tiled TIFF files, written by libtiff, come out as the same picture stored in strips: every
// depth and kind of sample, tiles that overhang the picture on the right and at the bottom (small
// pictures in 128- and 256-pixel tiles, which Qt's reader refuses) and tiles that fit. What lies
// in a tile beyond the picture never shows.
#include "engine/PictureLoader.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Engine;

namespace {

using Tiff = PictureFiles::Tiff;
using Samples = std::function<int(int x, int y, int s)>;
enum { WhiteIsZero = 0, BlackIsZero = 1, Rgb = 2, Palette = 3, Cmyk = 5, Associated = 1, Unassociated = 2 };

// Samples that differ from pixel to pixel, row to row and sample to sample, cut to the depth by
// the writer.
int sample(int x, int y, int s) { return x * 131 + y * 257 + s * 4099 + x * y * 7; }

// 16-bit colours at most their alpha, the fourth sample, as associated alpha stores them.
int associated(int x, int y, int s)
{
    const int alpha = sample(x, y, 3) & 0xffff;
    return s == 3 ? alpha : int(qint64(sample(x, y, s) & 0xffff) * alpha / 0xffff);
}

// A 16-bit level as 8 bits, rounded.
int eightBits(int level) { return (level * 255 + 32767) / 65535; }

// Pictures that tiles overhang on the right, at the bottom or both, in 128- and 256-pixel tiles,
// and the pictures of the same tiles Qt's reader read before.
struct Shape {
    QSize picture;
    int tile;
};
constexpr Shape kShapes[] = {
    {{112, 48}, 128}, {{128, 48}, 128}, {{128, 64}, 128}, {{256, 32}, 128}, {{112, 48}, 256}, {{256, 32}, 256}, {{1, 1}, 128},
    {{129, 1}, 128},  {{300, 48}, 128}, {{130, 100}, 128}, {{100, 130}, 128}, {{112, 300}, 128}, {{128, 128}, 128},
};

std::string nameOf(const Shape &shape)
{
    return QStringLiteral("%1 x %2 in %3").arg(shape.picture.width()).arg(shape.picture.height()).arg(shape.tile).toStdString();
}

// Where the two pictures differ (compared premultiplied, as the loader gives them), or success.
::testing::AssertionResult samePixels(const QImage &got, const QImage &want)
{
    if (got.isNull() || want.isNull())
        return ::testing::AssertionFailure() << (got.isNull() ? "tiled" : "striped") << " picture not read";
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "size differs";
    const QImage a = got.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << a.pixel(x, y)
                                                     << ", not " << b.pixel(x, y);
        }
    }
    return ::testing::AssertionSuccess();
}

QList<QRgb> colourMap(int entries)
{
    QList<QRgb> colours;
    for (int i = 0; i < entries; ++i)
        colours.append(qRgb(255 - i, (i * 37) & 0xff, i));
    return colours;
}

} // namespace

class TiledTiffTest : public TempHome {};

TEST_F(TiledTiffTest, TilesReadAsTheStripsOfTheSamePicture)
{
    const struct {
        const char *name;
        Tiff tiff;
        Samples samples = sample;
    } kinds[] = {
        {"8-bit grey", {.photometric = BlackIsZero, .bits = 8, .samples = 1}},
        {"8-bit grey, white is zero", {.photometric = WhiteIsZero, .bits = 8, .samples = 1}},
        {"16-bit grey", {.photometric = BlackIsZero, .bits = 16, .samples = 1}},
        {"8-bit RGB", {.photometric = Rgb, .bits = 8, .samples = 3}},
        {"16-bit RGB", {.photometric = Rgb, .bits = 16, .samples = 3}},
        {"8-bit RGBA", {.photometric = Rgb, .bits = 8, .samples = 4, .extra = Unassociated}},
        {"16-bit RGBA", {.photometric = Rgb, .bits = 16, .samples = 4, .extra = Unassociated}},
        {"16-bit RGBA, associated", {.photometric = Rgb, .bits = 16, .samples = 4, .extra = Associated}, associated},
        {"16-bit RGB in planes", {.photometric = Rgb, .bits = 16, .samples = 3, .planar = 2}},
        {"8-bit CMYK", {.photometric = Cmyk, .bits = 8, .samples = 4}},
        {"1-bit", {.photometric = BlackIsZero, .bits = 1, .samples = 1}},
        {"4-bit grey", {.photometric = BlackIsZero, .bits = 4, .samples = 1}},
        {"4-bit palette", {.photometric = Palette, .bits = 4, .samples = 1, .colours = colourMap(16)}},
        {"8-bit palette", {.photometric = Palette, .bits = 8, .samples = 1, .colours = colourMap(256)}},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const Shape &shape : kShapes) {
            SCOPED_TRACE(nameOf(shape));
            const QString striped = path("striped.tif");
            const QString tiled = path("tiled.tif");
            Tiff inTiles = kind.tiff;
            inTiles.tile = QSize(shape.tile, shape.tile);
            ASSERT_TRUE(PictureFiles::writeTiff(striped, kind.tiff, shape.picture, kind.samples));
            ASSERT_TRUE(PictureFiles::writeTiff(tiled, inTiles, shape.picture, kind.samples));
            EXPECT_TRUE(samePixels(loadPicture(tiled), loadPicture(striped)));
        }
    }
}

// Pictures in tiles and in strips checked against their samples themselves (premultiplied, as the
// loader gives them), beside the differential above, among them the grey pictures Qt's reader
// handed to libtiff's conversion: it dropped a grey picture's alpha, took a 16-bit level's high
// byte, and read tiles overhanging the picture on the right from the wrong place (300 x 48 in
// 128-pixel tiles showed what lies beyond).
TEST_F(TiledTiffTest, TilesAndStripsGiveTheirSamples)
{
    const auto level = [](int x, int y, int s) { return eightBits(sample(x, y, s) & 0xffff); };
    const struct {
        const char *name;
        Tiff tiff;
        std::function<QRgb(int x, int y)> expected;
    } cases[] = {
        {"8-bit grey", {.photometric = BlackIsZero, .bits = 8, .samples = 1},
         [](int x, int y) { const int v = sample(x, y, 0) & 0xff; return qRgb(v, v, v); }},
        {"8-bit RGB", {.photometric = Rgb, .bits = 8, .samples = 3},
         [](int x, int y) { return qRgb(sample(x, y, 0) & 0xff, sample(x, y, 1) & 0xff, sample(x, y, 2) & 0xff); }},
        {"16-bit RGB", {.photometric = Rgb, .bits = 16, .samples = 3},
         [&](int x, int y) { return qRgb(level(x, y, 0), level(x, y, 1), level(x, y, 2)); }},
        {"8-bit grey with alpha", {.photometric = BlackIsZero, .bits = 8, .samples = 2, .extra = Unassociated},
         [](int x, int y) { const int v = sample(x, y, 0) & 0xff; return qPremultiply(qRgba(v, v, v, sample(x, y, 1) & 0xff)); }},
        // Premultiplied at 16 bits, then 8 bits taken.
        {"16-bit grey with alpha", {.photometric = BlackIsZero, .bits = 16, .samples = 2, .extra = Unassociated},
         [](int x, int y) {
             const int alpha = sample(x, y, 1) & 0xffff;
             const int v = eightBits(int(((sample(x, y, 0) & 0xffff) * qint64(alpha) + 32767) / 65535));
             return qRgba(v, v, v, eightBits(alpha));
         }},
        {"16-bit grey, white is zero", {.photometric = WhiteIsZero, .bits = 16, .samples = 1},
         [&](int x, int y) { const int v = 255 - level(x, y, 0); return qRgb(v, v, v); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Shape &shape : kShapes) {
            for (const QSize tile : {QSize(shape.tile, shape.tile), QSize()}) {
                SCOPED_TRACE(nameOf(shape) + (tile.isValid() ? ", tiles" : ", strips"));
                Tiff tiff = c.tiff;
                tiff.tile = tile;
                const QString file = path("picture.tif");
                ASSERT_TRUE(PictureFiles::writeTiff(file, tiff, shape.picture, sample));
                const QImage picture = loadPicture(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                ASSERT_EQ(picture.size(), shape.picture);
                for (int y = 0; y < shape.picture.height(); ++y) {
                    for (int x = 0; x < shape.picture.width(); ++x)
                        ASSERT_EQ(picture.pixel(x, y), c.expected(x, y)) << x << ", " << y;
                }
            }
        }
    }
}
