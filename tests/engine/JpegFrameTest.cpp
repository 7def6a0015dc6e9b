#include "engine/JpegFrame.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

using namespace Engine;

class JpegFrameTest : public TempHome {
protected:
    QByteArray encode(const QImage &image, bool progressive)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(progressive);
        writer.write(image);
        return bytes;
    }
};

// A grey 70 x 45 picture has 9 x 6 blocks of 64 two-byte coefficients, however it is stored;
// only the progressive file keeps them all while it decodes. An orientation tag in front of the
// frame header is stepped over.
TEST_F(JpegFrameTest, ProgressiveFilesHoldEveryCoefficient)
{
    QImage grey(70, 45, QImage::Format_Grayscale8);
    grey.fill(128);
    const qint64 blocks = 9 * 6;
    for (const bool progressive : {false, true}) {
        const QByteArray bytes = TestPictures::withOrientation(encode(grey, progressive), 6);
        const std::optional<JpegFrame> frame = readJpegFrame(TestPictures::writeFile(path("grey.jpg"), bytes));
        ASSERT_TRUE(frame) << progressive;
        EXPECT_EQ(frame->wholeBuffer, progressive);
        EXPECT_EQ(frame->coefficientBytes, blocks * 64 * 2) << progressive;
    }
}

// Colour: the chroma blocks follow the sampling, so the buffer is at least the luma's and at
// most three times it.
TEST_F(JpegFrameTest, ColourFramesCountEveryComponent)
{
    const std::optional<JpegFrame> frame = readJpegFrame(
        TestPictures::writeFile(path("colour.jpg"), encode(TestPictures::marked(160, 96), true)));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->wholeBuffer);
    const qint64 luma = 20 * 12 * 64 * 2;
    EXPECT_GT(frame->coefficientBytes, luma);
    EXPECT_LE(frame->coefficientBytes, 3 * luma);
}

TEST_F(JpegFrameTest, NoFrameForOtherOrCutOffFiles)
{
    const QByteArray whole = encode(TestPictures::marked(64, 48), true);
    const QByteArray png = TestPictures::encode(TestPictures::marked(64, 48), "png");
    for (const QByteArray &bytes : {png, whole.left(20), QByteArray()})
        EXPECT_FALSE(readJpegFrame(TestPictures::writeFile(path("odd.jpg"), bytes)));
    EXPECT_FALSE(readJpegFrame(path("missing.jpg")));
}
