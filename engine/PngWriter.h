#pragma once
// PNG output through libpng, tuned for speed on large pictures: every row "Up"-filtered and
// compressed as runs at zlib level 1. About twice as fast as Qt's writer, which tries every
// filter on every row, and files of about the same size. Lossless: the pixels read back as
// written, with alpha unpremultiplied; the colour profile and resolution go along.
#include <QByteArray>
#include <QImage>

namespace Engine {

// The PNG file of the picture; empty when it cannot be encoded.
QByteArray encodePng(const QImage &image);

} // namespace Engine
