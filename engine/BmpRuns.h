#pragma once
// Run-length coded bitmap data (palette indices of 4 or 8 bits, or 24-bit pixels), walked code by
// code: runs of one value (for 4 bits, two indices alternating), absolute runs of values given one
// by one, the end of a row, a delta that moves right and up, the end of the picture. Runs stay
// within their row, rows and deltas within the picture; pixels a delta, an early end of row or of
// picture passes over are given no value.
#include "engine/ByteSource.h"

#include <QSize>
#include <QtGlobal>

namespace Engine {

struct BmpRunsWalk {
    bool whole = false;   // the data stay within the picture and reach their end
    qint64 given = 0;     // pixels given a value
};

// Walks the data of a picture of `size` and `bits` a pixel (4, 8 or 24), calling put(x, y, value)
// for each pixel given, y counting the rows as stored; a value is a palette index, or for 24 bits
// the pixel as 0xRRGGBB. Whole at the end-of-picture mark, or when the data end with every row
// given.
template <typename Put>
BmpRunsWalk walkBmpRuns(ByteSource &data, QSize size, int bits, Put &&put)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    const bool nibbles = bits == 4;
    BmpRunsWalk walk;
    qint64 x = 0;
    qint64 y = 0;
    const auto give = [&](int value) {
        put(int(x++), int(y), value);
        ++walk.given;
    };
    // The rest of a 24-bit pixel whose blue byte is read: green and red; -1 when the data end.
    const auto rgb = [&](int blue) {
        const int green = data.next();
        const int red = data.next();
        return blue < 0 || green < 0 || red < 0 ? -1 : red << 16 | green << 8 | blue;
    };
    for (;;) {
        const int count = data.next();
        const int code = data.next();
        if (count < 0 || code < 0) {
            walk.whole = y >= height || (y == height - 1 && x == width);
            return walk;
        }
        if (count > 0 || code >= 3) {   // a run, or `code` values given one by one
            const qint64 run = count > 0 ? count : code;
            if (y >= height || x + run > width)
                return walk;
            if (count > 0) {
                const int value = bits == 24 ? rgb(code) : code;
                if (value < 0)
                    return walk;
                for (qint64 i = 0; i < run; ++i)
                    give(nibbles ? (i % 2 ? value & 0x0f : value >> 4) : value);
                continue;
            }
            const qint64 bytes = nibbles ? (run + 1) / 2 : run * (bits / 8);
            int byte = 0;   // of 4-bit indices, the byte of two
            for (qint64 i = 0; i < run; ++i) {
                int value = 0;
                if (nibbles) {
                    if (i % 2 == 0 && (byte = data.next()) < 0)
                        return walk;
                    value = i % 2 ? byte & 0x0f : byte >> 4;
                } else if ((value = bits == 24 ? rgb(data.next()) : data.next()) < 0) {
                    return walk;
                }
                give(value);
            }
            if (bytes % 2 && data.next() < 0)   // absolute runs end on an even byte
                return walk;
        } else if (code == 0) {   // end of row
            x = 0;
            if (++y > height)
                return walk;
        } else if (code == 1) {   // end of picture
            walk.whole = true;
            return walk;
        } else {                  // delta: right and up
            const int right = data.next();
            const int up = data.next();
            x += right;
            y += up;
            if (right < 0 || up < 0 || x > width || y >= height)
                return walk;
        }
    }
}

} // namespace Engine
