#pragma once
// Photoshop files: "8BPS" version 1, RGB, 8 bits per channel, 3 channels (4 with alpha),
// one flattened image, PackBits-compressed rows (raw data when that is not smaller).
#include <QByteArray>
#include <QImage>

namespace Engine {

// Empty for a null picture and for sides beyond the format's 30000 pixels.
QByteArray encodePsd(const QImage &image);

// PackBits run-length encoding of one row of bytes.
void packBits(const uchar *data, int size, QByteArray &out);

} // namespace Engine
