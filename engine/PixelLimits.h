#pragma once
// The largest picture the engine makes. A source, a scaled size, a crop box or a PDF page beyond
// it is refused like an unreadable picture, so that no option value (9999 %, a poster-sized page)
// can make the engine allocate without bound. Sides are at least 1 pixel.
#include <QSize>
#include <algorithm>
#include <cstdint>

namespace Engine {

inline constexpr std::int64_t kMaxPixels = std::int64_t(1) << 29;  // 2 GiB at 32 bits per pixel
inline constexpr int kMaxSide = 1 << 20;

// The most one decode may hold (DecoderNeeds.h: the decoder's buffers and the picture it gives).
// A picture beyond it is refused before its decoder allocates anything, like an unreadable one.
// The largest real pictures stay well within: a 150 MP medium-format JPEG decoded at full size
// holds 1.05 GB (4:2:0) to 1.5 GB (4:4:4) when progressive (its coefficients and the picture), a
// 300 MP PNG panorama 1.2 GB, or 2.4 GB with 16-bit samples (8 bytes a pixel).
inline constexpr std::int64_t kMaxDecodeBytes = std::int64_t(3) << 30;

inline int atLeastOne(int side) { return std::max(side, 1); }

inline QSize atLeastOnePixel(QSize size) { return {atLeastOne(size.width()), atLeastOne(size.height())}; }

inline bool withinPixelLimit(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSide && size.height() <= kMaxSide
        && std::int64_t(size.width()) * size.height() <= kMaxPixels;
}

} // namespace Engine
