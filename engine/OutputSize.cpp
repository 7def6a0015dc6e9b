/*
 * Works out the output size of a picture or PDF page. getSize picks newSize from the size row, the
 * caller's previous number or the crop box. scalePlan and pdfTargetRect then scale the side the
 * size mode names to that number, keeping the aspect ratio. The info lines describe the result.
 */
#include "engine/OutputSize.h"

#include "engine/PixelLimits.h"
#include "platform/Numbers.h"

#include <optional>

using Numbers::toInt32;

namespace Engine {

namespace {

// newSize from SSize alone; none when the word matches no row.
std::optional<int> sizeFromChoice(int w, const SizeOptions &size)
{
    switch (size.size.choice) {
    case SizeChoice::SameAsOriginal:
        return w;
    case SizeChoice::Pixels:
        return size.size.pixels;
    case SizeChoice::Percentage:
        // A width of 1000 at 25 percent gives 250.
        return toInt32(double(w) * (double(size.percentage) / 100.0));
    case SizeChoice::Custom:
        return size.customPixels;
    case SizeChoice::Other:
        break;
    }
    return std::nullopt;
}

enum class Side { Width, Height, None };

// The side the size mode scales to newSize: "Max. Size" takes the longer one (the height for a
// square).
Side scaledSide(SizeMode sizeMode, double w, double h)
{
    switch (sizeMode) {
    case SizeMode::MaxWidth:
        return Side::Width;
    case SizeMode::MaxHeight:
        return Side::Height;
    case SizeMode::MaxSize:
        return h < w ? Side::Width : Side::Height;
    case SizeMode::Other:
        break;
    }
    return Side::None;
}

} // namespace

int getSize(int w, int h, const SizeOptions &size, const CropOptions &crop, int previous)
{
    int newSize = sizeFromChoice(w, size).value_or(previous);

    // Only crop pop-up rows past the second, with scaling checked, replace the size word's number
    // with one from the crop box.
    if (crop.popupIndex > 1 && crop.scaleChecked) {
        const double a = double(w) / double(h);
        const double boxRatio = double(crop.width) / double(crop.height);
        const double ratio = double(crop.ratio1) / double(crop.ratio2);
        // Both kinds take the number from the crop box; the ratio only chooses the branch.
        auto fromBox = [&](double compared) {
            // When the compared ratio is narrower than the picture's, the box height is widened to
            // the picture's ratio. A 4000 x 3000 picture (a = 1.33) with an 800 x 800 box gives
            // 800 x 1.33, about 1067; a wider ratio gives the box width.
            return compared < a ? toInt32(double(crop.height) * a) : crop.width;
        };
        switch (crop.kind) {
        case CropKind::BySize:
            newSize = fromBox(boxRatio);
            break;
        case CropKind::ByRatio:
            newSize = fromBox(ratio);
            break;
        case CropKind::Other:
            break;
        }
    }
    return newSize;
}

ScalePlan scalePlan(QSize original, int newSize, const SizeOptions &size, const CropOptions &crop)
{
    ScalePlan plan;
    // A crop row is chosen but scaling was not stored, so the default plan is returned as it is.
    if (!crop.scaleStored && crop.popupIndex > 0)
        return plan;

    const double n = newSize;
    const double w = original.width();
    const double h = original.height();
    const Side side = scaledSide(size.sizeMode, w, h);
    if (side == Side::Width) {
        plan.scale = true;
        // 4000 x 3000 with newSize 800 by width gives 20 percent and 800 x 600.
        plan.percent = toInt32((n / w) * 100.0);
        plan.size = QSize(newSize, toInt32(n / (w / h)));
    } else if (side == Side::Height) {
        plan.scale = true;
        plan.percent = toInt32((n / h) * 100.0);
        plan.size = QSize(toInt32(n / (h / w)), newSize);
    }
    plan.size = atLeastOnePixel(plan.size);
    return plan;
}

QSizeF pdfTargetRect(QSizeF box, int newSize, SizeMode sizeMode)
{
    // The box sides pass through float first, so the ratios use the same single-precision values
    // as the results.
    const double w = float(box.width());
    const double h = float(box.height());
    const double n = newSize;
    const Side side = scaledSide(sizeMode, w, h);
    if (side == Side::Width)
        return QSizeF(float(n), float(n / (w / h)));
    if (side == Side::Height)
        return QSizeF(float(n * (w / h)), float(n));
    // With no side to scale, the box comes back as it is.
    return QSizeF(float(w), float(h));
}

QSize pixelSize(QSizeF rect)
{
    return atLeastOnePixel(QSize(toInt32(rect.width()), toInt32(rect.height())));
}

QString pictureInfoLine(const QString &kind, QSize original, QSize result, int percent)
{
    // 4000 x 3000 scaled to 800 x 600 at 20 gives "<kind> - original: 4000 x 3000 pixels - new:
    // 800 x 600 pixels (20%)".
    return kind + QStringLiteral(" - original: ") + QString::number(original.width()) + QStringLiteral(" x ")
        + QString::number(original.height()) + QStringLiteral(" pixels - new: ") + QString::number(result.width())
        + QStringLiteral(" x ") + QString::number(result.height()) + QStringLiteral(" pixels (")
        + QString::number(percent) + QStringLiteral("%)");
}

QString pdfInfoLine(const QString &kind, QSize result)
{
    return kind + QStringLiteral(", ") + QString::number(result.width()) + QStringLiteral(" x ")
        + QString::number(result.height()) + QStringLiteral(" pixels");
}

} // namespace Engine
