/*
 * Checks how a size choice and a size mode turn into a target length, and how that length turns
 * into a scaled picture size and a percentage. getSize yields the target length from the options,
 * a CropOptions and a previous size. scalePlan then takes that length and gives whether to scale,
 * the new size and the percent. pdfTargetRect does the same for a page size in points, and
 * makePicture runs a whole picture file through to a Rendered with its info line.
 */
#include "engine/OutputSize.h"
#include "engine/Pipeline.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// sizeRowOf gets a screen of 1920x1080, so the "1920" and "1080" rows are known screen rows and
// "2560" is not.
SizeOptions sizeOptions(const char *size, const char *mode)
{
    SizeOptions options;
    options.size = sizeRowOf(QString::fromLatin1(size), QSize(1920, 1080));
    options.sizeMode = sizeModeOf(QString::fromLatin1(mode));
    return options;
}

} // namespace

// Every size choice under every size mode, on landscape, portrait and square pictures.
TEST(OutputSize, SizeTable)
{
    struct Case {
        const char *size;
        const char *mode;
        QSize original;
        QSize expected;   // invalid: not scaled
        // percent is the new side over the original side, rounded. For example, 640 of 1200 is
        // 53.3, which gives 53.
        int percent;
    };
    const Case cases[] = {
        {"640", "Max. Width", {1600, 1200}, {640, 480}, 40},
        {"640", "Max. Height", {1600, 1200}, {853, 640}, 53},
        {"640", "Max. Size", {1600, 1200}, {640, 480}, 40},
        {"640", "Max. Size", {1200, 1600}, {480, 640}, 40},
        {"640", "Max. Size", {1000, 1000}, {640, 640}, 64},
        {"640", "max. width", {1200, 1600}, {640, 853}, 53},
        {"320", "Max. Width", {1600, 1200}, {320, 240}, 20},
        {"800", "Max. Height", {1200, 1600}, {600, 800}, 50},
        {"1024", "Max. Width", {640, 480}, {1024, 768}, 160},            // enlarging
        {"Same as Original", "Max. Height", {600, 800}, {450, 600}, 75}, // the width applied as a height
        {"Same as Original", "Max. Size", {600, 800}, {450, 600}, 75},
        {"Same as Original", "Max. Width", {600, 800}, {600, 800}, 100},
        {"Percentage", "Max. Width", {600, 800}, {300, 400}, 50},       // 50 % of the width
        {"Percentage", "Max. Height", {600, 800}, {225, 300}, 38},  // 37.5 rounds away from zero
        {"Custom", "Max. Width", {1000, 500}, {640, 320}, 64},
        {"1920", "Max. Width", {3840, 2160}, {1920, 1080}, 50},         // the screen's width row
        {"1080", "Max. Height", {3840, 2160}, {1920, 1080}, 50},        // the screen's height row
        {"640", "Auto", {1600, 1200}, {}, 0},                           // no size mode: not scaled
        {"640", "Sideways", {1600, 1200}, {}, 0},
    };
    // Each case goes from getSize, with a previous size of 0, to scalePlan. Under "Max. Height",
    // 1600x1200 scaled to 640 gives a width of 1600*640/1200 = 853.3, which becomes 853. "Max.
    // Size" scales the longer side.
    for (const Case &c : cases) {
        const SizeOptions options = sizeOptions(c.size, c.mode);
        const CropOptions crop;
        const int n = getSize(c.original.width(), c.original.height(), options, crop, 0);
        const ScalePlan plan = scalePlan(c.original, n, options, crop);
        const QString label = QStringLiteral("%1 %2 %3x%4").arg(c.size, c.mode).arg(c.original.width()).arg(c.original.height());
        // scale must be false exactly for the rows whose expected size is invalid, which are the
        // rows with no usable size mode.
        EXPECT_EQ(plan.scale, c.expected.isValid()) << qPrintable(label);
        if (c.expected.isValid()) {
            EXPECT_EQ(plan.size, c.expected) << qPrintable(label);
        }
        EXPECT_EQ(plan.percent, c.percent) << qPrintable(label);
    }
}

// An unknown screen row gives back the previous size passed in, here 0 and then 777.
TEST(OutputSize, UnknownSizeWordKeepsThePreviousSize)
{
    const SizeOptions options = sizeOptions("2560", "Max. Width");   // a screen row of another display
    EXPECT_EQ(getSize(1000, 800, options, CropOptions{}, 0), 0);
    EXPECT_EQ(getSize(1000, 800, options, CropOptions{}, 777), 777);
}

// Zero and huge sizes never give a side below one pixel.
TEST(OutputSize, SidesAreAtLeastOnePixel)
{
    // customPixels 0 gives a target of 0, and scalePlan still gives 1x1.
    SizeOptions options = sizeOptions("Custom", "Max. Width");
    options.customPixels = 0;
    const int n = getSize(1000, 10, options, CropOptions{}, 0);
    const ScalePlan plan = scalePlan(QSize(1000, 10), n, options, CropOptions{});
    EXPECT_EQ(plan.size, QSize(1, 1));
    options.sizeMode = SizeMode::MaxWidth;
    // Scaling 5000x2 to a width of 100 gives a height of 0.04, which is raised to 1.
    EXPECT_EQ(scalePlan(QSize(5000, 2), 100, options, CropOptions{}).size, QSize(100, 1));
}

// The crop box decides only when scaleChecked is set, popupIndex is 2 or 3 and the kind is a crop.
// For 1500x1000 the result is 400*1500/1000 = 600. For 1000x1500 it is the box width, 400. Every
// other row keeps the 640 of the size row.
TEST(OutputSize, CropBoxDecidesTheSizeWhenScalingFirst)
{
    struct Case {
        const char *kind;
        int popupIndex;
        bool checked;
        QSize box;
        QSize original;
        int expected;
    };
    const Case cases[] = {
        {"Crop by Size", 2, true, {400, 400}, {1500, 1000}, 600},
        {"Crop by Size", 2, true, {400, 400}, {1000, 1500}, 400},
        {"Crop by Ratio", 3, true, {500, 300}, {1600, 1200}, 400},   // the ratio only picks the branch
        {"Crop by Ratio", 3, true, {500, 300}, {1200, 1600}, 500},
        {"Crop by Size", 2, false, {400, 400}, {1500, 1000}, 640},   // not scaling first: SSize stays
        {"Crop by Size", 1, true, {400, 400}, {1500, 1000}, 640},    // the separator row is no crop here
        {"No Cropping", 2, true, {400, 400}, {1500, 1000}, 640},
    };
    for (const Case &c : cases) {
        CropOptions crop;
        crop.kind = cropKindOf(QString::fromLatin1(c.kind));
        crop.popupIndex = c.popupIndex;
        crop.scaleChecked = c.checked;
        crop.width = c.box.width();
        crop.height = c.box.height();
        EXPECT_EQ(getSize(c.original.width(), c.original.height(), sizeOptions("640", "Max. Width"), crop, 0), c.expected)
            << c.kind << " " << c.original.width();
    }
}

// With scaleStored false, scalePlan does not scale even for popupIndex 1.
TEST(OutputSize, CropWithoutScalingFirstLeavesThePictureUnscaled)
{
    CropOptions crop;
    crop.popupIndex = 1;   // even the separator row counts here
    crop.scaleStored = false;
    EXPECT_FALSE(scalePlan(QSize(1600, 1200), 640, sizeOptions("640", "Max. Width"), crop).scale);
}

TEST(OutputSize, PdfTargetRectangles)
{
    // US Letter is 612x792 points. Under Max. Width the height is 792*640/612 = 828.2, which
    // becomes 828. Under Max. Size the height is scaled to 640 and the width to 612*640/792 =
    // 494.5, which becomes 495. Auto keeps the point size as pixels.
    const QSizeF letter(612, 792);
    EXPECT_EQ(pixelSize(pdfTargetRect(letter, 640, SizeMode::MaxWidth)), QSize(640, 828));
    EXPECT_EQ(pixelSize(pdfTargetRect(letter, 640, SizeMode::MaxSize)), QSize(495, 640));
    EXPECT_EQ(pixelSize(pdfTargetRect(letter, 640, SizeMode::MaxHeight)), QSize(495, 640));
    EXPECT_EQ(pixelSize(pdfTargetRect(letter, 640, sizeModeOf("Auto"))), QSize(612, 792));
    EXPECT_EQ(pixelSize(pdfTargetRect(QSizeF(792, 612), 640, SizeMode::MaxSize)), QSize(640, 495));
    EXPECT_EQ(pixelSize(pdfTargetRect(letter, 0, SizeMode::MaxWidth)), QSize(1, 1));
}

class MakePictureTest : public TempHome {};

TEST_F(MakePictureTest, ScalesAndWritesTheInfoLine)
{
    PictureRequest request;
    // TempHome provides path(). A red marked corner must survive scaling, checked within a
    // tolerance of 80.
    request.row.path = TestPictures::writeFile(path("in/photo.jpg"), TestPictures::encode(TestPictures::marked(1600, 1200), "jpeg"));
    request.kind = QStringLiteral("JPEG image");
    request.size = sizeOptions("640", "Max. Width");
    const Rendered rendered = makePicture(request);
    ASSERT_FALSE(rendered.picture.isNull());
    EXPECT_EQ(rendered.picture.size(), QSize(640, 480));
    EXPECT_EQ(rendered.newSize, 640);
    EXPECT_EQ(rendered.info, "JPEG image - original: 1600 x 1200 pixels - new: 640 x 480 pixels (40%)");
    EXPECT_TRUE(TestPictures::near(rendered.picture, 0, 0, Qt::red, 80));   // the marked corner survives
}

TEST_F(MakePictureTest, AutoModeKeepsTheLoadedSize)
{
    PictureRequest request;
    request.row.path = TestPictures::writeFile(path("in/a.png"), TestPictures::encode(TestPictures::marked(300, 200), "png"));
    request.kind = QStringLiteral("PNG image");
    request.size = sizeOptions("640", "Auto");
    const Rendered rendered = makePicture(request);
    EXPECT_EQ(rendered.picture.size(), QSize(300, 200));
    // Under Auto the loaded size is kept, and the info line reports 0%.
    EXPECT_TRUE(rendered.info.endsWith("new: 300 x 200 pixels (0%)"));
}
