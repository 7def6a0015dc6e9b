#pragma once
// TGA pictures, decoded here. Qt's reader leaves the channels of 16-bit (5-5-5) pixels unscaled
// (0, 31, 10 for 0, 255, 82) and takes their top bit for alpha even where the header gives no
// alpha bits, reads the pixels of a file with an image-ID field from the wrong place, and gives
// the rows a file cuts short as transparent black, as a success. The files read are uncompressed
// true colour of 16, 24 or 32 bits: those Qt's reader recognises by their 2.0 footer, and those
// of the original layout, without the footer, that isTgaFile finds.
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <optional>

namespace Engine {

struct TgaHeader {
    QSize size;
    int bits = 0;            // per pixel: 16, 24 or 32
    int alphaBits = 0;       // of the header's descriptor: a 16-bit pixel's top bit is alpha when set
    bool topDown = false;    // rows from the top; else from the bottom
    bool rightToLeft = false;
    qint64 pixels = 0;       // where the pixels begin: after the image ID and any colour map
};

// None when the header is cut off or describes no uncompressed true-colour picture of those depths.
std::optional<TgaHeader> readTgaHeader(QIODevice &file);

// Whether the file is named ".tga" (in any letter case) and begins with a header readTgaHeader
// reads. Such a file is a TGA picture whatever Qt's sniffing makes of it: Qt's reader takes only
// files with the 2.0 footer, and the first bytes of a file without it, of no image ID and no colour
// map, read as a cursor icon's. The file is left at its start.
bool isTgaFile(QFile &file);

// The picture, Format_ARGB32 for 32-bit pixels and 16-bit ones with alpha, else Format_RGB32; null
// when the file does not hold every pixel, or when its header no longer gives the size `stored`
// that the decode gate counted (nothing is allocated then).
QImage readTga(QIODevice &file, QSize stored);

} // namespace Engine
