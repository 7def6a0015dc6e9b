#include "ui/controls/PaletteTones.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cmath>
#include <optional>

namespace PaletteTones {

namespace {
constexpr int kIconProbe = 32;        // the size the icon is looked at
constexpr double kLeastContrast = 0.3; // lightness apart (0 to 1) that counts as visible

// The icon's mean lightness, weighted by opacity; none for a blank icon.
std::optional<double> meanLightness(const QImage &image)
{
    double sum = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            sum += c.alphaF() * c.lightnessF();
            weight += c.alphaF();
        }
    if (weight <= 0)
        return std::nullopt;
    return sum / weight;
}

QPixmap recoloured(const QPixmap &shapes, const QColor &colour)
{
    QPixmap result = shapes;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), colour);
    return result;
}
} // namespace

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QColor mutedText(const QPalette &palette, double share)
{
    return mixed(palette.color(QPalette::Window), palette.color(QPalette::WindowText), share);
}

void setMutedText(QWidget *widget, double share)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, mutedText(palette, share));
    widget->setPalette(palette);
}

QColor tintedBase(const QPalette &palette)
{
    return mixed(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.1);
}

QIcon visibleOn(const QIcon &icon, const QPalette &palette)
{
    const QPixmap probe = icon.pixmap(kIconProbe, kIconProbe);
    const auto lightness = meanLightness(probe.toImage().convertToFormat(QImage::Format_ARGB32));
    const QColor window = palette.color(QPalette::Window);
    if (!lightness || std::abs(*lightness - window.lightnessF()) >= kLeastContrast)
        return icon;
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48})
        result.addPixmap(recoloured(icon.pixmap(size, size), palette.color(QPalette::WindowText)));
    return result;
}

} // namespace PaletteTones
