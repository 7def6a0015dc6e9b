// The JPEG writer hands the rows to libjpeg-turbo as they lie in memory, with the settings of Qt's
// JPEG writer: the files are byte for byte those of Qt's writer, whatever the picture's format,
// quality, resolution and colour profile (grey pictures with a grey profile aside: ColourProfileTest).
#include "engine/ExportFormat.h"
#include "engine/JpegWriter.h"
#include "EngineTestSupport.h"

#include <QColorSpace>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// Colour noise over gradients: every block and channel differs, so every table and sample matters.
QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 5 + int(random.bounded(30)), y * 4, int(random.bounded(256)), (x * 7 + y) & 255));
    }
    return image;
}

QImage indexed(bool grey)
{
    QImage image = noise(97, 61).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    QList<QRgb> table = image.colorTable();
    if (grey) {
        for (QRgb &colour : table)
            colour = qRgb(qGray(colour), qGray(colour), qGray(colour));
    }
    image.setColorTable(table);
    return image;
}

QImage mono()
{
    QImage image = noise(97, 61).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    image.setColorTable({qRgb(20, 20, 20), qRgb(230, 230, 230)});
    return image;
}

// An ICC profile Qt reads with an extra private tag of `extra` bytes, so that it takes more than
// one APP2 marker.
QByteArray largeProfile(qsizetype extra)
{
    const QByteArray profile = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    const quint32 tags = qFromBigEndian<quint32>(profile.constData() + 128);
    QByteArray table;
    for (quint32 i = 0; i < tags; ++i) {
        QByteArray entry = profile.mid(132 + i * 12, 12);
        qToBigEndian<quint32>(qFromBigEndian<quint32>(entry.constData() + 4) + 12, entry.data() + 4);
        table += entry;
    }
    const QByteArray data = profile.mid(132 + tags * 12);
    QByteArray entry("zzzz", 4);
    entry += QByteArray(8, '\0');
    const quint32 offset = quint32(132 + (tags + 1) * 12 + data.size());
    qToBigEndian<quint32>(offset, entry.data() + 4);
    qToBigEndian<quint32>(quint32(extra), entry.data() + 8);
    QByteArray large = profile.left(128) + QByteArray(4, '\0') + table + entry + data + QByteArray(extra, 'x');
    qToBigEndian<quint32>(tags + 1, large.data() + 128);
    qToBigEndian<quint32>(quint32(large.size()), large.data());
    return large;
}

QImage described(QImage image, int dotsPerMeter, const QColorSpace &space)
{
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.setColorSpace(space);
    return image;
}

} // namespace

TEST(JpegWriter, SameBytesAsQtsWriter)
{
    const QImage colour = noise(97, 61);
    const struct {
        const char *name;
        QImage image;
    } pictures[] = {
        {"RGB32", colour.convertToFormat(QImage::Format_RGB32)},
        {"ARGB32", colour},
        {"ARGB32 premultiplied", colour.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"RGBX8888", colour.convertToFormat(QImage::Format_RGBX8888)},
        {"RGBA8888", colour.convertToFormat(QImage::Format_RGBA8888)},
        {"RGB888", colour.convertToFormat(QImage::Format_RGB888)},
        {"BGR888", colour.convertToFormat(QImage::Format_BGR888)},
        {"RGB16", colour.convertToFormat(QImage::Format_RGB16)},
        {"RGBX64", colour.convertToFormat(QImage::Format_RGBX64)},
        {"grey 8", colour.convertToFormat(QImage::Format_Grayscale8)},
        {"grey 16", colour.convertToFormat(QImage::Format_Grayscale16)},
        {"grey table", indexed(true)},
        {"colour table", indexed(false)},
        {"mono", mono()},
        {"one pixel", colour.copy(5, 5, 1, 1)},
        {"one row of 40", colour.copy(0, 7, 40, 1)},
        {"17 rows", colour.copy(0, 0, 9, 17)},
    };
    const struct {
        const char *name;
        int dotsPerMeter;
        QColorSpace space;
    } descriptions[] = {
        {"96 dpi, no profile", 3780, {}},
        {"300 dpi, Adobe RGB", 11811, QColorSpace::AdobeRgb},
        {"40 per cm, sRGB", 4000, QColorSpace::SRgb},
        {"72 dpi, a profile of two markers", 2835, QColorSpace::fromIccProfile(largeProfile(70000))},
    };
    ASSERT_TRUE(descriptions[3].space.isValid());
    for (const auto &picture : pictures) {
        for (const auto &description : descriptions) {
            const QImage image = described(picture.image, description.dotsPerMeter, description.space);
            for (const int quality : {-1, 1, 50, 75, 94, 100}) {
                SCOPED_TRACE(testing::Message() << picture.name << ", " << description.name << ", quality " << quality);
                const QByteArray expected = TestPictures::encode(image, "jpeg", quality);
                ASSERT_FALSE(expected.isEmpty());
                EXPECT_TRUE(encodeJpeg(image, quality) == expected);
            }
        }
    }
}

// A picture with alpha is laid on white, with its colour space and resolution: the file of the
// same picture flattened by hand and written by Qt.
TEST(JpegWriter, PictureOnWhiteIsQtsFileOfTheFlatPicture)
{
    const QImage image = described(noise(64, 40), 11811, QColorSpace::AdobeRgb);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    flat = described(flat, 11811, QColorSpace::AdobeRgb);
    ExportOptions options;
    options.format = QStringLiteral("JPG");
    for (const char *quality : {"Low", "High", ""}) {
        options.quality = QString::fromLatin1(quality);
        const std::optional<int> codec = codecQuality(options.quality);
        EXPECT_TRUE(encodePicture(image, options) == TestPictures::encode(flat, "jpeg", codec ? jpegQuality(*codec) : -1))
            << quality;
    }
}

// The target size search ends on Qt's file of the largest quality that fits, the next one up
// being too large.
TEST(JpegWriter, TargetSizeGivesQtsFileOfTheLargestQualityThatFits)
{
    QImage image = noise(320, 200).convertToFormat(QImage::Format_RGB32);
    ExportOptions options;
    options.format = QStringLiteral("JPG");
    options.quality = QStringLiteral("Target Size");
    for (const int target : {8, 20, 40, 1000}) {
        SCOPED_TRACE(target);
        options.target = target;
        const QByteArray written = encodePicture(image, options);
        int quality = 100;
        while (quality > 0 && TestPictures::encode(image, "jpeg", quality) != written)
            --quality;
        ASSERT_GT(quality, 0);
        EXPECT_LE(written.size(), target * 1024);
        if (quality < 100) {
            EXPECT_GT(TestPictures::encode(image, "jpeg", quality + 1).size(), target * 1024);
        }
    }
}

TEST(JpegWriter, PictureBeyondTheFormatIsNotWritten)
{
    EXPECT_TRUE(encodeJpeg(QImage(), 75).isEmpty());
    EXPECT_TRUE(encodeJpeg(QImage(65501, 1, QImage::Format_RGB32), 75).isEmpty());
}

// The file reaches a sink a block at a time, the same bytes as the file made whole; a sink that
// refuses bytes ends the encoding, wherever it stops.
TEST(JpegWriter, FileStreamsToASinkThatMayRefuse)
{
    const QImage image = noise(800, 600).convertToFormat(QImage::Format_RGB32);
    const QByteArray whole = encodeJpeg(image, 100);
    ASSERT_GT(whole.size(), 3 * (64 << 10));   // several blocks
    QByteArray streamed;
    int calls = 0;
    EXPECT_TRUE(encodeJpeg(image, 100, [&](const char *data, qint64 length) {
        streamed.append(data, qsizetype(length));
        ++calls;
        return true;
    }));
    EXPECT_TRUE(streamed == whole);
    EXPECT_GT(calls, 3);
    for (const qint64 room : {qint64(0), qint64(64 << 10), qint64(whole.size() - 1)}) {
        qint64 taken = 0;
        EXPECT_FALSE(encodeJpeg(image, 100, [&](const char *, qint64 length) {
            taken += length;
            return taken <= room;
        })) << room;
    }
}
