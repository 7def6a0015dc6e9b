#pragma once
// Whether JPEG data hold the whole picture. The JPEG decoder pads a cut-off file with grey and
// reports success, so a truncated photo would otherwise be converted as if whole. A file that
// lacks only its end-of-image marker (many cameras and cut-off downloads end this way) holds
// every pixel and counts as complete.
#include <QByteArray>
#include <QIODevice>

namespace Engine {

// The most scans a JPEG is decoded with. Each scan of a progressive JPEG passes over every
// coefficient of the picture again, so a file that repeats one small scan thousands of times costs
// minutes of decoding (a 714 KB file of 20,000 scans about four minutes). Encoders write far fewer:
// libjpeg's progressive script 10 scans for colour and at most 6 a component otherwise (60 for
// its largest frame of 10 components), a sequential frame one scan a component.
inline constexpr int kMaxJpegScans = 100;

// Walks the marker segments and the entropy-coded data of every scan from the device's start, a
// block at a time, so that what follows the picture (a camera's data, or anything appended) is
// never read; true when an end-of-image marker is reached. Data that end inside or after the last
// scan are decoded once, again a block at a time, to see whether every block of every component
// arrived; false for data cut short or not JPEG, and for data of more than kMaxJpegScans scans
// (counted before any decoding).
bool jpegIsComplete(QIODevice &device);
bool jpegIsComplete(const QByteArray &data);

} // namespace Engine
