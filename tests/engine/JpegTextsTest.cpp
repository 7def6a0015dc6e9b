// A JPEG is written without text markers, whatever texts its picture carries: Qt's JPEG writer
// writes every text key of a picture as a comment, an empty text too, and a PNG with five text
// chunks once gave a JPG with five empty comments.
#include "engine/ExportFormat.h"
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QColorSpace>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The markers of JPEG data before its first scan.
QList<uchar> markers(const QByteArray &jpeg)
{
    QList<uchar> found;
    for (qsizetype at = 2; at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff;) {
        const uchar marker = uchar(jpeg[at + 1]);
        found << marker;
        if (marker == 0xda)
            break;
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    return found;
}

constexpr uchar kComment = 0xfe;

QByteArray withTexts(const QByteArray &png, int count)
{
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += TestPictures::pngChunk("tEXt", "Key" + QByteArray::number(i) + '\0' + "Created with a scanner");
    return TestPictures::withPngChunk(png, chunks);
}

} // namespace

class JpegTextsTest : public TempHome {};

TEST_F(JpegTextsTest, JpegOfAPictureWithTextsHasNoComment)
{
    ExportOptions jpeg;
    jpeg.format = QStringLiteral("JPG");
    ExportOptions target = jpeg;
    target.quality = QStringLiteral("Target Size");
    target.target = 4;
    const QByteArray png = TestPictures::encode(TestPictures::marked(40, 30), "png");
    const QImage picture = loadPicture(writeFile("texts.png", withTexts(png, 5)));
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.textKeys().size(), 5);   // emptied, but kept: a picture cannot let them go
    for (const ExportOptions &options : {jpeg, target}) {
        const QByteArray written = encodePicture(picture, options);
        ASSERT_FALSE(written.isEmpty());
        EXPECT_FALSE(markers(written).contains(kComment));
    }
}

// The texts are all that is left out: the same bytes as a picture that never had texts, with a
// resolution and a colour profile.
TEST_F(JpegTextsTest, TextsAreAllThatIsLeftOut)
{
    QImage plain = TestPictures::marked(40, 30);
    plain.setDotsPerMeterX(11811);
    plain.setDotsPerMeterY(5906);
    plain.setColorSpace(QColorSpace::AdobeRgb);
    QImage texts = plain.copy();
    texts.setText(QStringLiteral("Description"), QStringLiteral("Created with a scanner"));
    texts.setText(QStringLiteral("Empty"), QString());
    ExportOptions options;
    options.format = QStringLiteral("JPG");
    const QByteArray expected = encodePicture(plain, options);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(encodePicture(texts, options), expected);
    EXPECT_EQ(texts.text(QStringLiteral("Description")), QStringLiteral("Created with a scanner"));   // untouched
}
