// What a picture costs beyond its pixels is counted or bounded before it is decoded: a PNG's
// ancillary chunks all together (compressed texts at their inflated size), an ICNS file's walk,
// a JPEG's scans.
#include "engine/DecoderNeeds.h"
#include "engine/IconEntries.h"
#include "engine/JpegCheck.h"
#include "engine/PictureLoader.h"
#include "engine/PixelLimits.h"
#include "engine/PngChunks.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace Engine;

namespace {

// A 1 x 1 PNG with `count` text chunks of `type` (tEXt, zTXt or iTXt, compressed), each of `bytes`
// (inflated), before or after its image data.
QByteArray withTexts(const char *type, int count, qint64 bytes, bool afterImageData = false)
{
    const QByteArray words(bytes, 'a');
    const QByteArray compressed = qCompress(words, 9).mid(4);   // a zlib stream, without Qt's length
    const QByteArrayView kind(type);
    QByteArray chunks;
    for (int i = 0; i < count; ++i) {
        const QByteArray keyword = "Comment" + QByteArray::number(i);
        chunks += TestPictures::pngChunk(type, kind == "tEXt" ? keyword + '\0' + words
                                             : kind == "zTXt" ? keyword + QByteArray("\0\0", 2) + compressed
                                                              : keyword + QByteArray("\0\1\0en\0Comment\0", 14) + compressed);
    }
    return TestPictures::withPngChunk(TestPictures::encode(TestPictures::marked(1, 1), "png"), chunks, afterImageData);
}

constexpr qint64 MB = 1000 * 1000;

} // namespace

class GateCostsTest : public TempHome {};

// The reader keeps every text chunk, about six times over (a 1 x 1 picture with 20 text chunks of
// 7.9 MB took 795 MB; six such files at once reached 2.7 GB against a 256 MB budget), and a
// compressed text at its inflated size (8 MB from 8 KB): all of it counts in what the decode holds.
// Beyond the bound the picture is refused before anything is decoded. The decoded picture keeps
// none of the texts (a kept watermark picture held them for the session).
TEST_F(GateCostsTest, PngTextsCountTogetherAtTheirInflatedSize)
{
    const QByteArray uncompressed = TestPictures::pngChunk("iTXt", "Comment" + QByteArray("\0\0\0en\0Comment\0", 14) + QByteArray(MB, 'a'));
    const struct {
        const char *name;
        QByteArray bytes;
        qint64 counted;      // text bytes the reader keeps, as the probe counts them
        bool refused;        // by the decode, before anything is decoded
    } cases[] = {
        {"twenty texts", withTexts("tEXt", 20, 1 * MB), 20 * MB, false},
        {"compressed texts", withTexts("zTXt", 4, 7 * MB), 28 * MB, false},
        {"compressed international texts", withTexts("iTXt", 4, 7 * MB), 28 * MB, false},
        {"uncompressed international text", TestPictures::withPngChunk(TestPictures::encode(TestPictures::marked(1, 1), "png"), uncompressed), MB, false},
        {"compressed texts past the bound", withTexts("zTXt", 80, 7900 * 1000), kMaxDecodeBytes / kPngHeldCopies, true},
        {"the same after the image data", withTexts("zTXt", 80, 7900 * 1000, true), 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SourcePicture> source = probePicture(writeFile("texts.png", c.bytes));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->storedSize, QSize(1, 1));
        EXPECT_GE(decodeBytes(*source), kPngHeldCopies * c.counted);
        EXPECT_LE(decodeBytes(*source), kPngHeldCopies * (c.counted + 8 * MB));
        const QImage decoded = decodePicture(*source);
        EXPECT_EQ(decoded.isNull(), c.refused);
        for (const QString &key : decoded.textKeys())
            EXPECT_TRUE(decoded.text(key).isEmpty()) << key.toStdString();
    }
}

// An ICNS file is walked block by block once, and at most kMaxIcnsEntries blocks: a 2.5 MB file of
// empty 8-byte blocks once took 76 s, on the GUI thread, comparing each block with every one kept.
TEST_F(GateCostsTest, IcnsWalksStopAtTheirBound)
{
    const QByteArray png = TestPictures::encode(TestPictures::marked(16, 16), "png");
    const auto icns = [&png](int emptyBlocks) {
        QByteArray body = QByteArray("zzzz\0\0\0\x08", 8).repeated(emptyBlocks);
        QByteArray icon("ic10\0\0\0\0", 8);
        qToBigEndian<quint32>(quint32(png.size() + 8), icon.data() + 4);
        body += icon + png;
        QByteArray head("icns\0\0\0\0", 8);
        qToBigEndian<quint32>(quint32(body.size() + 8), head.data() + 4);
        return head + body;
    };
    EXPECT_EQ(loadPicture(writeFile("few.icns", icns(100))).size(), QSize(16, 16));
    EXPECT_FALSE(probePicture(writeFile("many.icns", icns(kMaxIcnsEntries))));
    EXPECT_FALSE(probePicture(writeFile("huge.icns", icns(300'000))));
}

// A JPEG of more scans than kMaxJpegScans is refused before anything decodes it: one whose last scan
// repeats 20,000 times took four minutes to decode. Qt's progressive writer makes 10 scans.
TEST_F(GateCostsTest, JpegsOfTooManyScansAreRefused)
{
    const QByteArray progressive = TestPictures::encodeJpeg(TestPictures::marked(64, 48), true);
    const qsizetype lastScan = progressive.lastIndexOf("\xff\xda");
    const qsizetype end = progressive.lastIndexOf("\xff\xd9");
    ASSERT_GT(lastScan, 0);
    const auto scans = [&](int count) {
        const int written = int(progressive.count("\xff\xda"));
        return progressive.left(end) + progressive.mid(lastScan, end - lastScan).repeated(count - written) + progressive.mid(end);
    };
    EXPECT_TRUE(jpegIsComplete(scans(kMaxJpegScans)));
    EXPECT_FALSE(jpegIsComplete(scans(kMaxJpegScans + 1)));
    EXPECT_EQ(loadPicture(writeFile("bound.jpg", scans(kMaxJpegScans))).size(), QSize(64, 48));
    EXPECT_TRUE(loadPicture(writeFile("past.jpg", scans(kMaxJpegScans + 1))).isNull());
    // Without its end marker the scans are counted before the decode that checks every block came.
    EXPECT_FALSE(jpegIsComplete(scans(20'000).chopped(2)));
}
