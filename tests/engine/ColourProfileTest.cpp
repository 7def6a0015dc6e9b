// The PNG and TIFF decoders here give their pictures the colour space Qt's readers give them (from
// a PNG's iCCP, sRGB, gAMA and cHRM chunks, from a TIFF's ICC profile), so that the profile is
// written to the converted file again.
#include "engine/ExportFormat.h"
#include "engine/PictureLoader.h"
#include "engine/Pipeline.h"
#include "EngineTestSupport.h"
#include "PictureFiles.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QMultiMap>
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

// A minimal grey ICC profile made by hand: a header whose data colour space is "GRAY", a white
// point and a grey tone curve of gamma 2.2.
QByteArray handMadeGreyProfile()
{
    QByteArray profile(128, '\0');
    const auto put32 = [&profile](qsizetype at, quint32 value) { qToBigEndian<quint32>(value, profile.data() + at); };
    put32(8, 0x02100000);   // version 2.1
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, "GRAY");
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    put32(68, 0xf6d6);      // D50: 0.9642, 1, 0.8249
    put32(72, 0x10000);
    put32(76, 0xd32d);
    profile += bigEndian32(2) + QByteArray("wtpt") + bigEndian32(156) + bigEndian32(20) + QByteArray("kTRC")
        + bigEndian32(176) + bigEndian32(14);
    profile += QByteArray("XYZ ") + bigEndian32(0) + bigEndian32(0xf6d6) + bigEndian32(0x10000) + bigEndian32(0xd32d);
    profile += QByteArray("curv") + bigEndian32(0) + bigEndian32(1) + QByteArray("\x02\x33\0\0", 4);
    put32(0, quint32(profile.size()));
    return profile;
}

// The segments of JPEG data before its first scan, by marker.
QMultiMap<uchar, QByteArray> jpegSegments(const QByteArray &jpeg)
{
    QMultiMap<uchar, QByteArray> segments;
    for (qsizetype at = 2; at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff;) {
        const uchar marker = uchar(jpeg[at + 1]);
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        segments.insert(marker, jpeg.mid(at + 4, length - 2));
        if (marker == 0xda)
            break;
        at += 2 + length;
    }
    return segments;
}

// The ICC profile of JPEG data, joined from its APP2 markers in order; empty without one.
QByteArray jpegProfile(const QByteArray &jpeg)
{
    QMap<int, QByteArray> parts;
    for (const QByteArray &data : jpegSegments(jpeg).values(0xe2)) {
        if (data.startsWith(QByteArray("ICC_PROFILE\0", 12)) && data.size() > 14)
            parts.insert(uchar(data[12]), data.mid(14));
    }
    QByteArray profile;
    for (const QByteArray &part : parts)
        profile += part;
    return profile;
}

// How many colour components a baseline JPEG holds.
int jpegComponents(const QByteArray &jpeg)
{
    const QByteArray frame = jpegSegments(jpeg).value(0xc0);
    return frame.size() > 5 ? uchar(frame[5]) : 0;
}

// The PNG colour type: 0 grey, 2 RGB, 4 grey and alpha, 6 RGB and alpha.
int pngColourType(const QByteArray &png) { return png.size() > 25 ? uchar(png[25]) : -1; }

// The JPEG data with an ICC profile put in one APP2 marker after its start.
QByteArray withJpegProfile(const QByteArray &jpeg, const QByteArray &profile)
{
    const QByteArray data = QByteArray("ICC_PROFILE\0\1\1", 14) + profile;
    QByteArray marker("\xff\xe2", 2);
    marker += char((data.size() + 2) >> 8);
    marker += char((data.size() + 2) & 0xff);
    return jpeg.left(2) + marker + data + jpeg.mid(2);
}

QByteArray encoded(const QImage &picture, const char *format)
{
    ExportOptions options;
    options.format = QString::fromLatin1(format);
    return encodePicture(picture, options);
}

// The pixels alone, without the colour space that QImage compares too.
QImage pixels(const QImage &picture)
{
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    argb.setColorSpace(QColorSpace());
    return argb;
}

// The picture the batch makes of a file at `width` pixels wide.
QImage made(const QString &file, int width)
{
    PictureRequest request;
    request.row.path = file;
    request.size.size = {SizeChoice::Pixels, width};
    request.size.sizeMode = SizeMode::MaxWidth;
    return makePicture(request).picture;
}

QColorSpace readersColourSpace(const QString &file) { return QImageReader(file).read().colorSpace(); }

QColorSpace writtenColourSpace(const QImage &picture, const char *format)
{
    QByteArray bytes = encoded(picture, format);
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

// A picture laid on white for a JPG keeps the colour space and resolution of its source: before,
// a 300 dpi RGBA PNG with an Adobe RGB profile gave a 96 dpi JPG without a profile.
TEST_F(ColourProfileTest, JpegOfAPictureWithAlphaKeepsProfileAndResolution)
{
    QImage rgba = TestPictures::marked(40, 30).convertToFormat(QImage::Format_ARGB32);
    rgba.setPixel(39, 29, qRgba(0, 0, 0, 0));
    rgba.setColorSpace(QColorSpace::AdobeRgb);
    rgba.setDotsPerMeterX(11811);
    rgba.setDotsPerMeterY(11811);
    const QImage picture = made(writeFile("rgba.png", TestPictures::encode(rgba, "png")), 40);
    ASSERT_TRUE(picture.hasAlphaChannel());
    const QByteArray jpeg = encoded(picture, "JPG");
    EXPECT_EQ(jpegProfile(jpeg), adobeRgb());
    const QImage back = QImage::fromData(jpeg);
    EXPECT_EQ(back.dotsPerMeterX(), 11811);   // 300 dpi
    EXPECT_EQ(back.dotsPerMeterY(), 11811);
    EXPECT_TRUE(TestPictures::near(back, 39, 29, Qt::white, 3));
}

TEST_F(ColourProfileTest, HandMadeGreyProfileReadsAsQtReadsGreyProfiles)
{
    const QColorSpace space = QColorSpace::fromIccProfile(handMadeGreyProfile());
    EXPECT_TRUE(space.isValid());
    EXPECT_EQ(space.iccProfile(), handMadeGreyProfile());
}

// A profile goes only into an output of its own colour model: a picture with a grey profile and
// grey pixels only is written grey with its profile; one with colour is written as RGB without it.
// Before, a grey profile went into three-component JPGs and was dropped from every PNG.
TEST_F(ColourProfileTest, ProfileGoesOnlyWhereItsColourModelFits)
{
    const QByteArray grey = handMadeGreyProfile();
    const QColorSpace greySpace = QColorSpace::fromIccProfile(grey);
    const auto profiled = [](QImage image, const QColorSpace &space) {
        image.setColorSpace(space);
        return image;
    };
    QImage ramp(64, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.scanLine(y)[x] = uchar(x * 4 + y);
    QImage seeThrough = ramp.convertToFormat(QImage::Format_ARGB32);
    seeThrough.setPixel(0, 0, qRgba(9, 9, 9, 100));
    const struct {
        const char *name;
        QImage picture;
        int jpegComponents;
        QByteArray jpegProfile;
        int pngColourType;
        QByteArray pngProfile;
    } cases[] = {
        {"grey format, grey profile", profiled(ramp, greySpace), 1, grey, 0, grey},
        {"grey pixels in RGB, grey profile", profiled(ramp.convertToFormat(QImage::Format_RGB32), greySpace), 1, grey, 0, grey},
        {"grey pixels with alpha, grey profile", profiled(seeThrough, greySpace), 1, grey, 4, grey},
        {"a red corner, grey profile", profiled(TestPictures::marked(64, 8), greySpace), 3, {}, 2, {}},
        {"grey format, RGB profile", profiled(ramp, QColorSpace::AdobeRgb), 1, {}, 2, adobeRgb()},
        {"grey pixels in RGB, RGB profile", profiled(ramp.convertToFormat(QImage::Format_RGB32), QColorSpace::AdobeRgb), 3,
         adobeRgb(), 2, adobeRgb()},
        {"grey format, no profile", ramp, 1, {}, 2, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray jpeg = encoded(c.picture, "JPG");
        EXPECT_EQ(jpegComponents(jpeg), c.jpegComponents);
        EXPECT_EQ(jpegProfile(jpeg), c.jpegProfile);
        const QByteArray png = encoded(c.picture, "PNG");
        EXPECT_EQ(pngColourType(png), c.pngColourType);
        EXPECT_EQ(writtenColourSpace(c.picture, "PNG").iccProfile(), c.pngProfile);
        // The PNG keeps every pixel, whichever model it is written in.
        EXPECT_EQ(pixels(QImage::fromData(png)), pixels(c.picture));
    }
}

// Grey PNG and JPEG files with a grey profile, whole and scaled, give grey files with that profile.
TEST_F(ColourProfileTest, GreyFilesKeepTheirGreyProfile)
{
    const QByteArray grey = handMadeGreyProfile();
    QImage ramp(48, 32, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.scanLine(y)[x] = uchar(x * 5 + y);
    const QString jpegFile = writeFile("grey.jpg", withJpegProfile(TestPictures::encode(ramp, "jpeg"), grey));
    QImage profiled = ramp;
    profiled.setColorSpace(QColorSpace::fromIccProfile(grey));
    const QString pngFile = writeFile("grey.png", TestPictures::encode(profiled, "png"));
    ASSERT_EQ(pngColourType(TestPictures::encode(profiled, "png")), 0);
    for (const QString &file : {jpegFile, pngFile}) {
        SCOPED_TRACE(file.toStdString());
        for (const int width : {48, 24}) {
            SCOPED_TRACE(width);
            const QImage written = made(file, width);
            ASSERT_EQ(written.width(), width);
            const QByteArray jpeg = encoded(written, "JPG");
            EXPECT_EQ(jpegComponents(jpeg), 1);
            EXPECT_EQ(jpegProfile(jpeg), grey);
            const QByteArray png = encoded(written, "PNG");
            EXPECT_EQ(pngColourType(png), 0);
            EXPECT_EQ(writtenColourSpace(written, "PNG").iccProfile(), grey);
        }
    }
}
