#pragma once
// Cropping by size or by ratio.
#include "engine/PictureRequest.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <optional>

namespace Engine {

// Where the picture goes on the new canvas: a canvas of `size` with the picture's top left at
// `offset` (zero or negative on each axis). Absent when nothing is cropped.
struct CropBox {
    QSize size;
    QPoint offset;
};

// The crop for a w x h picture. "Crop by Size": a box of the (repaired) crop width x height,
// centred horizontally, top rows kept; none when the crop width exceeds the picture's width.
// "Crop by Ratio": centred on the axis that is cut. "No Cropping" and other words: none.
std::optional<CropBox> cropBox(QSize picture, const CropOptions &crop);

// Applies cropBox: a new canvas, white where the picture does not reach, with the picture drawn
// over it. Null when the canvas would be beyond the pixel limit.
QImage cropPicture(const QImage &image, const CropOptions &crop);

} // namespace Engine
