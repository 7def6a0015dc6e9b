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

inline int atLeastOne(int side) { return std::max(side, 1); }

inline QSize atLeastOnePixel(QSize size) { return {atLeastOne(size.width()), atLeastOne(size.height())}; }

inline bool withinPixelLimit(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSide && size.height() <= kMaxSide
        && std::int64_t(size.width()) * size.height() <= kMaxPixels;
}

} // namespace Engine
