// The PNG and TIFF decoders here give their pictures the colour space Qt's readers give them (from
// a PNG's iCCP, sRGB, gAMA and cHRM chunks, from a TIFF's ICC profile), so that the profile is
// written to the converted file again.
#include "engine/ExportFormat.h"
#include "engine/PictureLoader.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace Engine;

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray gama(double gamma) { return TestPictures::pngChunk("gAMA", bigEndian32(quint32(gamma * 100000 + 0.5))); }

// White point and red, green and blue primaries, x and y of each.
QByteArray chrm(std::initializer_list<double> points)
{
    QByteArray data;
    for (const double value : points)
        data += bigEndian32(quint32(value * 100000 + 0.5));
    return TestPictures::pngChunk("cHRM", data);
}

QByteArray srgb() { return TestPictures::pngChunk("sRGB", QByteArray(1, '\0')); }

QByteArray iccp(const QByteArray &profile)
{
    return TestPictures::pngChunk("iCCP", QByteArray("Camera RGB\0\0", 12) + qCompress(profile).mid(4));
}

QByteArray adobeRgb() { return QColorSpace(QColorSpace::AdobeRgb).iccProfile(); }

// A profile libpng takes and Qt cannot read: its red tone curve is under another tag.
QByteArray unreadableProfile()
{
    QByteArray profile = adobeRgb();
    profile.replace("rTRC", "xTRC");
    return profile;
}

// A grey profile: the RGB one made grey, its red tone curve the grey one.
QByteArray greyProfile()
{
    QByteArray profile = adobeRgb();
    profile.replace(16, 4, "GRAY");
    profile.replace("rTRC", "kTRC");
    return profile;
}

// A 16-bit RGB or grey PNG with a colour key, which the decoder here reads, with `chunks` before
// its data.
QByteArray keyedPng(const QByteArray &chunks, bool grey = false)
{
    QImage picture(6, 4, grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (grey)
                reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = quint16(x * 9000 + y * 100);
            else
                reinterpret_cast<QRgba64 *>(picture.scanLine(y))[x] = QRgba64::fromRgba64(x * 9000, y * 15000, 30000, 0xffff);
        }
    }
    // The colour of (0, 0).
    const QByteArray key = grey ? QByteArray(2, '\0') : QByteArray::fromHex("0000" "0000" "7530");
    return TestPictures::withPngChunk(TestPictures::encode(picture, "png"), chunks + TestPictures::pngChunk("tRNS", key));
}

// A planar 16-bit RGB TIFF, which the decoder here reads, with `profile` as its ICC profile.
void writePlanarTiff(const QString &path, const QByteArray &profile)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    if (!profile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.constData());
    for (uint16_t plane = 0; plane < 3; ++plane) {
        for (uint32_t y = 0; y < 2; ++y) {
            const quint16 row[4] = {quint16(plane * 20000), quint16(y * 30000), 40000, 65535};
            TIFFWriteScanline(tiff, const_cast<quint16 *>(row), y, plane);
        }
    }
    TIFFClose(tiff);
}

QColorSpace readersColourSpace(const QString &file) { return QImageReader(file).read().colorSpace(); }

QColorSpace writtenColourSpace(const QImage &picture, const char *format)
{
    ExportOptions options;
    options.format = QString::fromLatin1(format);
    QByteArray bytes = encodePicture(picture, options);
    QBuffer buffer(&bytes);
    return QImageReader(&buffer).read().colorSpace();
}

} // namespace

class ColourProfileTest : public TempHome {};

TEST_F(ColourProfileTest, PngColourSpaceIsQtReadersOne)
{
    const struct {
        const char *name;
        QByteArray chunks;
        bool valid;
        bool grey = false;
    } cases[] = {
        {"none", {}, false},
        {"sRGB", srgb(), true},
        {"gAMA of 1/2.2", gama(1 / 2.2), true},
        {"gAMA of 1", gama(1), true},
        {"gAMA and cHRM", gama(1 / 1.8) + chrm({0.3127, 0.329, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06}), true},
        {"cHRM alone", chrm({0.3127, 0.329, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06}), false},
        {"sRGB, gAMA and cHRM", srgb() + gama(1 / 2.2) + chrm({0.3127, 0.329, 0.64, 0.33, 0.3, 0.6, 0.15, 0.06}), true},
        {"iCCP", iccp(adobeRgb()), true},
        {"iCCP and gAMA", iccp(adobeRgb()) + gama(1 / 1.8), true},
        {"iCCP Qt cannot read, and gAMA", iccp(unreadableProfile()) + gama(1 / 1.8), true},
        {"iCCP Qt cannot read", iccp(unreadableProfile()), false},
        {"grey, iCCP", iccp(greyProfile()), true, true},
        {"grey, sRGB", srgb(), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile("profiled.png", keyedPng(c.chunks, c.grey));
        const std::optional<SourcePicture> source = probePicture(file);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->needs.decoder, PictureDecoder::Png);
        const QColorSpace decoded = decodePicture(*source).colorSpace();
        const QColorSpace expected = readersColourSpace(file);
        EXPECT_EQ(decoded.isValid(), c.valid);
        EXPECT_EQ(decoded, expected);
        EXPECT_EQ(decoded.iccProfile(), expected.iccProfile());
    }
}

TEST_F(ColourProfileTest, TiffColourSpaceIsItsProfile)
{
    for (const QByteArray &profile : {adobeRgb(), QColorSpace(QColorSpace::ProPhotoRgb).iccProfile(), unreadableProfile(), QByteArray()}) {
        const QString file = path("profiled.tif");
        writePlanarTiff(file, profile);
        const std::optional<SourcePicture> source = probePicture(file);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->needs.decoder, PictureDecoder::Tiff);
        const QColorSpace decoded = decodePicture(*source).colorSpace();
        EXPECT_EQ(decoded, readersColourSpace(file));
        EXPECT_EQ(decoded.iccProfile(), QColorSpace::fromIccProfile(profile).iccProfile());
    }
}

// Before, the pictures of the decoders here came out without a profile, and so did their files.
TEST_F(ColourProfileTest, ProfileIsWrittenAgain)
{
    const QImage png = loadPicture(writeFile("profiled.png", keyedPng(iccp(adobeRgb()))));
    writePlanarTiff(path("profiled.tif"), adobeRgb());
    const QImage tiff = loadPicture(path("profiled.tif"));
    EXPECT_EQ(writtenColourSpace(png, "PNG").iccProfile(), adobeRgb());
    EXPECT_EQ(writtenColourSpace(tiff, "PNG").iccProfile(), adobeRgb());
    EXPECT_EQ(writtenColourSpace(tiff, "JPG").iccProfile(), adobeRgb());
}
