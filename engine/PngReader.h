#pragma once
// PNG pictures whose 16-bit samples have a colour key (a tRNS chunk of a grey or true-colour
// picture), decoded here through libpng: Qt's reader gets most of their pixels wrong (846 of 1,024
// in a 32 x 32 test file). The key is matched on the 16-bit samples, which are then scaled to 8
// bits, rounded; pixels of the key's colour are transparent.
#include "engine/PngChunks.h"

#include <QIODevice>
#include <QImage>
#include <QSize>

namespace Engine {

// Whether the PNG is one the reader here decodes.
bool pngIsDecodedHere(const PngHeader &header);

// The bits per pixel of the picture the PNG is decoded to: 32 here, else as Qt's reader makes it.
int pngDecodedBits(const PngHeader &header);

// The picture of the datastream, Format_ARGB32, in the colour space Qt's reader gives it (from
// the iCCP, sRGB, gAMA and cHRM chunks before the image data); null when the data are damaged or
// cut short, or when its size is not `stored`, the size the decode gate counted (nothing is
// allocated then).
QImage readPng(QIODevice &device, PngStream stream, QSize stored);

} // namespace Engine
