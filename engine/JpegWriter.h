#pragma once
// JPEG output through libjpeg-turbo, with the settings of Qt's JPEG writer (its quality scaling,
// 2 x 2 chroma sampling, JFIF density, the colour profile in APP2 markers) and no text markers.
// 32-bit rows are handed to the library as they lie in memory, through its extended input colour
// spaces, instead of being copied to RGB one line at a time.
#include "engine/ByteSink.h"

#include <QByteArray>
#include <QImage>

namespace Engine {

// The JPEG file of the picture's colours (an alpha channel is not written: lay the picture on a
// background first) at `quality` 1..100, or 75 when negative. Grey pictures (ProfileModel.h) are
// written with one channel; the colour profile goes along where it fits. Empty when the picture
// cannot be encoded.
QByteArray encodeJpeg(const QImage &image, int quality);

// The same file handed to `sink` as it is made, a block at a time; false when the picture cannot be
// encoded or the sink refused bytes.
bool encodeJpeg(const QImage &image, int quality, const ByteSink &sink);

} // namespace Engine
