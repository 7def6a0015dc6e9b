/*
 * Checks the picture adjustments: rotatePicture with the turn rotationOf reads from a word, and
 * adjustPicture with brightness and contrast. A word that names no turn leaves the picture as it
 * is. Brightness adds brightness × 2.55 to each channel. Contrast scales each channel's distance
 * from 128 by 2^(contrast/50), and results are clamped to 0..255.
 */
#include "engine/Adjustments.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace Engine;

// The marked top-left corner of a 40 x 20 picture ends where each turn puts it.
TEST(Adjustments, RotationDirections)
{
    const struct {
        const char *word;
        QSize size;
        QPoint corner;
    } cases[] = {
        {"Left", {20, 40}, {0, 39}},    // counter-clockwise: top left goes to bottom left
        {"left", {20, 40}, {0, 39}},
        {"Right", {20, 40}, {19, 0}},   // clockwise: top left goes to top right
        {"Flip", {40, 20}, {39, 19}},
        {"-", {40, 20}, {0, 0}},
        {"Sideways", {40, 20}, {0, 0}},
    };
    const QImage picture = TestPictures::marked(40, 20);
    for (const auto &c : cases) {
        const QImage turned = rotatePicture(picture, rotationOf(QString::fromLatin1(c.word)));
        EXPECT_EQ(turned.size(), c.size) << c.word;
        EXPECT_EQ(turned.pixelColor(c.corner), QColor(Qt::red)) << c.word;
        EXPECT_EQ(turned.format(), QImage::Format_RGB32) << c.word;
    }
}

TEST(Adjustments, BrightnessAndContrastDirection)
{
    // Both pixels are grey, so all their channels are equal, and checking red on one pixel and
    // green on the other covers both.
    QImage grey(2, 1, QImage::Format_RGB32);
    grey.setPixel(0, 0, qRgb(100, 100, 100));
    grey.setPixel(1, 0, qRgb(200, 200, 200));
    const struct {
        double brightness;
        double contrast;
        int dark;
        int light;
    } cases[] = {
        {10, 0, 126, 226},      // c + 25.5, rounded
        {-50, 0, 0, 73},        // clamped at 0
        {50, 0, 228, 255},      // clamped at 255
        {0, 20, 91, 223},       // (c - 128) * 2^0.4 + 128: more contrast
        {0, -50, 114, 164},     // (c - 128) * 2^-1 + 128: less contrast
        {10, 20, 125, 255},     // brightness first, then contrast
    };
    // The last case: 100 + 25.5 = 125.5, then (125.5 − 128) × 1.32 + 128 ≈ 124.7, so 125; with
    // contrast first it would be 91 + 25.5, which rounds to 117.
    for (const auto &c : cases) {
        const QImage out = adjustPicture(grey, c.brightness, c.contrast);
        EXPECT_EQ(qRed(out.pixel(0, 0)), c.dark) << c.brightness << " " << c.contrast;
        EXPECT_EQ(qGreen(out.pixel(1, 0)), c.light) << c.brightness << " " << c.contrast;
    }
}

TEST(Adjustments, ZeroLeavesThePictureUntouched)
{
    const QImage picture = TestPictures::marked(8, 8);
    const QImage same = adjustPicture(picture, 0, 0);
    // constBits on const images detaches neither, so equal addresses mean the input itself came
    // back shared.
    EXPECT_EQ(same.constBits(), picture.constBits());   // not even copied
}

TEST(Adjustments, AlphaIsKeptAndColoursAreUnpremultiplied)
{
    QImage half(1, 1, QImage::Format_ARGB32);
    half.setPixel(0, 0, qRgba(100, 100, 100, 128));
    // Premultiplied, 100 at alpha 128 is stored near 50, so converting back loses precision; the
    // tolerance of 2 covers that rounding around the opaque result of 126.
    const QImage out = adjustPicture(half.convertToFormat(QImage::Format_ARGB32_Premultiplied), 10, 0)
                           .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 128);
    EXPECT_NEAR(qRed(out.pixel(0, 0)), 126, 2);
}
