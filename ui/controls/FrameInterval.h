#pragma once
// How often a control that changes thousands of times a second is drawn: once a frame at 60 Hz.
#include <chrono>

namespace FrameInterval {
inline constexpr std::chrono::milliseconds kFrame(16);
}
