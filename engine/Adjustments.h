#pragma once
// The row's own adjustments: quarter and half turns, brightness and contrast.
#include "engine/OptionWords.h"

#include <QImage>
#include <QString>

namespace Engine {

// Left turns a quarter turn counter-clockwise, Right clockwise, Flip a half turn; None leaves the
// picture. Lossless.
QImage rotatePicture(const QImage &image, Rotation rotation);

// Brightness b (-50..50: c + 2.55 b) and contrast x (the slider value; y = x / 20:
// (c - 128) * 2^(0.4 y) + 128), per channel on unpremultiplied RGB, alpha kept, clamped to 0..255.
// Zero values leave the picture untouched; both together make one pass over the pixels.
QImage adjustPicture(QImage image, double brightness, double contrast);

} // namespace Engine
