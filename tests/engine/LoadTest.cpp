/*
 * Tests loading and converting pictures, from probing and decoding through to the conversion
 * pipeline. Each test writes its input file into the test's temporary home, through `path` or
 * `writeFile`. That file then goes either to `probePicture` and `decodePicture`, or to the
 * pipeline entry points `makePicture` and `convertPicture`. Together the tests check EXIF
 * orientation, reduced decoding to an exact size, output pixel formats, refusal of damaged or
 * oversized input, and the `jpegIsComplete` rule that only the end-of-image marker may be missing.
 */
#include "engine/JpegCheck.h"
#include "engine/PictureLoader.h"
#include "engine/Pipeline.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <gtest/gtest.h>

using namespace Engine;

class LoadTest : public TempHome {
protected:
    // Writes `image` as a JPEG at quality 95 under `name` in the temporary home and returns the
    // written file's path.
    QString jpeg(const QString &name, const QImage &image) { return TestPictures::writeFile(path(name), TestPictures::encode(image, "jpeg", 95)); }
};

// A 60 x 40 photo stored sideways with orientation 6 (turn right to show) comes out 40 x 60 with
// the stored top-left corner at the top right; both at full size and when decoded reduced.
TEST_F(LoadTest, OrientationTagIsApplied)
{
    const QByteArray stored = TestPictures::encode(TestPictures::marked(600, 400), "jpeg", 95);
    // Orientation 6 swaps the sides, so the probe must report the upright 400 x 600, not the
    // stored 600 x 400.
    const QString file = TestPictures::writeFile(path("tagged.jpg"), TestPictures::withOrientation(stored, 6));

    const std::optional<SourcePicture> source = probePicture(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->upright, QSize(400, 600));

    const QImage full = decodePicture(*source);
    ASSERT_EQ(full.size(), QSize(400, 600));
    // The stored top-left red mark must sit near x = 398 of the 400-pixel-wide upright picture,
    // and not at the left.
    EXPECT_TRUE(TestPictures::near(full, 398, 1, Qt::red));
    EXPECT_FALSE(TestPictures::near(full, 1, 1, Qt::red));

    // The reduced decode must turn the picture as well; the 100 x 150 target is a quarter of the
    // upright size on each side.
    const QImage reduced = decodePicture(*source, QSize(100, 150));
    ASSERT_EQ(reduced.size(), QSize(100, 150));
    EXPECT_TRUE(TestPictures::near(reduced, 99, 0, Qt::red, 90));
    EXPECT_FALSE(TestPictures::near(reduced, 0, 0, Qt::red, 90));
}

TEST_F(LoadTest, OrientationTagThroughThePipeline)
{
    PictureRequest request;
    request.row.path = TestPictures::writeFile(path("tagged.jpg"),
        TestPictures::withOrientation(TestPictures::encode(TestPictures::marked(600, 400), "jpeg"), 8));
    // MaxWidth 320 on the upright 400 x 600 gives a height of 600 × 320 / 400 = 480.
    request.size.size = {SizeChoice::Pixels, 320};
    request.size.sizeMode = SizeMode::MaxWidth;
    const Rendered rendered = makePicture(request);
    ASSERT_EQ(rendered.picture.size(), QSize(320, 480));
    // Orientation 8 (turn left to show): the stored top-left corner ends at the bottom left.
    EXPECT_TRUE(TestPictures::near(rendered.picture, 0, 479, Qt::red, 90));
    // The info line gives the upright size of the source, not the stored 600 x 400.
    EXPECT_TRUE(rendered.info.contains("original: 400 x 600"));
}

TEST_F(LoadTest, ReducedDecodingGivesTheExactTargetAndFormat)
{
    const QString file = jpeg("big.jpg", TestPictures::marked(3000, 2000));
    const std::optional<SourcePicture> source = probePicture(file);
    ASSERT_TRUE(source);
    // The targets include 1499 x 999, which is not an even fraction of 3000 x 2000, and 1 x 1;
    // each must come out at exactly that size.
    for (const QSize target : {QSize(1024, 683), QSize(1499, 999), QSize(375, 250), QSize(1, 1)}) {
        const QImage image = decodePicture(*source, target);
        EXPECT_EQ(image.size(), target);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
    EXPECT_EQ(decodePicture(*source, QSize(4000, 3000)).size(), QSize(4000, 3000));   // enlarging
}

TEST_F(LoadTest, AlphaPicturesArePremultipliedOthersRgb32)
{
    QImage alpha(20, 10, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 20, 30, 100));
    EXPECT_EQ(loadPicture(TestPictures::writeFile(path("a.png"), TestPictures::encode(alpha, "png"))).format(),
              QImage::Format_ARGB32_Premultiplied);
    // A grey PNG without alpha is loaded as RGB32, not kept grey.
    EXPECT_EQ(loadPicture(TestPictures::writeFile(path("g.png"), TestPictures::encode(TestPictures::marked(20, 10).convertToFormat(QImage::Format_Grayscale8), "png"))).format(),
              QImage::Format_RGB32);
}

// Damaged input gives no picture, no info line and no save, and never crashes.
TEST_F(LoadTest, DamagedPicturesGiveNoPicture)
{
    const QByteArray whole = TestPictures::encode(TestPictures::marked(400, 300), "jpeg", 95);
    ASSERT_TRUE(jpegIsComplete(whole));
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"half.jpg", whole.left(whole.size() / 2)},
        {"header-only.jpg", whole.left(200)},
        {"last-rows-missing.jpg", whole.left(whole.size() - 40)},
        {"empty.jpg", QByteArray()},
        {"text.jpg", QByteArray("not a picture at all")},
        {"half.png", TestPictures::encode(TestPictures::marked(400, 300), "png").left(300)},
    };
    for (const auto &c : cases) {
        PictureRequest request;
        request.row.path = TestPictures::writeFile(path(QString::fromLatin1(c.name)), c.bytes);
        // A new size and the default destination are set so that a save would be attempted if the
        // damaged file were accepted.
        request.newSize = 123;
        request.destination.where = Where::Default;
        const Conversion conversion = convertPicture(request);
        EXPECT_TRUE(conversion.rendered.picture.isNull()) << c.name;
        EXPECT_TRUE(conversion.rendered.info.isEmpty()) << c.name;
        EXPECT_TRUE(conversion.saved.file.isEmpty()) << c.name;
    }
    // No case may leave any file in the default output folder.
    EXPECT_TRUE(QDir(picturesDir() + "/LumenCrafter Pictures").entryList(QDir::Files).isEmpty());
}

// Every pixel is there when only the end-of-image marker is missing: such a photo converts.
TEST_F(LoadTest, PictureLackingOnlyItsEndMarkerIsConverted)
{
    const QByteArray whole = TestPictures::encode(TestPictures::marked(400, 300), "jpeg", 95);
    PictureRequest request;
    request.destination.where = Where::Default;
    request.row.path = TestPictures::writeFile(path("whole.jpg"), whole);
    const QImage expected = convertPicture(request).rendered.picture;
    // Dropping the last two bytes removes only the end-of-image marker; the picture must equal
    // that of the whole file.
    request.row.path = TestPictures::writeFile(path("no-end.jpg"), whole.left(whole.size() - 2));
    const Conversion conversion = convertPicture(request);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(conversion.rendered.picture, expected);
    EXPECT_EQ(conversion.saved.status, SaveStatus::Saved);
}

TEST(JpegCheck, CompleteDataWithTrailingBytesAndProgressiveScans)
{
    const QByteArray whole = TestPictures::encode(TestPictures::marked(64, 64), "jpeg", 80);
    EXPECT_TRUE(jpegIsComplete(whole + QByteArray("trailing camera data")));
    // Dropping one byte cuts into the marker itself and still counts as complete.
    EXPECT_TRUE(jpegIsComplete(whole.left(whole.size() - 1)));   // only the end marker missing
    EXPECT_TRUE(jpegIsComplete(whole.left(whole.size() - 2)));
    // Dropping a third byte removes scan data, so the file is incomplete.
    EXPECT_FALSE(jpegIsComplete(whole.left(whole.size() - 3)));  // the last scan byte missing
    // A start-of-image marker alone is incomplete.
    EXPECT_FALSE(jpegIsComplete(QByteArray("\xff\xd8", 2)));

    QByteArray progressive;
    QBuffer buffer(&progressive);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(TestPictures::marked(64, 64)));
    EXPECT_TRUE(jpegIsComplete(progressive));
    EXPECT_TRUE(jpegIsComplete(progressive.left(progressive.size() - 2)));
    EXPECT_FALSE(jpegIsComplete(progressive.left(progressive.size() - 3)));
    // A progressive file cut at two thirds lacks later scans and must be refused.
    EXPECT_FALSE(jpegIsComplete(progressive.left(progressive.size() * 2 / 3)));
}

// 9999 % of a picture would be far beyond the pixel limit: refused like an unreadable picture.
TEST_F(LoadTest, HugeSizesAreRefused)
{
    PictureRequest request;
    request.row.path = jpeg("p.jpg", TestPictures::marked(3000, 2000));
    request.size.size = {SizeChoice::Percentage};
    request.size.percentage = 9999;
    request.size.sizeMode = SizeMode::MaxWidth;
    const Rendered rendered = makePicture(request);
    EXPECT_TRUE(rendered.picture.isNull());
    // The refused size is still reported: 3000 × 9999 / 100 = 299970.
    EXPECT_EQ(rendered.newSize, 299970);
    // `scaleExactly` returns a null image when the target size is this large.
    EXPECT_TRUE(scaleExactly(QImage(10, 10, QImage::Format_RGB32), QSize(100000, 100000)).isNull());
}
