#include "engine/JpegFrame.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace Engine;

class JpegFrameTest : public TempHome {
protected:
    static QByteArray encode(const QImage &image, bool progressive) { return TestPictures::encodeJpeg(image, progressive); }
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

// The decoder steps over stray bytes, fill bytes and markers without a length in the header, so
// the frame reader does too: a frame hidden behind them would otherwise escape its cost. Each
// quirky 16 x 16 file still decodes; a second frame or an end before the first scan is no frame.
TEST_F(JpegFrameTest, HeaderQuirksTheDecoderStepsOver)
{
    QImage grey(16, 16, QImage::Format_Grayscale8);
    grey.fill(128);
    const QByteArray progressive = encode(grey, true);
    const qsizetype sof = progressive.indexOf(QByteArray("\xff\xc2", 2));
    const QByteArray frameSegment = progressive.mid(sof, 2 + 11);
    const struct {
        const char *name;
        QByteArray bytes;
        bool frame;
    } cases[] = {
        {"stray bytes", progressive.left(2) + QByteArray("\x00\x11\x22", 3) + progressive.mid(2), true},
        {"fill bytes", progressive.left(2) + QByteArray("\xff\xff\xff", 3) + progressive.mid(2), true},
        {"TEM", progressive.left(2) + QByteArray("\xff\x01", 2) + progressive.mid(2), true},
        {"restart", progressive.left(sof) + QByteArray("\xff\xd0", 2) + progressive.mid(sof), true},
        {"two frames", progressive.left(sof) + frameSegment + progressive.mid(sof), false},
        {"end before the scan", progressive.left(sof) + QByteArray("\xff\xd9", 2) + progressive.mid(sof), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = TestPictures::writeFile(path("quirk.jpg"), c.bytes);
        const std::optional<JpegFrame> frame = readJpegFrame(file);
        ASSERT_EQ(bool(frame), c.frame);
        if (!frame)
            continue;
        EXPECT_EQ(frame->size, QSize(16, 16));
        EXPECT_TRUE(frame->wholeBuffer);
        EXPECT_EQ(QImageReader(file).read().size(), QSize(16, 16));
    }
}

// A sequential frame whose first scan carries only some of its components comes in several
// scans: the decoder holds every coefficient, as for a progressive one.
TEST_F(JpegFrameTest, FirstScanWithFewerComponentsHoldsEveryCoefficient)
{
    // SOI; SOF0 of 16 x 16 with three components sampled 1 x 1; SOS naming `scanned` of them.
    const auto header = [](int scanned) {
        QByteArray bytes("\xff\xd8\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03"
                         "\x01\x11\x00\x02\x11\x00\x03\x11\x00", 21);
        bytes += QByteArray("\xff\xda", 2) + char(0) + char(6 + 2 * scanned) + char(scanned);
        for (int c = 1; c <= scanned; ++c)
            bytes += QByteArray(1, char(c)) + QByteArray(1, '\0');
        return bytes + QByteArray("\x00\x3f\x00", 3);
    };
    for (const int scanned : {1, 2, 3}) {
        const std::optional<JpegFrame> frame = readJpegFrame(TestPictures::writeFile(path("scans.jpg"), header(scanned)));
        ASSERT_TRUE(frame) << scanned;
        EXPECT_EQ(frame->components, 3);
        EXPECT_EQ(frame->wholeBuffer, scanned < 3) << scanned;
        EXPECT_EQ(frame->coefficientBytes, 3 * 2 * 2 * 64 * 2) << scanned;
    }
}
