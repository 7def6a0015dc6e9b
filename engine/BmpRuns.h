#pragma once
// Run-length coded bitmap data (8 or 4 bits a pixel), walked code by code: runs of one index (for
// 4 bits, two indices alternating), absolute runs of indices given one by one, the end of a row,
// a delta that moves right and up, the end of the picture. Runs stay within their row, rows and
// deltas within the picture; pixels a delta, an early end of row or of picture passes over are
// given no index.
#include "engine/ByteSource.h"

#include <QSize>
#include <QtGlobal>

namespace Engine {

struct BmpRunsWalk {
    bool whole = false;   // the data stay within the picture and reach their end
    qint64 given = 0;     // pixels given an index
};

// Walks the data of a picture of `size` (4-bit indices when `nibbles`), calling put(x, y, index)
// for each pixel given, y counting the rows as stored. Whole at the end-of-picture mark, or when
// the data end with every row given.
template <typename Put>
BmpRunsWalk walkBmpRuns(ByteSource &data, QSize size, bool nibbles, Put &&put)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    BmpRunsWalk walk;
    qint64 x = 0;
    qint64 y = 0;
    const auto give = [&](int index) {
        put(int(x++), int(y), index);
        ++walk.given;
    };
    for (;;) {
        const int count = data.next();
        const int code = data.next();
        if (count < 0 || code < 0) {
            walk.whole = y >= height || (y == height - 1 && x == width);
            return walk;
        }
        if (count > 0 || code >= 3) {   // a run, or `code` indices given one by one
            const qint64 run = count > 0 ? count : code;
            if (y >= height || x + run > width)
                return walk;
            if (count > 0) {
                for (qint64 i = 0; i < run; ++i)
                    give(nibbles ? (i % 2 ? code & 0x0f : code >> 4) : code);
                continue;
            }
            const qint64 bytes = nibbles ? (run + 1) / 2 : run;
            for (qint64 i = 0, byte = 0; i < bytes; ++i) {
                if ((byte = data.next()) < 0)
                    return walk;
                give(nibbles ? int(byte) >> 4 : int(byte));
                if (nibbles && 2 * i + 1 < run)
                    give(int(byte) & 0x0f);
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
