#pragma once
// The frame header of a JPEG file: what the decoder must hold to decode it. A progressive or
// multi-scan JPEG is decoded from a buffer of every DCT coefficient of the whole picture (two
// bytes per coefficient), whatever the scale it is decoded at; a single-scan JPEG needs only a
// few rows of blocks beside the picture it gives.
#include <QIODevice>
#include <QSize>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Engine {

struct JpegFrame {
    QSize size;                    // as the frame header gives it
    int components = 0;
    bool wholeBuffer = false;      // progressive or multi-scan: all coefficients are kept
    qint64 coefficientBytes = 0;   // the size of that buffer (also given for single-scan files)
};

// Reads the markers up to the first scan, stepping over what the decoder steps over (bytes
// between segments, fill bytes, markers without a length); none when the file is no JPEG, its
// header is cut off or holds no frame before the first scan or two frames.
std::optional<JpegFrame> readJpegFrame(const QString &path);
std::optional<JpegFrame> readJpegFrame(QIODevice &file);   // from its start

} // namespace Engine
