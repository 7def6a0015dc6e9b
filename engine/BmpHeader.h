#pragma once
// The headers of a bitmap, of a bitmap file or of an icon's bitmap entry, and whether the file
// holds the pixels they promise. Every header the format has is read: the oldest (12 bytes,
// 16-bit sides, 3-byte palette entries), the later ones of 16 to 64 bytes, and those of 40, 52,
// 56, 108 and 124 bytes with their bit masks.
#include <QIODevice>
#include <QSize>
#include <QtGlobal>

#include <array>
#include <optional>

namespace Engine {

// How the pixels are stored: palette indices of 1 to 8 bits, run-length coded indices of 8 or 4
// bits or 24-bit pixels, or values of 16, 24 or 32 bits whose channels the masks pick out.
enum class BmpCoding { Indices, Runs, Masks };

struct BmpHeader {
    QSize size;              // of the picture; an icon entry's header counts its mask's rows too
    bool topDown = false;    // rows from the top (a negative height); else from the bottom
    int bits = 0;            // per pixel: 1, 2, 4, 8, 16, 24 or 32
    BmpCoding coding = BmpCoding::Indices;
    std::array<quint32, 4> masks{};   // red, green, blue, alpha (0: opaque), for BmpCoding::Masks
    bool zeroAlphaIsOpaque = false;   // the alpha mask names bytes that may be unused: all 0 is opaque
    qint64 palette = 0;      // where the palette begins
    int colours = 0;         // palette entries read, at most 256
    int colourBytes = 4;     // bytes per palette entry: 3 for the oldest header
    qint64 pixels = 0;       // where the pixel data begin: never inside the palette
    QSize pixelsPerMetre;    // the resolution, 0 where the header gives none
};

// None when the file is no bitmap, its headers are cut off, or they describe no picture read
// here: compressions other than none, run-length and bit masks (JPEG or PNG inside, the Huffman
// codes of the later headers of the oldest kind), depths or codings that do not go together, a
// width or height of 0.
std::optional<BmpHeader> readBmpHeader(QIODevice &file);

// The header of an icon's bitmap entry at `at`: no file header, the pixels after the palette, the
// height halved (the header counts the rows of the AND mask that follows). Run-length entries,
// which give no place for their mask, are none.
std::optional<BmpHeader> readIconBmpHeader(QIODevice &file, qint64 at);

// The bytes of one stored row of `width` pixels of `bits` each: padded to 4 bytes.
inline qint64 bmpRowBytes(qint64 width, int bits) { return (width * bits + 31) / 32 * 4; }

// Whether the file holds every row the header promises (the last without its padding), or
// run-length data that stay within the picture and reach their end-of-picture mark (or the end of
// the last row).
bool bmpIsWhole(QIODevice &file, const BmpHeader &header);

} // namespace Engine
