#include "engine/PngReader.h"

#include <QColorSpace>
#include <QPointF>
#include <QSysInfo>
#include <png.h>

#include <vector>

namespace Engine {

namespace {

// The reading of one datastream; what it holds outlives a jump out of libpng.
struct PngRead {
    PngRead(QIODevice &from, qint64 bytes, QSize size)
        : device(from)
        , left(bytes)
        , stored(size)
    {
    }

    QIODevice &device;
    qint64 left;   // bytes of the datastream not read yet
    QSize stored;  // the size the decode gate counted
    png_structp png = nullptr;
    png_infop info = nullptr;
    QImage picture;
    std::vector<png_bytep> rows;

    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

void readData(png_structp png, png_bytep data, size_t length)
{
    auto &read = *static_cast<PngRead *>(png_get_io_ptr(png));
    const qint64 wanted = qint64(length);
    if (wanted > read.left || read.device.read(reinterpret_cast<char *>(data), wanted) != wanted)
        png_error(png, "data cut short");
    read.left -= wanted;
}

// Errors end the decode; neither they nor warnings are written anywhere.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void onWarning(png_structp, png_const_charp) {}

// The colour space Qt's PNG reader gives the picture: an iCCP chunk's profile where Qt reads it;
// else sRGB for an sRGB chunk; else, for a gAMA chunk, that gamma with the primaries of a cHRM
// chunk (sRGB's when it has none or they describe no colour space); else none.
QColorSpace colourSpaceOf(png_structp png, png_infop info)
{
    if (png_get_valid(png, info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 bytes = 0;
        png_get_iCCP(png, info, &name, &compression, &profile, &bytes);
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char *>(profile), qsizetype(bytes)));
        if (space.isValid())
            return space;
    }
    int intent = -1;
    if (png_get_sRGB(png, info, &intent) && intent >= 0 && intent <= 3)
        return QColorSpace::SRgb;
    double gamma = 0;
    if (!png_get_gAMA(png, info, &gamma) || gamma <= 0)
        return {};
    double white[2], red[2], green[2], blue[2];
    if (png_get_cHRM(png, info, &white[0], &white[1], &red[0], &red[1], &green[0], &green[1], &blue[0], &blue[1])) {
        const auto point = [](const double *xy) { return QPointF(xy[0], xy[1]); };
        const QColorSpace space(point(white), point(red), point(green), point(blue), QColorSpace::TransferFunction::Gamma,
                                float(1 / gamma));
        if (space.isValid())
            return space;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(1 / gamma));
}

// Decodes into read.picture: every pixel as 8-bit BGRA in memory, which is Format_ARGB32 on a
// little-endian machine (ARGB on a big-endian one). libpng leaves by longjmp on an error, so no
// object with a destructor lives here.
bool decode(PngRead &read)
{
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    png_set_read_fn(read.png, &read, readData);
    png_read_info(read.png, read.info);
    const png_uint_32 width = png_get_image_width(read.png, read.info);
    const png_uint_32 height = png_get_image_height(read.png, read.info);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    png_set_expand(read.png);   // palettes, grey below 8 bits, the colour key as alpha
    png_set_scale_16(read.png);
    png_set_gray_to_rgb(read.png);
    if (littleEndian)
        png_set_bgr(read.png);
    else
        png_set_swap_alpha(read.png);
    const bool alpha = (png_get_color_type(read.png, read.info) & PNG_COLOR_MASK_ALPHA)
        || png_get_valid(read.png, read.info, PNG_INFO_tRNS);
    if (!alpha)
        png_set_filler(read.png, 0xff, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    if (png_get_rowbytes(read.png, read.info) != size_t(width) * 4 || width > 0x7fffffff || height > 0x7fffffff
        || QSize(int(width), int(height)) != read.stored)
        return false;
    read.picture = QImage(int(width), int(height), QImage::Format_ARGB32);
    if (read.picture.isNull())
        return false;
    read.picture.setColorSpace(colourSpaceOf(read.png, read.info));
    read.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = read.picture.scanLine(int(y));
    png_read_image(read.png, read.rows.data());   // the chunks after the image data are not read
    return true;
}

} // namespace

bool pngIsDecodedHere(const PngHeader &header)
{
    enum { Grey = 0, TrueColour = 2 };
    return header.bitDepth == 16 && header.transparency && (header.colourType == Grey || header.colourType == TrueColour);
}

int pngDecodedBits(const PngHeader &header) { return pngIsDecodedHere(header) ? 32 : pngPictureBits(header); }

QImage readPng(QIODevice &device, PngStream stream, QSize stored)
{
    if (!device.seek(stream.offset))
        return {};
    PngRead read(device, stream.bytes, stored);
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    read.info = read.png ? png_create_info_struct(read.png) : nullptr;
    if (!read.info || !decode(read))
        return {};
    return read.picture;
}

} // namespace Engine
