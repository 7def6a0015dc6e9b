#pragma once
// Whether JPEG data runs to its end-of-image marker. The JPEG decoder pads a cut-off file with
// grey and reports success, so a truncated photo would otherwise be converted as if whole.
#include <QByteArray>

namespace Engine {

// Walks the marker segments and the entropy-coded data of every scan; true when an end-of-image
// marker is reached, false for data that ends early or is not JPEG.
bool jpegIsComplete(const QByteArray &data);

} // namespace Engine
