/*
 * Turns pictures by quarter and half turns, and changes brightness and contrast through one
 * 256-entry lookup table built per call and applied to each colour channel.
 */
#include "engine/Adjustments.h"

#include "platform/Numbers.h"

#include <QTransform>
#include <array>
#include <cmath>

namespace Engine {

namespace {

using Table = std::array<uchar, 256>;

uchar clampChannel(double value)
{
    return uchar(std::clamp(Numbers::toInt32(value), 0, 255));
}

Table makeTable(double brightness, double contrast)
{
    // Slider 20 gives 2^0.4 ≈ 1.32, and -50 gives 2^-1 = 0.5, halving each value's distance from
    // 128.
    const double factor = std::pow(2.0, 0.4 * (contrast / 20.0));
    Table table;
    for (int c = 0; c < 256; ++c) {
        int value = c;
        // Brightness is applied before contrast and each step clamps, so a value pushed past 255
        // by brightness is already 255 when contrast works on it.
        if (brightness != 0)
            value = clampChannel(value + 2.55 * brightness);
        if (contrast != 0)
            value = clampChannel((value - 128) * factor + 128);
        table[c] = uchar(value);
    }
    return table;
}

// Applies the table to R, G and B of a 32-bit picture whose colours are not premultiplied.
void applyTable(QImage &image, const Table &table)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Alpha passes through unchanged; the caller converts to 32-bit unpremultiplied pixels
            // first, so qRed and the others read the true channels.
            line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
}

} // namespace

QImage rotatePicture(const QImage &image, Rotation rotation)
{
    switch (rotation) {
    case Rotation::Left:
        return image.transformed(QTransform().rotate(270));   // degrees clockwise on screen
    case Rotation::Right:
        return image.transformed(QTransform().rotate(90));
    case Rotation::Flip:
        return image.mirrored(true, true);
    case Rotation::None:
        break;
    }
    return image;
}

QImage adjustPicture(QImage image, double brightness, double contrast)
{
    if (brightness == 0 && contrast == 0)
        return image;
    const Table table = makeTable(brightness, contrast);
    const QImage::Format format = image.format();
    // Premultiplied input is unpremultiplied for the table and converted back afterwards, since
    // channels already scaled by alpha would be adjusted wrongly.
    if (format == QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32);
    else if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    applyTable(image, table);
    if (format == QImage::Format_ARGB32_Premultiplied)
        image.convertTo(format);
    return image;
}

} // namespace Engine
