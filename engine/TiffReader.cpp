#include "engine/TiffReader.h"

#include "engine/TiffDirectory.h"

#include <QColorSpace>
#include <QFile>
#include <QRgba64>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace Engine {

namespace {

enum Photometric : quint16 { WhiteIsZero = 0, BlackIsZero = 1, Rgb = 2, CieLab = 8 };
enum SampleFormat : quint16 { Unsigned = 1, Signed = 2, Floating = 3 };

// ---- libtiff reading a QIODevice ----------------------------------------------------------------

QIODevice &deviceOf(thandle_t handle) { return *static_cast<QIODevice *>(handle); }

tmsize_t readDevice(thandle_t handle, void *buffer, tmsize_t size)
{
    return deviceOf(handle).read(static_cast<char *>(buffer), size);
}

tmsize_t writeNothing(thandle_t, void *, tmsize_t) { return -1; }

toff_t seekDevice(thandle_t handle, toff_t offset, int whence)
{
    QIODevice &device = deviceOf(handle);
    const qint64 base = whence == SEEK_CUR ? device.pos() : whence == SEEK_END ? device.size() : 0;
    return device.seek(base + qint64(offset)) ? toff_t(device.pos()) : toff_t(-1);
}

int closeNothing(thandle_t) { return 0; }

toff_t sizeOfDevice(thandle_t handle) { return toff_t(deviceOf(handle).size()); }

int mapNothing(thandle_t, void **, toff_t *) { return 0; }

void unmapNothing(thandle_t, void *, toff_t) {}

struct CloseTiff {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

// ---- CIELab to sRGB -------------------------------------------------------------------------------

// sRGB's encoding of linear light, as a table over [0, 1] fine enough to be exact in 8 bits.
uchar srgbEncoded(double linear)
{
    static constexpr int kSteps = 1 << 14;
    static const std::array<uchar, kSteps + 1> table = [] {
        std::array<uchar, kSteps + 1> encoded {};
        for (int i = 0; i <= kSteps; ++i) {
            const double c = double(i) / kSteps;
            const double v = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
            encoded[size_t(i)] = uchar(std::lround(v * 255));
        }
        return encoded;
    }();
    return table[size_t(std::lround(std::clamp(linear, 0.0, 1.0) * kSteps))];
}

// L* in 0..100, a* and b*: through XYZ relative to D65 (sRGB's white, so that L* 100 is white).
QRgb labToRgb(double l, double a, double b, int alpha)
{
    const auto linear = [](double f) { return f * f * f > 216.0 / 24389 ? f * f * f : (116 * f - 16) * 27 / 24389; };
    const double fy = (l + 16) / 116;
    const double x = 0.950456 * linear(fy + a / 500);
    const double y = l > 8 ? fy * fy * fy : l * 27 / 24389;
    const double z = 1.088754 * linear(fy - b / 200);
    return qRgba(srgbEncoded(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
                 srgbEncoded(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
                 srgbEncoded(0.0556434 * x - 0.2040259 * y + 1.0572252 * z), alpha);
}

// ---- samples to pixels ----------------------------------------------------------------------------

// libtiff's reading state and what the put routines below need besides. The routines are handed
// the state's address, which is this object's: the state is its first member.
struct Reading {
    TIFFRGBAImage state {};
    int bytes = 1;           // a sample's
    int colours = 1;         // colour samples a pixel, before an alpha sample
    bool signedSamples = false;
    bool alpha = false;
    bool premultiplied = false;

    // Whether the put routines here read the samples: 8 or 16 bits, integers, of grey, RGB or
    // CIELab pixels.
    bool setUp()
    {
        const quint16 format = sampleFormat();
        const quint16 photometric = state.photometric;
        if ((state.bitspersample != 8 && state.bitspersample != 16) || format == Floating)
            return false;
        if (photometric != WhiteIsZero && photometric != BlackIsZero && photometric != Rgb && photometric != CieLab)
            return false;
        bytes = state.bitspersample / 8;
        colours = photometric == Rgb || photometric == CieLab ? 3 : 1;
        signedSamples = format == Signed;
        alpha = state.alpha != 0 && state.samplesperpixel > colours;
        premultiplied = state.alpha == EXTRASAMPLE_ASSOCALPHA;
        return state.samplesperpixel >= colours;
    }

    quint16 sampleFormat() const
    {
        quint16 format = Unsigned;
        TIFFGetFieldDefaulted(state.tif, TIFFTAG_SAMPLEFORMAT, &format);
        return format;
    }

    // Whether libtiff's own put routines read the samples right, where those here do not:
    // unsigned integers of the other kinds it converts (1 to 4 bits, palettes, YCbCr, CMYK).
    bool libtiffReads() const { return sampleFormat() == Unsigned && state.photometric != CieLab; }

    // 16-bit colours with unassociated alpha are premultiplied here at 16 bits, before 8 bits are
    // taken of them, as Qt premultiplies the 16-bit pictures its reader gives.
    bool premultipliesWide() const { return alpha && !premultiplied && bytes == 2 && state.photometric != CieLab; }

    QImage::Format format() const
    {
        if (!alpha)
            return QImage::Format_RGB32;
        return premultiplied || premultipliesWide() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    }

    quint16 raw(const uchar *at) const
    {
        if (bytes == 1)
            return *at;
        quint16 value = 0;
        std::memcpy(&value, at, 2);   // libtiff gives samples in the machine's byte order
        return value;
    }

    // A sample as 16 bits; a signed one is its value plus half the range (its top bit flipped).
    quint32 level(quint16 raw) const
    {
        if (signedSamples)
            raw ^= bytes == 1 ? 0x80 : 0x8000;
        return bytes == 1 ? raw * 257u : raw;
    }

    static int eightBits(quint32 level) { return int((level * 255 + 32767) / 65535); }

    // The pixel of the samples `sample(i)` gives: colours first, then alpha.
    template <typename Sample>
    QRgb pixel(Sample sample) const
    {
        if (premultipliesWide()) {
            const auto wide = [&](int i) { return quint16(level(sample(i))); };
            const quint16 grey = state.photometric == WhiteIsZero ? quint16(0xffff - wide(0)) : wide(0);
            const bool rgb = state.photometric == Rgb;
            return QRgba64::fromRgba64(rgb ? wide(0) : grey, rgb ? wide(1) : grey, rgb ? wide(2) : grey, wide(colours))
                .premultiplied()
                .toArgb32();
        }
        const int a = alpha ? eightBits(level(sample(colours))) : 255;
        const int full = premultiplied ? a : 255;   // colours are at most their alpha when premultiplied
        const auto channel = [&](int i) { return std::min(eightBits(level(sample(i))), full); };
        switch (state.photometric) {
        case CieLab: {
            // L* unsigned; a* and b* signed whatever the sample format says.
            const auto chroma = [&](int i) { return bytes == 1 ? double(qint8(sample(i))) : double(qint16(sample(i))) / 256; };
            const double l = bytes == 1 ? sample(0) * 100.0 / 255 : sample(0) * 100.0 / 65535;
            return labToRgb(l, chroma(1), chroma(2), a);
        }
        case Rgb:
            return qRgba(channel(0), channel(1), channel(2), a);
        case WhiteIsZero:
            return qRgba(full - channel(0), full - channel(0), full - channel(0), a);
        default:
            return qRgba(channel(0), channel(0), channel(0), a);
        }
    }
};

const Reading &readingOf(TIFFRGBAImage *state) { return *reinterpret_cast<const Reading *>(state); }

// Interleaved samples: `in` holds `w` pixels a row, `fromskew` pixels more before the next row.
void putInterleaved(TIFFRGBAImage *state, uint32_t *out, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                    int32_t toskew, unsigned char *in)
{
    const Reading &reading = readingOf(state);
    const qint64 pixelBytes = qint64(state->samplesperpixel) * reading.bytes;
    for (; h > 0; --h) {
        for (uint32_t x = 0; x < w; ++x, in += pixelBytes)
            *out++ = reading.pixel([&](int i) { return reading.raw(in + i * reading.bytes); });
        in += fromskew * pixelBytes;
        out += toskew;
    }
}

// One plane a sample: libtiff hands grey in r (and g and b), and the alpha plane in a.
void putPlanes(TIFFRGBAImage *state, uint32_t *out, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
               int32_t toskew, unsigned char *r, unsigned char *g, unsigned char *b, unsigned char *a)
{
    const Reading &reading = readingOf(state);
    std::array<unsigned char *, 4> planes {r, g, b, a};
    if (reading.colours == 1)
        planes[1] = a;
    const int step = reading.bytes;
    for (; h > 0; --h) {
        for (uint32_t x = 0; x < w; ++x) {
            *out++ = reading.pixel([&](int i) { return reading.raw(planes[size_t(i)] + qint64(x) * step); });
        }
        for (unsigned char *&plane : planes)
            plane = plane ? plane + (qint64(w) + fromskew) * step : nullptr;
        out += toskew;
    }
}

// libtiff's own pixels (red in the low byte, alpha premultiplied) made Qt's, in place.
void fromLibtiffPixels(QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const auto p = uint32_t(line[x]);
            line[x] = qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), int(TIFFGetA(p)));
        }
    }
}

// The colour space of the directory's ICC profile, as Qt's reader reads it; none without one.
QColorSpace colourSpaceOf(TIFF *tiff)
{
    uint32_t bytes = 0;
    void *profile = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &bytes, &profile) || !profile)
        return {};
    return QColorSpace::fromIccProfile(QByteArray(static_cast<const char *>(profile), qsizetype(bytes)));
}

} // namespace

TiffDecoder tiffDecoder(const TiffLayout &layout)
{
    const bool depthRead = layout.bits == 8 || layout.bits == 16;
    if (layout.photometric == CieLab || layout.sampleFormat == Signed)
        return depthRead && layout.sampleFormat != Floating ? TiffDecoder::Here : TiffDecoder::Refused;
    if (layout.planar == 2 && layout.photometric == Rgb && layout.bits >= 16)
        return layout.bits == 16 && layout.sampleFormat != Floating ? TiffDecoder::Here : TiffDecoder::Refused;
    const bool grey = layout.photometric == WhiteIsZero || layout.photometric == BlackIsZero;
    const bool readerRows = layout.samples == 1 && (layout.bits == 8 || layout.photometric == BlackIsZero);
    if (grey && depthRead && !readerRows && layout.sampleFormat == Unsigned)
        return TiffDecoder::Here;
    return TiffDecoder::Reader;
}

bool tiffIsTiled(QIODevice &device)
{
    enum Tag : quint16 { TileWidth = 322, TileLength = 323 };
    TiffDirectory directory(device, {TileWidth, TileLength});
    return directory.read() && directory.value(TileWidth) && directory.value(TileLength);
}

QImage readTiff(QIODevice &device, const QString &name, QSize stored)
{
    if (!device.seek(0))
        return {};
    const std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpen(QFile::encodeName(name).constData(), "rm", &device,
                                                               readDevice, writeNothing, seekDevice, closeNothing,
                                                               sizeOfDevice, mapNothing, unmapNothing));
    char message[1024] = {};
    Reading reading;
    if (!tiff || !TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reading.state, tiff.get(), 1, message))
        return {};
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage *)> end(&reading.state, TIFFRGBAImageEnd);
    if (QSize(int(reading.state.width), int(reading.state.height)) != stored)
        return {};
    const bool here = reading.setUp();
    if (!here && !reading.libtiffReads())
        return {};
    // The rows as stored: the orientation is applied with the other formats'.
    reading.state.req_orientation = reading.state.orientation;
    if (here && reading.state.isContig)
        reading.state.put.contig = putInterleaved;
    else if (here)
        reading.state.put.separate = putPlanes;
    const bool alpha = reading.state.alpha != 0;
    const QImage::Format format = here ? reading.format() : alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage picture(int(reading.state.width), int(reading.state.height), format);
    if (picture.isNull()
        || !TIFFRGBAImageGet(&reading.state, reinterpret_cast<uint32_t *>(picture.bits()), reading.state.width,
                             reading.state.height))
        return {};
    if (!here)
        fromLibtiffPixels(picture);
    picture.setColorSpace(colourSpaceOf(tiff.get()));
    return picture;
}

} // namespace Engine
