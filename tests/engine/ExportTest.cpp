/*
 * Checks the export code. The first group maps option words to formats and qualities through
 * fileFormat, formatExtension, codecQuality, jpegQuality and wantsTargetSize. encodePicture then
 * turns a picture and ExportOptions into JPEG, PNG or PSD bytes, and QImageReader sniffs which
 * kind was written. The tests cover target-size search, alpha flattened for JPEG, PSD round trips
 * and PackBits runs. Where ImageMagick's identify is installed, each written file is opened with
 * it.
 */
#include "engine/ExportFormat.h"
#include "engine/PsdWriter.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A picture with detail, so that the JPEG size depends on the quality.
QImage detailed(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed makes the noise, and with it every JPEG size, the same on each run.
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 3 + int(random.bounded(40))) & 255, (y * 2) & 255, int(random.bounded(256))));
    return image;
}

ExportOptions options(const char *format, const char *quality, int target = 50)
{
    ExportOptions o;
    o.format = QString::fromLatin1(format);
    o.quality = QString::fromLatin1(quality);
    o.target = target;
    return o;
}

QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // format() names the kind from the bytes' content, such as "jpeg" or "png".
    return QImageReader(&buffer).format();
}

} // namespace

TEST(ExportFormat, FormatAndQualityTables)
{
    EXPECT_EQ(fileFormat("png"), FileFormat::Png);
    EXPECT_EQ(fileFormat("PSD"), FileFormat::Psd);
    EXPECT_EQ(fileFormat("JPG"), FileFormat::Jpeg);
    // An unknown name falls back to Jpeg for encoding, yet formatExtension gives it no extension.
    EXPECT_EQ(fileFormat("GIF"), FileFormat::Jpeg);
    EXPECT_EQ(formatExtension("Jpg"), ".jpg");
    EXPECT_EQ(formatExtension("GIF"), "");

    const struct {
        const char *word;
        std::optional<int> codec;
        int jpeg;
    } cases[] = {{"Low", 256, 25}, {"medium", 512, 50}, {"High", 1023, 100}, {"Lossless", 1024, 100}};
    for (const auto &c : cases) {
        EXPECT_EQ(codecQuality(QString::fromLatin1(c.word)), c.codec) << c.word;
        // Every case carries a codec value, so the dereference always has one to read.
        EXPECT_EQ(jpegQuality(*c.codec), c.jpeg) << c.word;
    }
    EXPECT_FALSE(codecQuality("Target Size"));
    EXPECT_FALSE(codecQuality("Best"));
    EXPECT_TRUE(wantsTargetSize("target size"));
    // Codec quality 0 gives JPEG quality 1, so the JPEG quality never reaches 0.
    EXPECT_EQ(jpegQuality(0), 1);
}

TEST(ExportFormat, EachFormatWritesItsKind)
{
    const QImage picture = detailed(64, 48);
    EXPECT_EQ(formatOf(encodePicture(picture, options("JPG", "High"))), "jpeg");
    EXPECT_EQ(formatOf(encodePicture(picture, options("PNG", "High"))), "png");
    // Unknown format and quality words still produce JPEG bytes.
    EXPECT_EQ(formatOf(encodePicture(picture, options("nonsense", "nonsense"))), "jpeg");
    // "8BPS" is the signature every PSD file opens with.
    EXPECT_TRUE(encodePicture(picture, options("PSD", "Low")).startsWith("8BPS"));
}

TEST(ExportFormat, QualityLevelsGrowTheFile)
{
    const QImage picture = detailed(320, 240);
    const qsizetype low = encodePicture(picture, options("JPG", "Low")).size();
    const qsizetype medium = encodePicture(picture, options("JPG", "Medium")).size();
    const qsizetype high = encodePicture(picture, options("JPG", "High")).size();
    EXPECT_LT(low, medium);
    EXPECT_LT(medium, high);
    // Lossless reaches the same JPEG quality 100 as High, so the sizes match.
    EXPECT_EQ(encodePicture(picture, options("JPG", "Lossless")).size(), high);
}

TEST(ExportFormat, TargetSizeIsMetWithTheLargestFittingQuality)
{
    const QImage picture = detailed(640, 480);
    for (int target : {20, 50, 99}) {
        const QByteArray bytes = encodePicture(picture, options("JPG", "Target Size", target));
        EXPECT_LE(bytes.size(), target * 1024) << target;
        // The bound is in units of 1024 bytes: a target of 50 must land between 40,960 and 51,200
        // bytes.
        EXPECT_GT(bytes.size(), target * 1024 * 0.8) << target;   // not far below: the largest quality that fits
    }
    // Nothing fits: quality 1.
    const QByteArray tiny = encodePicture(picture, options("JPG", "Target Size", 0));
    EXPECT_FALSE(tiny.isEmpty());
    // When nothing fits, quality 1 is used, which is below Low's 25, so the file is smaller.
    EXPECT_LT(tiny.size(), encodePicture(picture, options("JPG", "Low")).size());
}

TEST(ExportFormat, JpegOfAPictureWithAlphaIsOnWhite)
{
    QImage clear(16, 16, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QImage back = QImage::fromData(encodePicture(clear, options("JPG", "High")));
    // Transparent pixels come back as white, within a tolerance of 3 at the centre.
    EXPECT_TRUE(TestPictures::near(back, 8, 8, Qt::white, 3));
}

TEST(PsdWriter, ReadsBackExactly)
{
    QImage opaque(37, 23, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            opaque.setPixel(x, y, random.generate() | 0xff000000u);
    const std::optional<TestPictures::Psd> rgb = TestPictures::readPsd(encodePsd(opaque));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->channels, 3);
    EXPECT_EQ(rgb->compression, 0);   // noise does not pack: raw is smaller
    EXPECT_EQ(rgb->image, opaque);

    QImage flat(300, 40, QImage::Format_ARGB32);
    flat.fill(qRgba(10, 200, 30, 77));
    // One odd pixel breaks a single run, but the long runs still make PackBits smaller.
    flat.setPixel(5, 5, qRgba(1, 2, 3, 4));
    const std::optional<TestPictures::Psd> rgba = TestPictures::readPsd(encodePsd(flat));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->channels, 4);
    EXPECT_EQ(rgba->compression, 1);  // long runs: PackBits
    EXPECT_EQ(rgba->image, flat);

    // 30,001 pixels is past PSD's limit of 30,000 per side, so encodePsd returns empty bytes.
    EXPECT_TRUE(encodePsd(QImage(30001, 1, QImage::Format_RGB32)).isEmpty());   // beyond the format
}

TEST(PsdWriter, PackBitsRuns)
{
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {QByteArray("aaaa"), QByteArray("\xfd" "a")},
        {QByteArray("abc"), QByteArray("\x02" "abc")},
        {QByteArray("abbb"), QByteArray("\x00" "a" "\xfe" "b", 4)},
        {QByteArray("aa"), QByteArray("\xff" "a")},
        {QByteArray(130, 'z'), QByteArray("\x81" "z" "\xff" "z")},
    };
    // A header byte n of 0 to 127 copies n+1 literal bytes, and a negative n repeats the next byte
    // 1-n times. So "aaaa" becomes 0xfd (-3) and 'a', while 130 'z' become 128 (0x81) plus 2
    // (0xff).
    for (const auto &c : cases) {
        QByteArray out;
        // packBits appends to out, which starts empty for each case.
        packBits(reinterpret_cast<const uchar *>(c.in.constData()), int(c.in.size()), out);
        EXPECT_EQ(out.toHex(), c.out.toHex()) << c.in.constData();
    }
}

class ExportFilesTest : public TempHome {};

// The outputs open in ImageMagick with the expected sizes.
TEST_F(ExportFilesTest, OutputsOpenInImageMagick)
{
    const QImage picture = detailed(123, 45);
    QImage withAlpha = picture.convertToFormat(QImage::Format_ARGB32);
    // One clear pixel makes the PNG and the PSD carry alpha.
    withAlpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
    QImage green(200, 100, QImage::Format_RGB32);
    green.fill(Qt::green);
    const struct {
        const char *name;
        QImage image;
        ExportOptions o;
    } cases[] = {
        {"a.jpg", picture, options("JPG", "Medium")},
        {"b.png", withAlpha, options("PNG", "High")},
        {"c.psd", picture, options("PSD", "High")},
        {"d.psd", withAlpha, options("PSD", "High")},
        {"e.psd", green, options("PSD", "High")},
    };
    for (const auto &c : cases) {
        const QString file = TestPictures::writeFile(path(QString::fromLatin1(c.name)), encodePicture(c.image, c.o));
        bool available = false;
        const std::optional<QSize> size = TestPictures::identifySize(file, &available);
        if (!available)
            GTEST_SKIP() << "identify is not installed";
        ASSERT_TRUE(size) << c.name;
        // identify must report each input picture's own size.
        EXPECT_EQ(*size, c.image.size()) << c.name;
    }
}
