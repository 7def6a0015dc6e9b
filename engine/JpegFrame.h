#pragma once
// The frame header of a JPEG file: what the decoder must hold to decode it. A progressive or
// multi-scan JPEG is decoded from a buffer of every DCT coefficient of the whole picture (two
// bytes per coefficient), whatever the scale it is decoded at; a single-scan JPEG needs only a
// few rows of blocks beside the picture it gives.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Engine {

struct JpegFrame {
    bool wholeBuffer = false;      // progressive or multi-scan: all coefficients are kept
    qint64 coefficientBytes = 0;   // the size of that buffer (also given for single-scan files)
};

// Reads the markers up to the first scan; none when the file is no JPEG or its header is cut off.
std::optional<JpegFrame> readJpegFrame(const QString &path);

} // namespace Engine
