#pragma once
// The headers of a bitmap file, and whether the file holds the pixels they promise. Qt's reader
// stops at a row the file cuts short, or at bad run-length data, and gives the picture as read
// (black where data are missing) as a success; it also wraps a run that overflows its row.
#include <QIODevice>
#include <QSize>
#include <QtGlobal>
#include <optional>

namespace Engine {

struct BmpHeader {
    QSize size;            // rows stored bottom-up or, for a negative height, top-down
    int bits = 0;          // per pixel
    int compression = 0;   // 0 none, 1 RLE8, 2 RLE4, 3 and 6 bit fields; others Qt does not read
    qint64 pixels = 0;     // where the pixel data begin
};

// None when the file is no bitmap or its headers are cut off.
std::optional<BmpHeader> readBmpHeader(QIODevice &file);

// Whether the file holds every row the header promises, or run-length data that stay within the
// picture and reach their end-of-picture mark (or the end of the last row).
bool bmpIsWhole(QIODevice &file, const BmpHeader &header);

} // namespace Engine
