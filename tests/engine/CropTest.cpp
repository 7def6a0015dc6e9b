/*
 * Tests cropping: how cropBox picks a box size and offset for size and ratio crops, and what
 * pixels, white fill and format cropPicture produces. It also checks that cropPicture refuses
 * oversized boxes, and, through makePicture, where the crop falls relative to scaling and
 * rotation. The helpers build CropOptions from a crop kind's label. They also make a picture whose
 * pixels encode their own column and row, so a pixel's value tells which source pixel landed
 * there.
 */
#include "engine/Crop.h"
#include "engine/Pipeline.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Fills both the size fields and the ratio fields from a and b, so one helper serves either kind.
// The "Ratio" check is case-sensitive, so "crop by ratio" gets popupIndex 2 while cropKindOf alone
// decides its kind.
CropOptions crop(const char *kind, int a, int b)
{
    CropOptions options;
    options.kind = cropKindOf(QString::fromLatin1(kind));
    options.popupIndex = QString::fromLatin1(kind).contains("Ratio") ? 3 : 2;
    options.width = options.ratio1 = a;
    options.height = options.ratio2 = b;
    return options;
}

// A picture whose every pixel tells its own column and row (red = x / 4, green = y / 4).
QImage coordinates(int w, int h)
{
    // The & 255 wraps a channel every 1024 pixels, so pixels checked by value stay below that
    // column and row.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x / 4) & 255, (y / 4) & 255, 0));
    return image;
}

} // namespace

TEST(Crop, BoxesBySizeAndRatio)
{
    // Offsets are negative, giving the picture's top-left relative to the box. For example,
    // cutting 400 x 400 from 640 x 480 centres horizontally: (640 - 400) / 2 = 120, offset -120.
    // 16:9 from 1600 x 1200 keeps width 1600, height 1600 * 9 / 16 = 900, offset -(1200 - 900) / 2
    // = -150. 1:2 from 1200 x 800 keeps height 800 and width 400.
    const struct {
        CropOptions options;
        QSize picture;
        std::optional<CropBox> box;
    } cases[] = {
        {crop("Crop by Size", 400, 400), {640, 480}, CropBox{{400, 400}, {-120, 0}}},
        {crop("Crop by Size", 400, 600), {640, 480}, CropBox{{400, 600}, {-120, 0}}},   // taller than the picture
        {crop("Crop by Size", 400, 400), {300, 500}, std::nullopt},                     // wider than the picture
        {crop("Crop by Size", 0, 0), {640, 480}, CropBox{{400, 400}, {-120, 0}}},       // empty fields: 400
        {crop("Crop by Ratio", 16, 9), {1600, 1200}, CropBox{{1600, 900}, {0, -150}}},
        {crop("Crop by Ratio", 1, 2), {1200, 800}, CropBox{{400, 800}, {-400, 0}}},
        {crop("Crop by Ratio", 1, 1), {500, 500}, CropBox{{500, 500}, {0, 0}}},
        {crop("crop by ratio", 1, 0), {500, 500}, CropBox{{500, 500}, {0, 0}}},         // 0 repaired to 1
        {crop("Crop by Ratio", 99, 1), {10, 1000}, CropBox{{10, 1}, {0, -500}}},         // never below 1 pixel
        {crop("No Cropping", 400, 400), {640, 480}, std::nullopt},
        {crop("Cut", 400, 400), {640, 480}, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<CropBox> box = cropBox(c.picture, c.options);
        // An ASSERT ends the test on a mismatch, so c.box is only dereferenced when both sides
        // hold a box.
        ASSERT_EQ(box.has_value(), c.box.has_value()) << int(c.options.kind);
        if (box) {
            EXPECT_EQ(box->size, c.box->size) << int(c.options.kind) << " " << c.picture.width();
            EXPECT_EQ(box->offset, c.box->offset) << int(c.options.kind) << " " << c.picture.width();
        }
    }
}

TEST(Crop, KeepsTheRightPixelsAndFillsUncoveredBandsWithWhite)
{
    // The box is taller than the source, so rows 480..599 have no source pixels and must come out
    // white, while columns 120..519 are kept.
    const QImage cut = cropPicture(coordinates(640, 480), crop("Crop by Size", 400, 600));
    ASSERT_EQ(cut.size(), QSize(400, 600));
    EXPECT_EQ(cut.pixel(0, 0), qRgb(120 / 4, 0, 0));              // column 120, row 0
    EXPECT_EQ(cut.pixel(399, 479), qRgb(519 / 4, 479 / 4, 0));
    EXPECT_EQ(cut.pixel(200, 480), qRgb(255, 255, 255));         // below the picture
    EXPECT_EQ(cut.pixel(399, 599), qRgb(255, 255, 255));

    const QImage ratio = cropPicture(coordinates(1600, 1200), crop("Crop by Ratio", 16, 9));
    ASSERT_EQ(ratio.size(), QSize(1600, 900));
    // An offset of -150 makes box row 0 source row 150, whose green is 150 / 4 = 37.
    EXPECT_EQ(ratio.pixel(0, 0), qRgb(0, 150 / 4, 0));
}

TEST(Crop, PictureWithAlphaIsPutOnWhite)
{
    // A fully transparent source must come out as opaque white in RGB32, not as black.
    QImage clear(100, 50, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QImage cut = cropPicture(clear, crop("Crop by Size", 50, 50));
    EXPECT_EQ(cut.format(), QImage::Format_RGB32);
    EXPECT_EQ(cut.pixel(10, 10), qRgb(255, 255, 255));
}

TEST(Crop, RefusesBoxesBeyondThePixelLimit)
{
    // 60 x 2000000000 is 1.2e11 pixels, so a null image is expected instead of an allocation.
    EXPECT_TRUE(cropPicture(coordinates(64, 64), crop("Crop by Size", 60, 2000000000)).isNull());
}

class CropPipelineTest : public TempHome {};

// Crop after scaling first, and without; the crop applies to the turned picture.
TEST_F(CropPipelineTest, ScaleFirstOrNot)
{
    const QString file = TestPictures::writeFile(path("p.png"), TestPictures::encode(coordinates(1500, 1000), "png"));
    const struct {
        bool scaleFirst;
        Rotation rotation;
        QSize expected;
        const char *infoEnd;
    } cases[] = {
        {true, Rotation::None, {400, 400}, "new: 400 x 400 pixels (40%)"},     // scaled to 600 x 400, then cut
        {false, Rotation::None, {400, 400}, "new: 400 x 400 pixels (0%)"},     // cut from the full picture
        {false, Rotation::Left, {400, 400}, "new: 400 x 400 pixels (0%)"},
        {true, Rotation::Right, {400, 400}, "new: 400 x 400 pixels (40%)"},
    };
    for (const auto &c : cases) {
        PictureRequest request;
        request.row.path = file;
        request.row.rotation = c.rotation;
        request.kind = QStringLiteral("PNG image");
        // With MaxWidth, the scale-first cases shrink the 1500 x 1000 picture to 600 x 400, and
        // 600 / 1500 gives the 40% the info ends with. Cases that cut first report 0%.
        request.size.sizeMode = SizeMode::MaxWidth;
        request.crop = crop("Crop by Size", 400, 400);
        request.crop.scaleChecked = request.crop.scaleStored = c.scaleFirst;
        const Rendered rendered = makePicture(request);
        EXPECT_EQ(rendered.picture.size(), c.expected);
        EXPECT_TRUE(rendered.info.endsWith(QLatin1String(c.infoEnd))) << qPrintable(rendered.info);
        // Only the unturned, unscaled case has a corner known from the source. The first kept
        // column is (1500 - 400) / 2 = 550, red 550 / 4 = 137.
        if (!c.scaleFirst && c.rotation == Rotation::None) {
            EXPECT_EQ(rendered.picture.pixel(0, 0), qRgb(550 / 4, 0, 0));
        }   // columns 550..949 of 1500
    }
}
