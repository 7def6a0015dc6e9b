#include "engine/PngWriter.h"

#include <QColorSpace>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Every pixel different from its neighbours, with alpha when the format has it.
QImage noisy(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)),
                                       int(random.bounded(256))));
    return image.convertToFormat(format);
}

} // namespace

TEST(PngWriter, PixelsReadBackAsWritten)
{
    const struct {
        const char *name;
        QImage picture;
    } cases[] = {
        {"opaque", noisy(37, 23, QImage::Format_RGB32)},
        {"premultiplied alpha", noisy(16, 9, QImage::Format_ARGB32_Premultiplied)},
        {"straight alpha", noisy(5, 31, QImage::Format_ARGB32)},
        {"one pixel", noisy(1, 1, QImage::Format_RGB32)},
        {"other format", noisy(12, 7, QImage::Format_RGB888)},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = encodePng(c.picture);
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << c.name;
        const QImage back = QImage::fromData(bytes, "PNG");
        ASSERT_EQ(back.size(), c.picture.size()) << c.name;
        EXPECT_EQ(back.hasAlphaChannel(), c.picture.hasAlphaChannel()) << c.name;
        const QImage::Format compared = c.picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_TRUE(back.convertToFormat(compared) == c.picture.convertToFormat(compared)) << c.name;
    }
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

TEST(PngWriter, KeepsTheColourProfileAndResolution)
{
    QImage picture = noisy(8, 8, QImage::Format_RGB32);
    picture.setColorSpace(QColorSpace::DisplayP3);
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(5906);
    const QImage back = QImage::fromData(encodePng(picture), "PNG");
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(back.dotsPerMeterY(), 5906);
}
