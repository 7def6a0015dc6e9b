#pragma once
// The target size of a picture: the size option turned into pixels (GetSize), how the size mode
// applies it to a raster picture or a PDF page, and the info lines shown under the preview.
#include "engine/PictureRequest.h"

#include <QSize>
#include <QSizeF>

namespace Engine {

// newSize for a picture of w x h pixels: by SSize ("Same as Original" the width, "320".."1024",
// the screen's width or height, "Percentage" of the width, "Custom"), replaced by the crop box
// when a crop is chosen in the pop-up and "Scale before crop" is checked. A word that matched no
// row (SizeChoice::Other) keeps `previous` (the job's newSize so far).
int getSize(int w, int h, const SizeOptions &size, const CropOptions &crop, int previous);

// How a loaded raster picture is scaled.
struct ScalePlan {
    bool scale = false;   // false: the picture keeps its loaded size
    QSize size;           // the exact target size (each side at least 1) when scaling
    int percent = 0;      // the percentage shown in the info line (0 without scaling)
};

// The size mode applied to a w x h picture with the given newSize. No scaling when a crop is
// chosen (pop-up index above 0) and CropScale is off, or for SizeMode::Other ("Auto").
ScalePlan scalePlan(QSize original, int newSize, const SizeOptions &size, const CropOptions &crop);

// The rectangle a PDF page of `box` points is drawn into, by the size mode; SizeMode::Other
// ("Auto" and unknown words) gives the box itself. Single-precision values, as the page's rectangle holds them.
QSizeF pdfTargetRect(QSizeF box, int newSize, SizeMode sizeMode);

// Pixel size of a picture made for that rectangle (each side converted, at least 1).
QSize pixelSize(QSizeF rect);

// "<kind> - original: W x H pixels - new: w x h pixels (p%)"
QString pictureInfoLine(const QString &kind, QSize original, QSize result, int percent);

// "<kind>, w x h pixels"
QString pdfInfoLine(const QString &kind, QSize result);

} // namespace Engine
