#pragma once
// Whether a GIF file holds its first picture whole: its image data reach the empty sub-block that
// ends them, and their LZW codes give a pixel for every pixel of the frame. Qt's reader gives a
// frame cut short as a success, the missing pixels black, without setting an error.
#include <QIODevice>

namespace Engine {

bool gifIsWhole(QIODevice &file);

} // namespace Engine
