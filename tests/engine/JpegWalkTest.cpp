// The JPEG completeness walk reads the file a block at a time and stops at the end-of-image
// marker: what follows a picture (a camera's data, or anything appended) is never read, where the
// walk once read the whole file into memory beside the decoder (an 8 x 8 JPEG followed by 400 MB
// cost 390 MB). Segments and scans that span the walk's blocks are walked as in one piece.
#include "engine/JpegCheck.h"
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// A buffer that counts the bytes read from it.
class CountingBuffer : public QBuffer {
public:
    explicit CountingBuffer(QByteArray *bytes)
        : QBuffer(bytes)
    {
    }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 length) override
    {
        const qint64 read = QBuffer::readData(data, length);
        bytesRead += std::max<qint64>(read, 0);
        return read;
    }
};

// A photo-like JPEG of some hundred kilobytes: noise does not compress.
QByteArray noisyJpeg(bool progressive)
{
    QImage noise(700, 500, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = random.generate() | 0xff000000;
    }
    return TestPictures::encodeJpeg(noise, progressive);
}

// The JPEG with a comment segment of the largest length after its start marker.
QByteArray withLargestComment(const QByteArray &jpeg)
{
    return jpeg.left(2) + QByteArray("\xff\xfe\xff\xff", 4) + QByteArray(0xffff - 2, 'c') + jpeg.mid(2);
}

} // namespace

class JpegWalkTest : public TempHome {};

TEST_F(JpegWalkTest, WhatFollowsThePictureIsNotRead)
{
    const QByteArray small = TestPictures::encode(TestPictures::marked(8, 8), "jpeg", 90);
    QByteArray file = small + QByteArray(16 << 20, '\x5a');
    CountingBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_TRUE(jpegIsComplete(device));
    EXPECT_LT(device.bytesRead, 1 << 20);
    // The picture itself converts.
    EXPECT_EQ(loadPicture(writeFile("tail.jpg", file)).size(), QSize(8, 8));
}

// Data that end without the end-of-image marker are decoded once, read from the device a block at a
// time: complete when only the marker is missing, not when the last byte of a scan is.
TEST_F(JpegWalkTest, SegmentsAndScansAcrossBlocks)
{
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "one scan");
        const QByteArray whole = withLargestComment(noisyJpeg(progressive));
        ASSERT_GT(whole.size(), 3 * 64 * 1024);
        EXPECT_TRUE(jpegIsComplete(whole));
        EXPECT_TRUE(jpegIsComplete(whole.chopped(2)));
        EXPECT_FALSE(jpegIsComplete(whole.chopped(3)));
        EXPECT_FALSE(jpegIsComplete(whole.left(whole.size() / 2)));
        EXPECT_FALSE(jpegIsComplete(whole.left(0xffff)));   // cut inside the comment
        EXPECT_EQ(loadPicture(writeFile("no-end.jpg", whole.chopped(2))).size(), QSize(700, 500));
    }
}
