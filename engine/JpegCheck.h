#pragma once
// Whether JPEG data hold the whole picture. The JPEG decoder pads a cut-off file with grey and
// reports success, so a truncated photo would otherwise be converted as if whole. A file that
// lacks only its end-of-image marker (many cameras and cut-off downloads end this way) holds
// every pixel and counts as complete.
#include <QByteArray>

namespace Engine {

// Walks the marker segments and the entropy-coded data of every scan; true when an end-of-image
// marker is reached. Data that end inside or after the last scan are decoded once to see whether
// every block of every component arrived; false for data cut short or not JPEG.
bool jpegIsComplete(const QByteArray &data);

} // namespace Engine
