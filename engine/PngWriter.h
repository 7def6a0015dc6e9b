#pragma once
// PNG output tuned for speed on large pictures: every row "Up"-filtered and compressed as runs
// at zlib level 1, in bands of rows deflated side by side on the caller's pool and joined into one
// zlib stream; libpng writes the header chunks. Much faster than Qt's writer, which tries every
// filter on every row on one thread, and files of about the same size. Lossless: the pixels
// read back as written, with alpha unpremultiplied; the resolution goes along, and the colour
// profile where it fits: a picture with a grey profile and grey pixels only is written grey.
// The bands depend on the picture alone, so the file is the same whatever the number of threads.
#include "engine/ByteSink.h"

#include <QByteArray>
#include <QImage>

class QThreadPool;

namespace Engine {

// The PNG file of the picture; empty when it cannot be encoded. The bands are deflated side by side
// on `bands` (work that never waits: the program's band pool), one after another without it.
QByteArray encodePng(const QImage &image, QThreadPool *bands = nullptr);

// The same file handed to `sink` as it is made, so that a large picture's output never has to be
// held whole; false when the picture cannot be encoded or the sink refused bytes.
bool encodePng(const QImage &image, const ByteSink &sink, QThreadPool *bands = nullptr);

// The most compressed bytes that encoding to a sink holds at once, whatever pool it is given.
qint64 pngBytesInFlight();

} // namespace Engine
