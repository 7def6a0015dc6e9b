#include "engine/PngWriter.h"

#include <QColorSpace>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <vector>

namespace Engine {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

// Back to the setjmp of the running step, without a message.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The chunks and rows of one picture. libpng reports errors by a long jump back here, so this
// frame holds nothing that needs a destructor; the caller owns every object.
bool writeRows(png_structp png, png_infop info, const QImage &image, const std::vector<png_bytep> &rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_info(png, info);
    if (!image.hasAlphaChannel())
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // RGB32's unused byte is dropped
    png_set_bgr(png);                              // Qt's 32-bit pixels are B, G, R, A in memory
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, info);
    return true;
}

// Header, colour profile and resolution. Errors jump back like those of writeRows.
bool describe(png_structp png, png_infop info, const QImage &image, const QByteArray &profile)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 image.hasAlphaChannel() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_benign_errors(png, 1);  // a profile libpng knows to be slightly off is still written
    if (!profile.isEmpty())
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(profile.constData()), png_uint_32(profile.size()));
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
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
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    std::vector<png_bytep> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.constScanLine(y));

    // Room for the rows unpacked, so that appending never copies a large file; pages never
    // written to take no memory.
    QByteArray bytes;
    bytes.reserve(qsizetype(image.height()) * (qsizetype(image.width()) * 4 + 1) + 4096);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_set_write_fn(png, &bytes, appendBytes, flushNothing);
        written = describe(png, info, image, profile) && writeRows(png, info, image, rows);
    }
    png_destroy_write_struct(&png, &info);
    return written ? bytes : QByteArray();
}

} // namespace Engine
