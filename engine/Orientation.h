#pragma once
// Turning a decoded picture upright. The orientation a file's tag gives (1..8, as EXIF and TIFF
// number it) is the transformation the picture readers report: mirrored first, then turned a
// quarter to the right.
#include <QImage>
#include <QImageIOHandler>

namespace Engine {

// The transformation of an orientation tag's value; none for a value outside 1..8.
QImageIOHandler::Transformations orientationTransformation(quint64 orientation);

// The picture with the transformation applied, as the readers apply it themselves.
QImage transformed(QImage picture, QImageIOHandler::Transformations transformation);

} // namespace Engine
