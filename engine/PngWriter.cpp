#include "engine/PngWriter.h"

#include "engine/ProfileModel.h"

#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <png.h>
#include <zlib.h>

#include <algorithm>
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

void flushNothing(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

// Back to the setjmp of the running step, without a message.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Where each PNG sample of a pixel lies in a QRgb, by the number of channels: grey (the red of a
// grey pixel), grey and alpha, RGB, RGB and alpha.
constexpr int SampleShifts[4][4] = {{16}, {16, 24}, {16, 8, 0}, {16, 8, 0, 24}};

template <int Channels>
void unpackPixels(const QRgb *pixels, int width, uchar *out)
{
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < Channels; ++c)
            *out++ = uchar(pixels[x] >> SampleShifts[Channels - 1][c]);
    }
}

// Row y as PNG samples of `channels` channels.
void unpackRow(const QImage &image, int y, int channels, uchar *out)
{
    static constexpr void (*byChannels[])(const QRgb *, int, uchar *) = {unpackPixels<1>, unpackPixels<2>, unpackPixels<3>,
                                                                        unpackPixels<4>};
    byChannels[channels - 1](reinterpret_cast<const QRgb *>(image.constScanLine(y)), image.width(), out);
}

// Rows are filtered into a small buffer that stays in the cache, a few at a time.
constexpr qsizetype ChunkBytes = qsizetype(64) << 10;

// A deflate stream kept for each thread and reset for every band: made anew each time, its
// buffers come back from the heap as fresh pages that the kernel has to fault in again.
class Deflater {
public:
    Deflater() { ready_ = deflateInit2(&stream_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_RLE) == Z_OK; }
    ~Deflater()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    z_stream *reset() { return ready_ && deflateReset(&stream_) == Z_OK ? &stream_ : nullptr; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// Deflates `length` bytes at `data` into the band's output, growing it as needed.
int deflateInto(z_stream &stream, Band &band, const uchar *data, qsizetype length, int flush)
{
    stream.next_in = const_cast<Bytef *>(data);
    stream.avail_in = uInt(length);
    int status = Z_OK;
    do {
        const qsizetype done = qsizetype(stream.total_out);
        if (done == band.deflated.size())
            band.deflated.resize(qMax<qsizetype>(band.deflated.size() * 2, 4096));
        stream.next_out = reinterpret_cast<Bytef *>(band.deflated.data() + done);
        stream.avail_out = uInt(band.deflated.size() - done);
        status = deflate(&stream, flush);
    } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    // Z_BUF_ERROR: nothing was left to do with the space given; not an error here.
    return status == Z_BUF_ERROR ? Z_OK : status;
}

// Filters the band's rows ("Up": the filter byte 2, then every sample less the one above) and
// deflates them as runs at level 1. A band that does not end the stream ends with a sync flush:
// its data end on a byte boundary and the next band starts a new block.
void compressBand(const QImage &image, int channels, Band &band)
{
    thread_local Deflater deflater;
    z_stream *stream = deflater.reset();
    if (!stream)
        return;
    const qsizetype samples = qsizetype(image.width()) * channels;
    const int rowsPerChunk = int(qMax<qsizetype>(1, ChunkBytes / (samples + 1)));
    std::vector<uchar> above(size_t(samples), 0);
    std::vector<uchar> row(static_cast<size_t>(samples));
    std::vector<uchar> chunk(size_t(rowsPerChunk * (samples + 1)));
    if (band.first > 0)
        unpackRow(image, band.first - 1, channels, above.data());
    band.deflated.resize(qsizetype(deflateBound(stream, uLong(band.end - band.first) * uLong(samples + 1))) + 16);
    band.adler = adler32(0, nullptr, 0);
    int status = Z_OK;
    for (int y = band.first; y < band.end && status == Z_OK;) {
        uchar *out = chunk.data();
        const int end = qMin(y + rowsPerChunk, band.end);
        for (; y < end; ++y) {
            unpackRow(image, y, channels, row.data());
            *out++ = PNG_FILTER_VALUE_UP;
            for (qsizetype i = 0; i < samples; ++i)
                *out++ = uchar(row[size_t(i)] - above[size_t(i)]);
            above.swap(row);
        }
        const qsizetype length = out - chunk.data();
        band.adler = adler32_z(band.adler, chunk.data(), size_t(length));
        band.length += length;
        const int flush = y < band.end ? Z_NO_FLUSH : band.last ? Z_FINISH : Z_SYNC_FLUSH;
        status = deflateInto(*stream, band, chunk.data(), length, flush);
    }
    band.ok = status == (band.last ? Z_STREAM_END : Z_OK);
    band.deflated.resize(qsizetype(stream->total_out));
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

// How many bands may be compressed ahead of the one being written, per thread of the pool: enough
// to keep every core busy, few enough that a large picture's output never waits whole in memory.
constexpr int BandsAheadPerThread = 2;

// The threads of a pool of one thread per core, the most that bands are compressed ahead for.
int coreThreads() { return std::max(QThread::idealThreadCount(), 1); }

// How many bands are compressed ahead of the one being written: without threads, none; never more
// than a pool of one thread per core would take, which pngBytesInFlight counts.
size_t bandsAhead(const QThreadPool *pool)
{
    return pool ? size_t(BandsAheadPerThread * std::clamp(pool->maxThreadCount(), 1, coreThreads())) : 1;
}

// One band compressed on `pool`, or here and now without one.
QFuture<void> compressed(const QImage &image, int channels, Band &band, QThreadPool *pool)
{
    if (pool)
        return QtConcurrent::run(pool, [&image, channels, &band] { compressBand(image, channels, band); });
    compressBand(image, channels, band);
    return QtFuture::makeReadyFuture();
}

// Compresses the bands side by side on `pool`, a bounded number ahead of the one being written (one
// after another on this thread without a pool), and hands each to `write` in order, framed as one
// zlib stream: the header before the first band and the Adler-32 of all filtered bytes after the
// last. Every band is freed once written.
bool compressInOrder(const QImage &image, int channels, std::vector<Band> &bands, QThreadPool *pool,
                     const std::function<bool(const QByteArray &)> &write)
{
    const size_t ahead = bandsAhead(pool);
    std::vector<QFuture<void>> work(bands.size());
    size_t started = 0;
    uLong adler = 1;
    bool ok = true;
    for (size_t i = 0; i < bands.size() && ok; ++i) {
        for (; started < std::min(i + ahead, bands.size()); ++started)
            work[started] = compressed(image, channels, bands[started], pool);
        work[i].waitForFinished();
        Band &band = bands[i];
        adler = i == 0 ? band.adler : adler32_combine(adler, band.adler, z_off_t(band.length));
        ok = band.ok;
        if (!ok)
            break;
        if (i == 0)
            band.deflated.prepend(ZlibHeader, sizeof ZlibHeader);
        if (band.last) {
            const char trailer[] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
            band.deflated.append(trailer, sizeof trailer);
        }
        ok = write(band.deflated);
        band.deflated = QByteArray();
    }
    for (size_t i = 0; i < started; ++i)
        work[i].waitForFinished(); // no band outlives the picture it reads
    return ok;
}

// Header, colour profile and resolution. libpng reports errors by a long jump back here, so
// this frame holds nothing that needs a destructor; the caller owns every object.
bool describe(png_structp png, png_infop info, const QImage &image, int channels, const QByteArray &profile)
{
    static constexpr int colourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                          PNG_COLOR_TYPE_RGB_ALPHA};
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, colourTypes[channels - 1], PNG_INTERLACE_NONE,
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

// One chunk as it is: libpng cannot take data that are already compressed. The same long jump.
bool writeChunk(png_structp png, const char *type, const QByteArray &data)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(type), reinterpret_cast<png_const_bytep>(data.constData()),
                    png_size_t(data.size()));
    return true;
}

// libpng's output goes to the sink; a sink that fails ends the file with a long jump.
void writeToSink(png_structp png, png_bytep data, png_size_t length)
{
    const auto &sink = *static_cast<const ByteSink *>(png_get_io_ptr(png));
    if (!sink(reinterpret_cast<const char *>(data), qint64(length)))
        png_error(png, "write");
}

// The header chunks, the compressed bands as IDAT chunks and the closing IEND chunk.
bool writePng(png_structp png, png_infop info, const QImage &image, int channels, const ByteSink &sink,
              QThreadPool *pool)
{
    png_set_write_fn(png, const_cast<ByteSink *>(&sink), writeToSink, flushNothing);
    const bool grey = channels < 3;
    if (!describe(png, info, image, channels, fittingProfile(image, grey)))
        return false;
    std::vector<Band> bands = bandsOf(image, channels);
    return compressInOrder(image, channels, bands, pool, [png](const QByteArray &data) { return writeChunk(png, "IDAT", data); })
        && writeChunk(png, "IEND", QByteArray());
}

} // namespace

bool encodePng(const QImage &source, const ByteSink &sink, QThreadPool *bands)
{
    if (source.isNull())
        return false;
    // PNG keeps alpha unpremultiplied.
    const QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const int channels = (writtenGrey(image) ? 1 : 3) + (image.hasAlphaChannel() ? 1 : 0);
    const bool written = info && writePng(png, info, image, channels, sink, bands);
    png_destroy_write_struct(&png, &info);
    return written;
}

// A band that does not compress takes a little more than its filtered bytes.
qint64 pngBytesInFlight()
{
    return qint64(BandsAheadPerThread) * coreThreads() * (BandBytes + BandBytes / 64);
}

QByteArray encodePng(const QImage &image, QThreadPool *bands)
{
    QByteArray bytes;
    const bool written = encodePng(
        image,
        [&bytes](const char *data, qint64 length) {
            bytes.append(data, qsizetype(length));
            return true;
        },
        bands);
    return written ? bytes : QByteArray();
}

} // namespace Engine
