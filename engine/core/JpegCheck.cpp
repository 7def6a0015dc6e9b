/*
 * Checks that JPEG bytes run from the start-of-image marker to an end-of-image marker. It steps
 * over each length-prefixed segment. After a start-of-scan header it hands off to
 * nextMarkerInScan, which skips the entropy-coded data to the next real marker. It answers true
 * only on reaching end-of-image.
 */
#include "engine/core/JpegCheck.h"

#include <cstring>

namespace Engine {

namespace {

constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

bool isRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Position of the next marker's 0xFF after entropy-coded data starting at `from`, or -1.
qsizetype nextMarkerInScan(const unsigned char *data, qsizetype size, qsizetype from)
{
    qsizetype i = from;
    while (i < size) {
        // memchr jumps straight to the next 0xFF instead of stepping through the scan data byte by
        // byte.
        const void *found = std::memchr(data + i, 0xFF, size_t(size - i));
        if (!found)
            return -1;
        i = static_cast<const unsigned char *>(found) - data;
        // A 0xFF as the very last byte cannot start a whole marker, so the data counts as cut
        // short.
        if (i + 1 >= size)
            return -1;
        const unsigned char next = data[i + 1];
        if (next == 0x00 || isRestart(next)) {   // stuffed byte or restart marker: still scan data
            i += 2;
            continue;
        }
        if (next == 0xFF) {                      // fill byte before a marker
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

bool jpegIsComplete(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    // Data must open with FF D8, the start-of-image marker.
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xFF) {   // stray bytes between segments: look for the next marker
            ++i;
            continue;
        }
        const unsigned char marker = data[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == kEndOfImage)
            return true;
        // Restart markers and 0x01 carry no length field, so only their two marker bytes are
        // skipped.
        if (isRestart(marker) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            return false;
        // The big-endian length counts its own two bytes but not the marker. For example, FF E0 00
        // 10 gives 16, so the next marker lies at i + 18.
        const int length = (data[i + 2] << 8) | data[i + 3];
        if (length < 2 || i + 2 + length > size)
            return false;
        i += 2 + length;
        // Entropy-coded data after a scan header has no length, so the next marker must be
        // searched for.
        if (marker == kStartOfScan) {
            i = nextMarkerInScan(data, size, i);
            if (i < 0)
                return false;
        }
    }
    return false;
}

} // namespace Engine
