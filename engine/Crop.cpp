/*
 * Works out where a picture sits on a cropped canvas, then builds that canvas. cropBox gives the
 * canvas size and the picture's offset from the options alone. cropPicture uses that box to copy
 * the covered rectangle when the picture is opaque and covers it, and otherwise paints the picture
 * onto a white canvas.
 */
#include "engine/Crop.h"

#include "engine/PixelLimits.h"
#include "platform/Numbers.h"

#include <QPainter>

using Numbers::toInt32;

namespace Engine {

namespace {

// What the options window's field repair stores for an empty or zero crop field.
int repaired(int value, int fallback) { return value < 1 ? fallback : value; }

} // namespace

std::optional<CropBox> cropBox(QSize picture, const CropOptions &crop)
{
    const int w = picture.width();
    const int h = picture.height();
    const int cropWidth = repaired(crop.width, 400);
    const int cropHeight = repaired(crop.height, 400);
    const CropKind kind = crop.kind;
    if (kind == CropKind::BySize) {
        if (cropWidth > w)
            return std::nullopt;
        // The offset is minus half the width that is cut: for w 1000 and a crop width of 400 it is
        // -300. The crop height is not checked against h.
        return CropBox{QSize(cropWidth, cropHeight), QPoint(toInt32(-(w - cropWidth) / 2.0), 0)};
    }
    if (kind == CropKind::ByRatio) {
        const double r = double(repaired(crop.ratio1, 1)) / double(repaired(crop.ratio2, 1));
        const double a = double(w) / double(h);
        // Example: a 400 x 400 picture at ratio 2:1 has a = 1 < 2, so newHeight is 200 and the
        // offset is -100.
        if (a < r) {
            const int newHeight = atLeastOne(toInt32(w / r));
            return CropBox{QSize(w, newHeight), QPoint(0, toInt32(-(h - newHeight) / 2.0))};
        }
        const int newWidth = atLeastOne(toInt32(h * r));
        return CropBox{QSize(newWidth, h), QPoint(toInt32(-(w - newWidth) / 2.0), 0)};
    }
    return std::nullopt;
}

QImage cropPicture(const QImage &image, const CropOptions &crop)
{
    const std::optional<CropBox> box = cropBox(image.size(), crop);
    if (!box)
        return image;
    if (!withinPixelLimit(box->size))
        return {};
    const QRect source(-box->offset, box->size);
    // A box taller than the picture, or any alpha, falls to the canvas path.
    if (!image.hasAlphaChannel() && image.rect().contains(source))
        return image.copy(source);   // the usual case: nothing of the white canvas shows
    QImage canvas(box->size, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(box->offset, image);
    painter.end();
    return canvas;
}

} // namespace Engine
