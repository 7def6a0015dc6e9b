// A fax-coded TIFF whose data lost pixels is refused: libtiff's fax decoders report a line that
// ends early or holds a code they cannot read as a message, fill the rest of the line and read the
// strip as a success, and Qt's reader then gives a picture of stray lines. Faxes whose messages
// lose nothing (tags libtiff does not know) keep converting, every pixel right.
#include "engine/PictureLoader.h"
#include "support/TempHome.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

using namespace Engine;

namespace {

constexpr QSize kFax(64, 32);

// Black where this is true: stripes and scattered dots, so that every line has runs of both colours.
bool black(int x, int y) { return (x / 5 + y / 3) % 3 == 0 || x * y % 7 == 1; }

// The picture as a fax of `compression` (and its Group 3 options), black on white (min-is-white),
// one strip; `unknownTags` tags libtiff does not know are added to its directory.
QByteArray fax(const QString &path, int compression, int group3Options = 0, int unknownTags = 0)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    static const TIFFFieldInfo unknown[] = {
        {65000, 1, 1, TIFF_SHORT, FIELD_CUSTOM, true, false, const_cast<char *>("Fax machine's own 1")},
        {65001, 1, 1, TIFF_SHORT, FIELD_CUSTOM, true, false, const_cast<char *>("Fax machine's own 2")},
    };
    if (unknownTags > 0)
        TIFFMergeFieldInfo(tiff, unknown, unknownTags);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kFax.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kFax.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, group3Options);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kFax.height());
    for (int i = 0; i < unknownTags; ++i)
        TIFFSetField(tiff, unknown[i].field_tag, 1);
    std::vector<unsigned char> row(size_t(kFax.width() + 7) / 8);
    for (int y = 0; y < kFax.height(); ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < kFax.width(); ++x)
            row[size_t(x / 8)] |= black(x, y) ? 0x80 >> (x % 8) : 0;
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the strip of a fax made by fax() begins: libtiff writes it right after the file header.
constexpr qsizetype kStrip = 8;

QByteArray withBitFlipped(QByteArray tiff, qsizetype bit)
{
    tiff[kStrip + bit / 8] = char(tiff[kStrip + bit / 8] ^ (0x80 >> (bit % 8)));
    return tiff;
}

::testing::AssertionResult isTheFax(const QImage &picture)
{
    if (picture.size() != kFax)
        return ::testing::AssertionFailure() << "size " << picture.width() << " x " << picture.height();
    for (int y = 0; y < kFax.height(); ++y) {
        for (int x = 0; x < kFax.width(); ++x) {
            if (picture.pixel(x, y) != (black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255)))
                return ::testing::AssertionFailure() << "(" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

class FaxDamageTest : public TempHome {};

TEST_F(FaxDamageTest, FaxesWhoseMessagesLoseNothingConvert)
{
    const struct {
        const char *name;
        int compression;
        int options;
        int unknownTags;
    } cases[] = {
        {"Group 4", COMPRESSION_CCITTFAX4, 0, 0},
        {"Group 4 with tags libtiff does not know", COMPRESSION_CCITTFAX4, 0, 2},
        {"Group 3, one-dimensional", COMPRESSION_CCITTFAX3, 0, 0},
        {"Group 3, two-dimensional, lines padded", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, 1},
        {"modified Huffman", COMPRESSION_CCITTRLE, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("fax.tif");
        ASSERT_FALSE(fax(file, c.compression, c.options, c.unknownTags).isEmpty());
        EXPECT_TRUE(isTheFax(loadPicture(file)));
    }
}

TEST_F(FaxDamageTest, FaxWhoseLinesLostDataIsRefused)
{
    const QByteArray whole = fax(path("whole.tif"), COMPRESSION_CCITTFAX4);
    ASSERT_FALSE(whole.isEmpty());
    // One bit flipped in the coded data: libtiff says what the line lost and goes on.
    const struct {
        const char *message;
        qsizetype bit;
    } cases[] = {
        {"Premature EOL (the last line ends early)", 2514},
        {"Bad code word, then Premature EOL", 106},
        {"Uncompressed data (not supported), then Premature EOL", 92},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const QString file = writeFile("damaged.tif", withBitFlipped(whole, c.bit));
        // Qt's reader gives a picture, not the fax: what used to be written.
        QImageReader reader(file);
        const QImage misread = reader.read();
        ASSERT_EQ(misread.size(), kFax);
        EXPECT_FALSE(isTheFax(misread.convertToFormat(QImage::Format_RGB32)));
        EXPECT_TRUE(loadPicture(file).isNull());
    }
}
