#include "engine/Adjustments.h"

#include "engine/Words.h"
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
    const double factor = std::pow(2.0, 0.4 * (contrast / 20.0));
    Table table;
    for (int c = 0; c < 256; ++c) {
        int value = c;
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
            line[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
        }
    }
}

} // namespace

QImage rotatePicture(const QImage &image, const QString &rotation)
{
    int degrees = 0;   // clockwise on screen
    if (sameWord(rotation, QStringLiteral("Left")))
        degrees = 270;
    else if (sameWord(rotation, QStringLiteral("Right")))
        degrees = 90;
    else if (sameWord(rotation, QStringLiteral("Flip")))
        degrees = 180;
    if (degrees == 0)
        return image;
    if (degrees == 180)
        return image.mirrored(true, true);
    return image.transformed(QTransform().rotate(degrees));
}

QImage adjustPicture(QImage image, double brightness, double contrast)
{
    if (brightness == 0 && contrast == 0)
        return image;
    const Table table = makeTable(brightness, contrast);
    const QImage::Format format = image.format();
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
