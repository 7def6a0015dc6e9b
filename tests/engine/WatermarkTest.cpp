#include "engine/Watermark.h"
#include "engine/KeptWatermark.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include <sys/stat.h>

using namespace Engine;

namespace {

// The bounding box of the pixels that are not white.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(Watermark, TextPlacesOnTheGrid)
{
    const TextMeasure m{100.0, 12, 14};
    const QSize picture(300, 200);
    const QPoint expected[] = {
        {5, 12}, {100, 12}, {195, 12},       // top: baseline one line down
        {5, 107}, {100, 107}, {195, 107},    // middle: half the wrapped height below the centre
        {5, 195}, {100, 195}, {195, 195},    // bottom: 5 pixels above the edge
    };
    for (int p = 1; p <= 9; ++p)
        EXPECT_EQ(textPosition(picture, m, p), expected[p - 1]) << p;
    EXPECT_EQ(textPosition(picture, m, 0), QPoint(0, 0));
    EXPECT_EQ(textPosition(picture, m, 10), QPoint(0, 0));
    EXPECT_EQ(textPosition(QSize(50, 50), m, 3).x(), -55);   // wider than the picture: clipped at the left
}

// The drawn text lands where the place says, for each of the nine places.
TEST(Watermark, TextIsDrawnAtEachPlace)
{
    WatermarkOptions options;
    options.kind = WatermarkKind::Text;
    options.text = QStringLiteral("HHHH");
    options.size = 20;
    options.color = Qt::black;
    for (int p = 1; p <= 9; ++p) {
        options.position = p;
        QImage image = white(300, 200);
        drawWatermark(image, options, QString());
        const QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isEmpty()) << p;
        const int column = (p - 1) % 3;
        const int row = (p - 1) / 3;
        if (column == 0) {
            EXPECT_NEAR(ink.left(), 5, 4) << p;
        }
        if (column == 1) {
            EXPECT_NEAR(ink.center().x(), 150, 4) << p;
        }
        if (column == 2) {
            EXPECT_NEAR(ink.right(), 294, 4) << p;
        }
        if (row == 0) {
            EXPECT_LT(ink.top(), 20) << p;
        }
        if (row == 1) {
            EXPECT_NEAR(ink.bottom(), 100 + 10, 8) << p;
        }
        if (row == 2) {
            EXPECT_NEAR(ink.bottom(), 194, 2) << p;
        }
    }
}

TEST(Watermark, TextKinds)
{
    WatermarkOptions options;
    options.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
    options.text = QStringLiteral("mine");
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(options.now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(options.now.time(), QLocale::ShortFormat);
    const struct {
        const char *kind;
        QString text;
    } cases[] = {
        {"Date", date}, {"time", time}, {"Date and Time", date + ", " + time},
        {"Filename", "Photo 1.JPG"}, {"TEXT", "mine"}, {"None", ""}, {"Stars", ""},
    };
    for (const auto &c : cases) {
        options.kind = watermarkKindOf(QString::fromLatin1(c.kind));
        EXPECT_EQ(watermarkText(options, "/some/where/Photo 1.JPG"), c.text) << c.kind;
    }
}

TEST(Watermark, NoneAndEmptyTextLeaveThePicture)
{
    WatermarkOptions options;
    options.kind = watermarkKindOf("None");
    QImage image = white(50, 50);
    drawWatermark(image, options, QString());
    EXPECT_TRUE(inkBox(image).isEmpty());
}

class WatermarkPictureTest : public TempHome {};

TEST_F(WatermarkPictureTest, PictureAtEachPlace)
{
    QImage mark(30, 20, QImage::Format_RGB32);
    mark.fill(Qt::blue);
    WatermarkOptions options;
    options.kind = watermarkKindOf("image");
    options.imagePath = TestPictures::writeFile(path("mark.png"), TestPictures::encode(mark, "png"));
    const QPoint expected[] = {{0, 0}, {135, 0}, {270, 0}, {0, 90}, {135, 90}, {270, 90}, {0, 180}, {135, 180}, {270, 180}};
    for (int p = 0; p <= 10; ++p) {
        options.position = p;
        QImage image = white(300, 200);
        drawWatermark(image, options, QString());
        const QPoint at = p >= 1 && p <= 9 ? expected[p - 1] : QPoint(0, 0);
        EXPECT_EQ(inkBox(image), QRect(at, QSize(30, 20))) << p;
    }
}

TEST_F(WatermarkPictureTest, TransparentPartsLeaveThePhotoVisibleAndBigMarksAreClipped)
{
    QImage mark(400, 300, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            mark.setPixel(x, y, qRgba(0, 0, 255, 255));
    WatermarkOptions options;
    options.kind = WatermarkKind::Image;
    options.position = 5;
    options.imagePath = TestPictures::writeFile(path("mark.png"), TestPictures::encode(mark, "png"));
    QImage image = white(300, 200);
    drawWatermark(image, options, QString());
    // Offset (-50, -50): the opaque left half covers columns 0..149, the rest stays white.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(149, 199), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(150, 0), qRgb(255, 255, 255));
}

TEST_F(WatermarkPictureTest, MissingOrUnreadableMarksDrawNothing)
{
    WatermarkOptions options;
    options.kind = WatermarkKind::Image;
    for (const QString &mark : {desktopDir(), path("gone.png"), TestPictures::writeFile(path("notes.txt"), "plain text"), QString()}) {
        options.imagePath = mark;
        QImage image = white(40, 40);
        drawWatermark(image, options, QString());
        EXPECT_TRUE(inkBox(image).isEmpty()) << qPrintable(mark);
    }
}

TEST(Watermark, AFontThatIsNotInstalledIsDrawnInItsSubstitute)
{
    // Helvetica is not installed here; fontconfig draws it as Nimbus Sans (fonts-urw-base35).
    const auto draw = [](const QString &font) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        Engine::WatermarkOptions options;
        options.kind = WatermarkKind::Text;
        options.text = QStringLiteral("Wavy Jagged 123");
        options.font = font;
        options.size = 30;
        options.position = 5;
        Engine::drawWatermark(image, options, QString());
        return image;
    };
    EXPECT_EQ(draw(QStringLiteral("Helvetica")), draw(QStringLiteral("Nimbus Sans")));
    EXPECT_NE(draw(QStringLiteral("Helvetica")), draw(QStringLiteral("DejaVu Serif")));
}

namespace {

QByteArray markPng(QSize size, QColor colour)
{
    QImage mark(size, QImage::Format_RGB32);
    mark.fill(colour);
    return TestPictures::encode(mark, "png");
}

} // namespace

// The watermark picture is decoded once and kept, at its own size, while its file stays the same
// (path, device, inode, size, modification time); a file replaced in any of these is decoded anew.
TEST_F(WatermarkPictureTest, AKeptPictureIsDecodedOnceWhileItsFileStaysTheSame)
{
    const QString file = writeFile("mark.png", markPng({30, 20}, Qt::blue));
    KeptWatermark kept;
    EXPECT_FALSE(kept.holds(file));
    EXPECT_EQ(kept.bytes(), 0);
    const QImage first = kept.picture(file);
    ASSERT_EQ(first.size(), QSize(30, 20));
    EXPECT_TRUE(kept.holds(file));
    EXPECT_EQ(kept.bytes(), 30 * 20 * 4);
    EXPECT_EQ(kept.picture(file).constBits(), first.constBits());   // the same decoded picture

    writeFile("mark.png", markPng({40, 10}, Qt::red));              // another size
    EXPECT_FALSE(kept.holds(file));
    EXPECT_EQ(kept.picture(file).size(), QSize(40, 10));
    EXPECT_EQ(kept.bytes(), 40 * 10 * 4);

    const auto setModified = [](const QString &name, const QDateTime &time) {
        QFile touched(name);
        return touched.open(QIODevice::ReadWrite) && touched.setFileTime(time, QFileDevice::FileModificationTime);
    };
    const QDateTime earlier = QDateTime::currentDateTime().addSecs(-3600);
    const QImage before = kept.picture(file);
    ASSERT_TRUE(setModified(file, earlier));                         // another modification time
    const QImage again = kept.picture(file);
    EXPECT_NE(again.constBits(), before.constBits());
    const QString copy = writeFile("copy.png", markPng({40, 10}, Qt::red));   // another inode, moved in
    ASSERT_TRUE(setModified(copy, earlier));
    ASSERT_TRUE(QFile::remove(file) && QFile::rename(copy, file));
    EXPECT_FALSE(kept.holds(file));
    EXPECT_NE(kept.picture(file).constBits(), again.constBits());

    kept.release();
    EXPECT_EQ(kept.bytes(), 0);
    EXPECT_FALSE(kept.holds(file));
    EXPECT_TRUE(kept.picture(path("gone.png")).isNull());
}

namespace {

QByteArray markBmp(QColor colour)
{
    QImage mark(30, 20, QImage::Format_RGB32);
    mark.fill(colour);
    return TestPictures::encode(mark, "bmp");
}

// Rewrites the file in place (the same inode) with `bytes` and puts its modification time back, as
// `cp -p` or `rsync -t --inplace` of an edited picture do.
bool rewriteInPlace(const QString &name, const QByteArray &bytes)
{
    struct stat before {};
    if (::stat(QFile::encodeName(name).constData(), &before) != 0)
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::futimens(file.handle(), times) == 0;
}

QRgb colourOf(const QImage &picture) { return picture.isNull() ? 0 : picture.pixel(0, 0); }

} // namespace

// A picture rewritten in place with its size and modification time put back is another file: its
// change time, which no tool sets back, moved on. The second batch of a session drew the old
// picture on every output before.
TEST_F(WatermarkPictureTest, APictureRewrittenInPlaceWithItsTimesPutBackIsDecodedAnew)
{
    const QString file = writeFile("mark.bmp", markBmp(Qt::blue));
    KeptWatermark kept;
    EXPECT_EQ(colourOf(kept.picture(file)), qRgb(0, 0, 255));
    const FileIdentity before = *FileIdentity::of(file);
    ASSERT_TRUE(kept.holds(file));

    ASSERT_TRUE(rewriteInPlace(file, markBmp(Qt::red)));
    const FileIdentity after = *FileIdentity::of(file);
    EXPECT_EQ(std::tie(after.device, after.inode, after.size, after.modifiedNs),
              std::tie(before.device, before.inode, before.size, before.modifiedNs));
    EXPECT_FALSE(kept.holds(file));
    EXPECT_EQ(colourOf(kept.picture(file)), qRgb(255, 0, 0));
    EXPECT_TRUE(kept.holds(file));
}

// What is kept is what was decoded, read from one open file: a write while it is decoded (within
// the same tick of the file clock or not), or another file moved to the path meanwhile, leaves
// nothing kept, and the next picture decodes the file as it is then.
TEST_F(WatermarkPictureTest, ADecodeThatRacesAWriteIsNotKept)
{
    const QString file = writeFile("mark.bmp", markBmp(Qt::blue));
    const struct {
        const char *name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"rewritten in place", [&] { rewriteInPlace(file, markBmp(Qt::red)); }},
        {"another file moved in", [&] {
             const QString other = writeFile("other.bmp", markBmp(Qt::red));
             QFile::remove(file);
             QFile::rename(other, file);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("mark.bmp", markBmp(Qt::blue));
        KeptWatermark kept([&](QFile &opened) {
            const QImage picture = KeptWatermark::decodeWhole(opened);
            c.meanwhile();
            return picture;
        });
        EXPECT_EQ(colourOf(kept.picture(file)), qRgb(0, 0, 255));   // the file as it was opened
        EXPECT_FALSE(kept.holds(file));
        EXPECT_EQ(kept.bytes(), 0);
    }
    KeptWatermark kept([&](QFile &opened) {
        const QImage picture = KeptWatermark::decodeWhole(opened);
        rewriteInPlace(file, markBmp(Qt::green));
        return picture;
    });
    kept.picture(file);
    EXPECT_EQ(colourOf(kept.picture(file)), qRgb(0, 255, 0));   // decoded again: the rewritten file
}

// Every worker drawing the watermark at once takes the one picture decoded for all of them.
TEST_F(WatermarkPictureTest, WorkersAtOnceShareOneDecode)
{
    const QString file = writeFile("mark.png", markPng({300, 200}, Qt::blue));
    KeptWatermark kept;
    const QList<QImage> pictures = QtConcurrent::blockingMapped(QList<int>(16), [&](int) { return kept.picture(file); });
    for (const QImage &picture : pictures)
        EXPECT_EQ(picture.constBits(), pictures.first().constBits());
    EXPECT_EQ(kept.bytes(), 300 * 200 * 4);
}

// Drawn from where it is kept, the watermark is the same as decoded for the picture alone. What a
// picture's work adds for it is its decode while it is not kept, nothing once it is (or for a
// picture the decode gate refuses, which is not drawn); drawing another kind lets it go.
TEST_F(WatermarkPictureTest, AKeptWatermarkDrawsTheSameAndCostsItsDecodeOnce)
{
    WatermarkOptions options;
    options.kind = WatermarkKind::Image;
    options.position = 5;
    options.imagePath = writeFile("mark.png", markPng({30, 20}, Qt::blue));
    QImage alone = white(300, 200);
    drawWatermark(alone, options, QString());
    EXPECT_EQ(watermarkBytes(options), 30 * 20 * 4);

    options.kept = std::make_shared<KeptWatermark>();
    EXPECT_EQ(watermarkBytes(options), 30 * 20 * 4);
    QImage fromKept = white(300, 200);
    drawWatermark(fromKept, options, QString());
    EXPECT_EQ(fromKept, alone);
    EXPECT_EQ(watermarkBytes(options), 0);
    EXPECT_EQ(options.kept->bytes(), 30 * 20 * 4);

    options.kind = WatermarkKind::Text;
    EXPECT_EQ(watermarkBytes(options), 0);
    QImage text = white(300, 200);
    drawWatermark(text, options, QString());
    EXPECT_EQ(options.kept->bytes(), 0);

    options.kind = WatermarkKind::Image;
    options.imagePath = writeFile("claims.png", TestPictures::withPngSize(markPng({16, 16}, Qt::blue), {60000, 60000}));
    EXPECT_EQ(watermarkBytes(options), 0);
}
