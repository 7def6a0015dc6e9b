// Files whose first bytes Qt's sniffing or the header reading here took wrong: a TGA of the
// original layout (no 2.0 footer), which Qt's sniffing takes for a cursor icon (or for nothing, with
// an image ID), is read when it is named ".tga"; a lossless WebP whose picture data are shorter
// than ten bytes is read.
#include "engine/FileKind.h"
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The TGA 2.0 footer PictureFiles::tga() ends with.
constexpr int kTgaFooterBytes = 26;

// Channels of 0, 82, 132 and 255, which 16-bit pixels keep exactly in 5 bits.
QImage pattern(bool alpha)
{
    const int kept[] = {0, 82, 132, 255};
    QImage picture(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(kept[x % 4], kept[y], kept[(x + y) % 4], alpha && x == 2 ? 0 : 255));
    }
    return alpha ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class HeaderEdgesTest : public TempHome {};

TEST_F(HeaderEdgesTest, TgaWithoutItsFooterIsReadByItsNameAndHeader)
{
    const QImage opaque = pattern(false);
    const QImage colours = pattern(true);
    const struct {
        const char *name;
        QByteArray bytes;
        QImage expected;
    } cases[] = {
        {"24 bits, no image ID: begins as a cursor icon", PictureFiles::tga(opaque, 24), opaque},
        {"24 bits with an image ID", PictureFiles::tga(opaque, 24, "scanner"), opaque},
        {"16 bits", PictureFiles::tga(opaque, 16), opaque},
        {"32 bits from the top", PictureFiles::tga(colours, 32, {}, true), colours},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = c.bytes.chopped(kTgaFooterBytes);
        for (const char *name : {"original.tga", "ORIGINAL.TGA"}) {
            const QString file = writeFile(name, original);
            EXPECT_TRUE(isPictureFile(file));
            const QImage picture = loadPicture(file);
            ASSERT_EQ(picture.size(), c.expected.size());
            EXPECT_EQ(picture, c.expected.convertToFormat(picture.format()));
        }
        // Under another name the bytes are what Qt's sniffing makes of them: nothing decodes them.
        EXPECT_TRUE(loadPicture(writeFile("original.ico", original)).isNull());
        EXPECT_TRUE(loadPicture(writeFile("original", original)).isNull());
        // Rows cut short are refused, as with the footer.
        EXPECT_TRUE(loadPicture(writeFile("cut.tga", original.chopped(3))).isNull());
    }
    // What made the first case fail before: Qt's sniffing takes it for a cursor icon.
    QImageReader sniffed(writeFile("sniffed.tga", PictureFiles::tga(opaque, 24).chopped(kTgaFooterBytes)));
    EXPECT_EQ(sniffed.format(), "ico");
}

// A header no decoder here reads (colour-mapped, run-length coded) named ".tga" is no TGA picture.
TEST_F(HeaderEdgesTest, TgaNameDoesNotMakeOtherTgaTypesPictures)
{
    for (const char type : {char(1), char(10)}) {
        QByteArray bytes = PictureFiles::tga(pattern(false), 24).chopped(kTgaFooterBytes);
        bytes[0] = 1;      // an image ID, so that no reader of Qt's recognises the bytes
        bytes[2] = type;
        SCOPED_TRACE(int(type));
        const QString file = writeFile("other.tga", bytes);
        EXPECT_FALSE(isPictureFile(file));
        EXPECT_FALSE(probePicture(file));
    }
}

// A 28-byte lossless WebP, 100 x 100 transparent black: its picture data (after the chunk's
// header) are 8 bytes, of which the header reading needs the first 5.
TEST_F(HeaderEdgesTest, LosslessWebpOfFewBytesIsRead)
{
    const QByteArray tiny = QByteArray::fromHex("5249464614000000574542505650384c080000002f63c01810888808");
    ASSERT_EQ(tiny.size(), 28);
    const std::optional<SourcePicture> source = probePicture(writeFile("tiny.webp", tiny));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->upright, QSize(100, 100));
    const QImage picture = decodePicture(*source);
    ASSERT_EQ(picture.size(), QSize(100, 100));
    for (const QPoint at : {QPoint(0, 0), QPoint(50, 50), QPoint(99, 99)})
        EXPECT_EQ(picture.pixel(at), 0u);
    // A lossless chunk too short for its size is no picture: cut in its header's fifth byte.
    QByteArray cut = tiny.left(12 + 8 + 4);
    cut[4] = char(cut.size() - 8);
    cut[16] = 4;
    EXPECT_FALSE(probePicture(writeFile("cut.webp", cut)));
}
