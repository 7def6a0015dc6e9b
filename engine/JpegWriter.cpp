#include "engine/JpegWriter.h"

#include "engine/ProfileModel.h"

#include <QByteArrayList>
#include <QtMath>

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace Engine {

namespace {

// The compressed bytes are gathered in a block of this size and handed to the sink when it is full:
// the output is never held whole, and no growing buffer is copied or faulted in again.
constexpr size_t OutputBlock = 64 << 10;

// Rows handed to the library in one call, and converted at once for formats it cannot take.
constexpr int StripRows = 16;

// libjpeg's destination: the block and the sink it is handed to.
struct Destination {
    jpeg_destination_mgr manager{};
    const ByteSink *sink = nullptr;
    JOCTET *block = nullptr;
};

void startBlock(j_compress_ptr info)
{
    auto *destination = reinterpret_cast<Destination *>(info->dest);
    destination->manager.next_output_byte = destination->block;
    destination->manager.free_in_buffer = OutputBlock;
}

// The first `length` bytes of the block to the sink; a sink that refuses them ends the encoding.
void handOver(j_compress_ptr info, size_t length)
{
    auto *destination = reinterpret_cast<Destination *>(info->dest);
    if (length > 0 && !(*destination->sink)(reinterpret_cast<const char *>(destination->block), qint64(length)))
        ERREXIT(info, JERR_FILE_WRITE);
}

boolean passFullBlock(j_compress_ptr info)
{
    handOver(info, OutputBlock);
    startBlock(info);
    return TRUE;
}

void passLastBlock(j_compress_ptr info) { handOver(info, OutputBlock - info->dest->free_in_buffer); }

// Errors end the encoding by a long jump back to the step that runs; no message is written.
struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
};

[[noreturn]] void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors *>(info->err)->back, 1); }

void onMessage(j_common_ptr) {}

// How the picture's rows reach the library: as they lie in memory in `space`, or converted a strip
// at a time (`converted`).
struct Rows {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool converted = false;
};

constexpr J_COLOR_SPACE Rgb32Space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

Rows rowsOf(const QImage &image, bool grey)
{
    if (grey)
        return {JCS_GRAYSCALE, 1, image.format() != QImage::Format_Grayscale8};
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return {Rgb32Space, 4, false};
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return {JCS_EXT_RGBX, 4, false};
    case QImage::Format_RGB888:
        return {JCS_RGB, 3, false};
    case QImage::Format_BGR888:
        return {JCS_EXT_BGR, 3, false};
    default:
        return {JCS_RGB, 3, true};
    }
}

// Rows first..first+count of a picture the library cannot take as it is, in the format it is
// written from: 8-bit grey (the red of each pixel: the picture's pixels are grey) or RGB.
QImage strip(const QImage &image, int first, int count, bool grey)
{
    const QImage rows = image.copy(0, first, image.width(), count);
    if (!grey)
        return rows.convertToFormat(QImage::Format_RGB888);
    const QImage rgb = rows.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_Grayscale8);
    if (out.isNull() || rgb.isNull())
        return {};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        std::transform(in, in + rgb.width(), out.scanLine(y), [](QRgb p) { return uchar(qRed(p)); });
    }
    return out;
}

// JFIF density in whole dots per inch or per centimetre, whichever states the resolution closer.
void setDensity(jpeg_compress_struct &info, const QImage &image)
{
    const auto off = [](double value) { return qAbs(value - qRound(value)); };
    const double perInchX = image.dotsPerMeterX() * 2.54 / 100;
    const double perInchY = image.dotsPerMeterY() * 2.54 / 100;
    const double inchError = off(perInchX) + off(perInchY);
    const double cmError = (off(image.dotsPerMeterX() / 100.) + off(image.dotsPerMeterY() / 100.)) * 2.54;
    if (inchError < cmError) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(perInchX));
        info.Y_density = UINT16(qRound(perInchY));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((image.dotsPerMeterX() + 50) / 100);
        info.Y_density = UINT16((image.dotsPerMeterY() + 50) / 100);
    }
}

// Hands the rows over, a strip at a time; `converted` holds the strip of a picture converted first.
void writeRows(jpeg_compress_struct &info, const QImage &image, const Rows &rows, bool grey, QImage &converted)
{
    JSAMPROW pointers[StripRows];
    while (info.next_scanline < info.image_height) {
        const int first = int(info.next_scanline);
        const int count = qMin(StripRows, image.height() - first);
        if (rows.converted)
            converted = strip(image, first, count, grey);
        if (rows.converted && converted.isNull())
            ERREXIT(&info, JERR_OUT_OF_MEMORY);
        for (int i = 0; i < count; ++i)
            pointers[i] = const_cast<JSAMPROW>(rows.converted ? converted.constScanLine(i) : image.constScanLine(first + i));
        jpeg_write_scanlines(&info, pointers, JDIMENSION(count));
    }
}

// The steps that can fail. libjpeg reports errors by a long jump back here, so no object between
// here and the library needs a destructor; the caller owns every one that does.
bool compress(jpeg_compress_struct &info, Errors &errors, jpeg_destination_mgr *destination, const QImage &image,
              int quality, bool grey, const QByteArray &profile, QImage &converted)
{
    if (setjmp(errors.back))
        return false;
    jpeg_create_compress(&info);   // clears all but the error manager
    info.dest = destination;
    const Rows rows = rowsOf(image, grey);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = rows.components;
    info.in_color_space = rows.space;
    jpeg_set_defaults(&info);
    setDensity(info, image);
    jpeg_set_quality(&info, quality < 0 ? 75 : qMin(quality, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    if (!profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(profile.constData()), unsigned(profile.size()));
    writeRows(info, image, rows, grey, converted);
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool encodeJpeg(const QImage &image, int quality, const ByteSink &sink)
{
    if (image.isNull())
        return false;
    const bool grey = writtenGrey(image);
    const QByteArray profile = fittingProfile(image, grey);
    std::vector<JOCTET> block(OutputBlock);
    QImage converted;
    Errors errors;
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.output_message = onMessage;
    Destination destination;
    destination.sink = &sink;
    destination.block = block.data();
    destination.manager.init_destination = startBlock;
    destination.manager.empty_output_buffer = passFullBlock;
    destination.manager.term_destination = passLastBlock;
    const bool written = compress(info, errors, &destination.manager, image, quality, grey, profile, converted);
    jpeg_destroy_compress(&info);
    return written;
}

// The blocks are kept apart and joined once at the end: a byte array grown block by block would be
// moved to new memory again and again, each move faulting its pages in anew.
QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArrayList blocks;
    const bool written = encodeJpeg(image, quality, [&blocks](const char *data, qint64 length) {
        blocks.append(QByteArray(data, qsizetype(length)));
        return true;
    });
    return written ? blocks.join() : QByteArray();
}

} // namespace Engine
