#include "engine/PngWriter.h"

#include <QColorSpace>
#include <QtConcurrent/QtConcurrentMap>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

namespace Engine {

namespace {

// Rows are compressed in bands of about this many filtered bytes, each band on its own thread.
// The size depends on the picture alone, so the file is the same however many threads there are.
constexpr qsizetype BandBytes = qsizetype(1) << 20;

// The zlib stream header for deflate with a 32 KiB window at the fastest level.
constexpr char ZlibHeader[] = {'\x78', '\x01'};

// One band of rows: filtered, then deflated as a part of the one zlib stream of the picture.
struct Band {
    int first = 0;          // first row
    int end = 0;            // one past the last row
    bool last = false;      // ends the stream
    QByteArray deflated;    // raw deflate data; byte-aligned, so the bands join end to end
    uLong adler = 1;        // Adler-32 of the band's filtered bytes
    qsizetype length = 0;   // how many filtered bytes
    bool ok = false;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

// Back to the setjmp of the running step, without a message.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Row y as PNG samples: R, G, B and, with alpha, A.
void unpackRow(const QImage &image, int y, int channels, uchar *out)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    if (channels == 4) {
        for (int x = 0; x < width; ++x, out += 4) {
            const QRgb p = pixels[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out[3] = uchar(qAlpha(p));
        }
    } else {
        for (int x = 0; x < width; ++x, out += 3) {
            const QRgb p = pixels[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
        }
    }
}

// The band's rows, each "Up"-filtered: the filter byte 2, then every sample less the one above.
QByteArray filterRows(const QImage &image, const Band &band, int channels)
{
    const qsizetype samples = qsizetype(image.width()) * channels;
    QByteArray filtered(qsizetype(band.end - band.first) * (samples + 1), Qt::Uninitialized);
    std::vector<uchar> above(size_t(samples), 0);
    std::vector<uchar> row(static_cast<size_t>(samples));
    if (band.first > 0)
        unpackRow(image, band.first - 1, channels, above.data());
    auto *out = reinterpret_cast<uchar *>(filtered.data());
    for (int y = band.first; y < band.end; ++y) {
        unpackRow(image, y, channels, row.data());
        *out++ = PNG_FILTER_VALUE_UP;
        for (qsizetype i = 0; i < samples; ++i)
            *out++ = uchar(row[size_t(i)] - above[size_t(i)]);
        above.swap(row);
    }
    return filtered;
}

// Deflates the band as runs at level 1. A band that does not end the stream ends with a sync
// flush: its data end on a byte boundary and the next band starts a new block.
void compressBand(const QImage &image, int channels, Band &band)
{
    const QByteArray filtered = filterRows(image, band, channels);
    band.length = filtered.size();
    band.adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(filtered.constData()),
                         uInt(filtered.size()));
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) != Z_OK)
        return;
    band.deflated.resize(qsizetype(deflateBound(&stream, uLong(filtered.size()))) + 16);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(filtered.constData()));
    stream.avail_in = uInt(filtered.size());
    const int flush = band.last ? Z_FINISH : Z_SYNC_FLUSH;
    int status = Z_OK;
    do {
        const qsizetype done = qsizetype(stream.total_out);
        if (done == band.deflated.size())
            band.deflated.resize(band.deflated.size() * 2);
        stream.next_out = reinterpret_cast<Bytef *>(band.deflated.data() + done);
        stream.avail_out = uInt(band.deflated.size() - done);
        status = deflate(&stream, flush);
    } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    band.ok = band.last ? status == Z_STREAM_END : status == Z_OK || status == Z_BUF_ERROR;
    band.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
}

// The picture's rows as bands of whole rows, about BandBytes of filtered data each.
std::vector<Band> bandsOf(const QImage &image, int channels)
{
    const qsizetype rowBytes = qsizetype(image.width()) * channels + 1;
    const int rowsPerBand = int(qMax<qsizetype>(1, BandBytes / rowBytes));
    std::vector<Band> bands;
    for (int first = 0; first < image.height(); first += rowsPerBand)
    {
        Band band;
        band.first = first;
        band.end = qMin(first + rowsPerBand, image.height());
        bands.push_back(std::move(band));
    }
    bands.back().last = true;
    return bands;
}

// Every band compressed side by side, then framed as one zlib stream: the header before the
// first band and the Adler-32 of all filtered bytes after the last.
bool compressImage(const QImage &image, int channels, std::vector<Band> &bands)
{
    QtConcurrent::blockingMap(bands, [&image, channels](Band &band) { compressBand(image, channels, band); });
    uLong adler = bands.front().adler;
    bool ok = bands.front().ok;
    for (size_t i = 1; i < bands.size(); ++i) {
        adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].length));
        ok = ok && bands[i].ok;
    }
    if (!ok)
        return false;
    bands.front().deflated.prepend(ZlibHeader, sizeof ZlibHeader);
    const char trailer[] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
    bands.back().deflated.append(trailer, sizeof trailer);
    return true;
}

// Header, colour profile and resolution. libpng reports errors by a long jump back here, so
// this frame holds nothing that needs a destructor; the caller owns every object.
bool describe(png_structp png, png_infop info, const QImage &image, const QByteArray &profile)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 image.hasAlphaChannel() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_benign_errors(png, 1);  // a profile libpng knows to be slightly off is still written
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    return true;
}

// The compressed bands as IDAT chunks, each freed once written, and the closing IEND chunk.
// libpng cannot take data that are already compressed, so the chunks are written as they are.
bool writeChunks(png_structp png, std::vector<Band> &bands)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (Band &band : bands) {
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"),
                        reinterpret_cast<png_const_bytep>(band.deflated.constData()), png_size_t(band.deflated.size()));
        band.deflated = QByteArray();
    }
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

} // namespace

QByteArray encodePng(const QImage &source)
{
    if (source.isNull())
        return {};
    // PNG keeps alpha unpremultiplied.
    const QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int channels = image.hasAlphaChannel() ? 4 : 3;
    std::vector<Band> bands = bandsOf(image, channels);
    if (!compressImage(image, channels, bands))
        return {};

    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    qsizetype compressed = 0;
    for (const Band &band : bands)
        compressed += band.deflated.size() + 12;
    QByteArray bytes;
    bytes.reserve(compressed + profile.size() + 4096);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &bytes, appendBytes, flushNothing);
        written = describe(png, info, image, profile) && writeChunks(png, bands);
    }
    png_destroy_write_struct(&png, &info);
    return written ? bytes : QByteArray();
}

} // namespace Engine
