#pragma once
// How the preview's scroll bars fit a picture on one axis.
#include <optional>

struct AxisFit {
    int maximum = 0;              // the overflow of the picture over the canvas, 0 when it fits
    std::optional<int> pageStep;  // the canvas's extent; only while the picture overflows
    int offset = 0;               // 0 while it overflows, else -(gap / 2): the picture centred
};

// The picture's and the canvas's extent on one axis, in pixels.
AxisFit fitAxis(int picture, int canvas);
