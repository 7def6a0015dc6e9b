#include "ui/controls/PaletteTones.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace PaletteTones {

namespace {
constexpr int kIconProbe = 32;        // the size the icon is looked at
constexpr double kLeastContrast = 0.3; // lightness apart (0 to 1) that counts as visible
constexpr double kGreySaturation = 0.25; // below it a pixel counts as grey
constexpr double kLeastGreyShare = 0.3;  // the share of grey an icon needs to be judged by it

bool isGrey(const QColor &c) { return c.hslSaturationF() < kGreySaturation || c.lightnessF() < 0.1 || c.lightnessF() > 0.9; }

// The mean lightness of the icon's grey pixels, weighted by opacity; none when the icon has
// (almost) no grey pixels: a coloured icon stands out by its colours.
std::optional<double> greyLightness(const QImage &image)
{
    double sum = 0, weight = 0, all = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            all += c.alphaF();
            if (!isGrey(c))
                continue;
            sum += c.alphaF() * c.lightnessF();
            weight += c.alphaF();
        }
    if (weight <= 0 || weight < kLeastGreyShare * all)
        return std::nullopt;
    return sum / weight;
}

// The image with its grey pixels (black, white and the greys between) turned over in lightness;
// coloured pixels and every pixel's opacity are kept, so coloured details stay as drawn.
QImage greysTurnedOver(QImage image)
{
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (isGrey(c))
                image.setPixel(x, y, qRgba(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha()));
        }
    return image;
}
} // namespace

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const auto channel = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor &c) {
        const QColor rgb = c.toRgb();
        return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    };
    const double first = luminance(a), second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor apartFrom(const QColor &ground, const QColor &ink, double share, double least)
{
    // Mixed channel by channel, the contrast need not grow evenly with the share: the share
    // given, else the first hundredth above it that reaches the contrast.
    constexpr int kSteps = 100;
    for (int step = int(std::floor(share * kSteps)); step < kSteps; ++step) {
        const QColor colour = mixed(ground, ink, std::max(share, double(step) / kSteps));
        if (contrastRatio(colour, ground) >= least)
            return colour;
    }
    return ink;
}

QColor mutedText(const QPalette &palette, double share, const QColor &ground)
{
    return apartFrom(ground.isValid() ? ground : palette.color(QPalette::Window), palette.color(QPalette::WindowText),
                     share, kLeastTextContrast);
}

void setMutedText(QWidget *widget, double share, const QColor &ground)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, mutedText(palette, share, ground));
    widget->setPalette(palette);
}

QColor tintedBase(const QPalette &palette)
{
    return mixed(palette.color(QPalette::Base), palette.color(QPalette::Highlight), 0.1);
}

QIcon visibleOn(const QIcon &icon, const QPalette &palette)
{
    const QPixmap probe = icon.pixmap(kIconProbe, kIconProbe);
    const auto lightness = greyLightness(probe.toImage().convertToFormat(QImage::Format_ARGB32));
    const QColor window = palette.color(QPalette::Window);
    if (!lightness || std::abs(*lightness - window.lightnessF()) >= kLeastContrast)
        return icon;
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48})
        result.addPixmap(QPixmap::fromImage(greysTurnedOver(icon.pixmap(size, size).toImage())));
    return result;
}

} // namespace PaletteTones
