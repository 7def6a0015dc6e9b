#include "engine/PngWriter.h"

#include <QColorSpace>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>
#include <zlib.h>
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

namespace {

// The image data of a PNG file: its IDAT chunks joined, in order.
QByteArray imageData(const QByteArray &png)
{
    QByteArray data;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qsizetype(qFromBigEndian<quint32>(png.constData() + at));
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += length + 12;
    }
    return data;
}

// Whether zlib inflates the data to its end, the Adler-32 check included.
bool inflatesWhole(const QByteArray &data, qsizetype expected)
{
    QByteArray out(expected + 1, Qt::Uninitialized);
    uLongf length = uLongf(out.size());
    return uncompress(reinterpret_cast<Bytef *>(out.data()), &length, reinterpret_cast<const Bytef *>(data.constData()),
                      uLong(data.size())) == Z_OK
        && qsizetype(length) == expected;
}

} // namespace

// A picture of many bands of rows: the bands join into one valid zlib stream, the pixels come
// back, and the file does not depend on how many threads compressed it: encodes side by side,
// whose bands share one pool, give the file of an encode alone on its own thread.
TEST(PngWriter, BandsJoinIntoOneStreamWhateverTheThreads)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage picture = noisy(700, 1500, format);
        const int channels = picture.hasAlphaChannel() ? 4 : 3;
        const QByteArray alone = encodePng(picture);
        QThreadPool encoders;
        encoders.setMaxThreadCount(6);
        QThreadPool bands;
        bands.setMaxThreadCount(3);
        std::vector<QFuture<QByteArray>> sideBySide;
        for (int i = 0; i < 6; ++i)
            sideBySide.push_back(QtConcurrent::run(&encoders, [&picture, &bands] { return encodePng(picture, &bands); }));
        for (QFuture<QByteArray> &other : sideBySide)
            EXPECT_EQ(other.result(), alone);
        const QByteArray together = sideBySide.front().result();

        EXPECT_EQ(alone, together);
        EXPECT_GT(imageData(together).count(QByteArrayView("\x00\x00\xff\xff", 4)), 0) << "several bands";
        EXPECT_TRUE(inflatesWhole(imageData(together), qsizetype(1500) * (700 * channels + 1)));
        EXPECT_TRUE(QImage::fromData(together, "PNG").convertToFormat(format) == picture);
    }
}

// Written to a sink, the file arrives in pieces as it is made and is the same file; a sink that
// refuses bytes ends the encoding with a failure, whichever chunk it refuses.
TEST(PngWriter, ASinkGetsTheSameFileAndARefusingSinkEndsIt)
{
    const QImage picture = noisy(700, 1500, QImage::Format_RGB32);
    const QByteArray whole = encodePng(picture);
    QByteArray streamed;
    int pieces = 0;
    EXPECT_TRUE(encodePng(picture, [&](const char *data, qint64 length) {
        streamed.append(data, qsizetype(length));
        ++pieces;
        return true;
    }));
    EXPECT_EQ(streamed, whole);
    EXPECT_GT(pieces, 4);
    for (const int refused : {1, 3, pieces / 2, pieces - 1}) {
        int calls = 0;
        EXPECT_FALSE(encodePng(picture, [&](const char *, qint64) { return ++calls < refused; })) << refused;
        EXPECT_EQ(calls, refused) << "nothing is written after the refusal";
    }
    EXPECT_FALSE(encodePng(QImage(), [](const char *, qint64) { return true; }));
}
