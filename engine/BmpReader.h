#pragma once
// Bitmaps, decoded here: bitmap files and the bitmap entries of icons. Qt's reader reads the
// oldest header's palette at the wrong length, takes masks of other than 5, 6 or 8 bits wrong
// (32-bit 11-11-10 pixels all black), widens 5- and 6-bit channels by a shift, gives nothing for
// the 56-byte header, and leaves the pixels that run-length codes pass over as whatever memory
// held; its icon reader ignores the AND mask of a 24-bit entry.
// Here channels of any mask are scaled to 8 bits, rounded (a 5-bit 31 is 255); palette indices
// past the palette are black; pixels run-length codes pass over are transparent.
#include <QIODevice>
#include <QImage>
#include <QSize>

namespace Engine {

// The picture of a bitmap file: Format_ARGB32 when it has an alpha mask or run-length codes pass
// over pixels, else Format_RGB32 (also when 32-bit pixels stored without masks, whose alpha a
// 108- or 124-byte header's mask names, are all of alpha 0); null when the file does not hold every pixel, or when its
// header no longer gives the size `stored` that the decode gate counted (nothing is allocated then).
QImage readBmp(QIODevice &file, QSize stored);

// The picture of an icon file's first entry, a bitmap (IconEntries.h), Format_ARGB32: a 32-bit
// entry's alpha is its own, unless every pixel's is 0; otherwise the AND mask that follows the
// pixels makes its set pixels transparent. Null as readBmp.
QImage readIconBmp(QIODevice &file, QSize stored);

} // namespace Engine
