#pragma once
// The chunks of a PNG datastream, walked before the PNG reader is given it. The reader's library
// allocates (and clears) the length a text, palette-suggestion, calibration or scale chunk claims
// before it reads a byte of it, both where the reader reads the header (the chunks before the
// image data) and where it ends the decode (the chunks after it), and the program cannot give the
// reader the library's own limit. So a chunk that claims more bytes than the datastream holds, or
// an ancillary chunk before the image data larger than kMaxPngAncillaryBytes, makes the picture
// one that cannot be opened. The walk reads eight bytes a chunk, and the data only of compressed
// chunks the library keeps, which it inflates to count them.
#include <QIODevice>
#include <QSize>
#include <QtGlobal>
#include <optional>

namespace Engine {

// The library's own limit on what one chunk may allocate, which Qt's reader does not pass on.
inline constexpr qint64 kMaxPngAncillaryBytes = 8'000'000;

// What the reader holds for each byte of the ancillary chunks the library keeps with the picture's
// information (texts, the colour profile, palette suggestions, calibration, scale, EXIF data):
// the library's buffer and its copy, and the reader's text in UTF-16 and its copy. A 1 x 1 picture
// with 20 text chunks of 7.9 MB took 795 MB, with one 46 MB.
inline constexpr int kPngHeldCopies = 6;

// What the image header says, whether the picture has transparency given before its data, and the
// bytes of the ancillary chunks the library keeps (compressed ones inflated, each at most
// kMaxPngAncillaryBytes, beyond which the library lets it go) before and after the image data.
struct PngHeader {
    QSize size;
    int bitDepth = 0;
    int colourType = 0;
    bool transparency = false;   // a tRNS chunk before the first IDAT
    qint64 keptBeforeImageData = 0;
    qint64 keptAfterImageData = 0;   // walked by PngWalk::Whole only
};

// Where a PNG datastream lies: a whole file, or the picture inside an icon.
struct PngStream {
    qint64 offset = 0;
    qint64 bytes = 0;
};

// How far to walk: to the first image data chunk (what the reader reads to give the picture's
// size, quick whatever the file's size), or to the end (IEND, or the end of the data), which
// reads the header of every image data chunk too and belongs beside the decode.
enum class PngWalk { ToImageData, Whole };

// None when the datastream is no PNG, its first chunk is no image header, or a chunk walked is
// refused as above.
std::optional<PngHeader> readPngHeader(QIODevice &device, PngStream stream, PngWalk walk = PngWalk::ToImageData);

// The bits per pixel of the picture Qt's PNG reader makes of it: 1 (black and white), 8 (grey,
// palette), 16 (16-bit grey), 32, or 64 (16-bit colour, 16-bit grey with transparency).
int pngPictureBits(const PngHeader &header);

} // namespace Engine
