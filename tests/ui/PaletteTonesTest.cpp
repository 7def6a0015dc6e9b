// Colours from the palette's roles: captions, list rows and toolbar icons read on a light and
// on a dark theme.
#include "support/AppFixture.h"
#include "support/DarkPalette.h"

#include "ui/controls/ListBox.h"
#include "ui/controls/PaletteTones.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/FileListDelegate.h"
#include "ui/main/WindowMain.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <cmath>
#include <optional>

namespace {
QPalette lightPalette()
{
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    return light;
}

// A 32 x 32 icon: a filled disc of that colour on a transparent ground.
QIcon disc(const QColor &colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 24, 24);
    painter.end();
    return QIcon(pixmap);
}

// The mean lightness (0 to 1) of the icon's grey pixels; none for an icon drawn in colours.
std::optional<double> greyLightnessOf(const QIcon &icon)
{
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0, weight = 0, all = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            all += c.alphaF();
            if (c.hslSaturationF() >= 0.25 && c.lightnessF() >= 0.1 && c.lightnessF() <= 0.9)
                continue;
            sum += c.alphaF() * c.lightnessF();
            weight += c.alphaF();
        }
    if (weight < 0.3 * all || weight <= 0)
        return std::nullopt;
    return sum / weight;
}

// Whether the icon stands out from the window: by its grey parts' lightness or by its colours.
bool standsOut(const QIcon &icon, const QColor &window)
{
    const auto grey = greyLightnessOf(icon);
    return !grey || std::abs(*grey - window.lightnessF()) >= 0.3;
}

double apart(const QColor &a, const QColor &b) { return std::abs(a.lightnessF() - b.lightnessF()); }
} // namespace

TEST(PaletteTones, IconsStandOutFromTheWindowOnEveryTheme)
{
    const struct {
        const char *name;
        QColor icon;
        QPalette palette;
        bool recoloured;
    } cases[] = {
        {"black on light", Qt::black, lightPalette(), false},
        {"black on dark", Qt::black, darkPalette(), true},
        {"white on light", Qt::white, lightPalette(), true},
        {"white on dark", Qt::white, darkPalette(), false},
        {"blue, by its colour", QColor(40, 120, 230), darkPalette(), false},
        {"dark green, by its colour", QColor(20, 90, 20), darkPalette(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon icon = disc(c.icon);
        const QIcon shown = PaletteTones::visibleOn(icon, c.palette);
        EXPECT_EQ(shown.cacheKey() != icon.cacheKey(), c.recoloured);
        EXPECT_TRUE(standsOut(shown, c.palette.color(QPalette::Window)));
    }
    EXPECT_TRUE(PaletteTones::visibleOn(QIcon(), darkPalette()).isNull()); // nothing to draw
}

TEST(PaletteTones, MutedTextLiesBetweenTheWindowAndItsText)
{
    EXPECT_EQ(PaletteTones::mutedText(lightPalette(), 0.6), QColor(102, 102, 102)); // the light theme's grey
    const QPalette dark = darkPalette();
    const QColor muted = PaletteTones::mutedText(dark, 0.6);
    EXPECT_GT(muted.lightnessF(), dark.color(QPalette::Window).lightnessF() + 0.3);
    EXPECT_LT(muted.lightnessF(), dark.color(QPalette::WindowText).lightnessF());
}

class DarkThemeTest : public AppFixture {};

TEST_F(DarkThemeTest, TheMainWindowReadsOnADarkPalette)
{
    const DarkPaletteScope dark;
    startApp();
    WindowMain &w = app->mainWindow();
    for (const StaticText *label : {w.LabelPresets, w.StaticTextInfo, w.StaticTextItems}) {
        const QPalette p = label->palette();
        EXPECT_GE(apart(p.color(QPalette::WindowText), p.color(QPalette::Window)), 0.4) << label->objectName().toStdString();
    }
    const QPalette list = w.ListBoxFiles->palette();
    EXPECT_GE(apart(FileListDelegate::evenRowColor(list), list.color(QPalette::Text)), 0.5);
    EXPECT_GE(apart(FileListDelegate::selectedRowColor(list), list.color(QPalette::HighlightedText)), 0.3);
    for (QAction *item : w.Toolbar->actions()) {
        if (item->icon().isNull())
            continue;
        EXPECT_TRUE(standsOut(item->icon(), w.palette().color(QPalette::Window))) << item->objectName().toStdString();
    }
}
