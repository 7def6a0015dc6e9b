// Colours from the palette's roles: captions, list rows and toolbar icons read on a light and
// on a dark theme.
#include "support/AppFixture.h"
#include "support/DarkPalette.h"

#include "ui/controls/ListBox.h"
#include "ui/controls/PaletteTones.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/FileListDelegate.h"
#include "ui/controls/TabPanel.h"
#include "ui/main/WindowMain.h"
#include "ui/options/RadioButtonPosition.h"
#include "ui/options/WindowOptions.h"

#include <QAction>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <cmath>
#include <functional>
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

// A dark theme whose buttons are lighter than its windows (as qt6ct's "darker" scheme), so that
// Fusion paints the tab pane well apart from the window colour.
QPalette darkerWindowPalette()
{
    QPalette palette = darkPalette();
    palette.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    palette.setColor(QPalette::Button, QColor(0x42, 0x42, 0x45));
    palette.setColor(QPalette::Base, QColor(0x3d, 0x3d, 0x3d));
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

// How far the area of the picture stands out from its ground: the contrast ratio of its pixel
// farthest from its most frequent colour (the ground) to that colour.
double paintedContrast(const QImage &shot, const QWidget *window, const QWidget *widget, QRect area = {})
{
    if (area.isNull())
        area = widget->rect();
    const double scale = shot.devicePixelRatio();
    const QRect logical(widget->mapTo(window, area.topLeft()), area.size());
    const QRect pixels(QPoint(int(logical.x() * scale), int(logical.y() * scale)), logical.size() * scale);
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(ground))
            ground = it.key();
    double most = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        most = std::max(most, PaletteTones::contrastRatio(QColor(it.key()), QColor(ground)));
    return most;
}

// The window as drawn, its text drawn without smoothing: every text pixel is the text colour.
QImage shotOf(QWidget *window)
{
    QFont font = window->font();
    font.setStyleStrategy(QFont::NoAntialias);
    window->setFont(font);
    return window->grab().toImage();
}
} // namespace

TEST(PaletteTones, ContrastRatioIsTheAccessibilityGuidelinesRatio)
{
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0},                       // the order does not matter
        {QColor(102, 102, 102), Qt::white, 5.74},           // the light theme's grey caption
        {QColor(118, 118, 118), Qt::white, 4.54},           // the lightest grey that reads on white
        {QColor(53, 53, 53), QColor(53, 53, 53), 1.0},
        {QColor(255, 0, 0), Qt::white, 4.0},                // green weighs most, red less
    };
    for (const auto &c : cases)
        EXPECT_NEAR(PaletteTones::contrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString() << " on " << c.b.name().toStdString();
}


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
    const auto palette = [](QColor window, QColor text) {
        QPalette p;
        p.setColor(QPalette::Window, window);
        p.setColor(QPalette::WindowText, text);
        return p;
    };
    const struct {
        const char *name;
        QPalette palette;
    } themes[] = {
        {"dark", darkPalette()},
        {"darker window", darkerWindowPalette()},
        {"mid grey", palette(QColor(110, 110, 110), Qt::white)},     // 0.6 of the way is too close
        {"coloured", palette(QColor(20, 40, 90), QColor(255, 230, 120))},
    };
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.name);
        const QColor window = theme.palette.color(QPalette::Window), text = theme.palette.color(QPalette::WindowText);
        const QColor muted = PaletteTones::mutedText(theme.palette, 0.6);
        EXPECT_GE(PaletteTones::contrastRatio(muted, window), 4.5);
        EXPECT_LT(PaletteTones::contrastRatio(muted, window), PaletteTones::contrastRatio(text, window)); // still muted
    }
    // A theme whose own text does not reach the least contrast: its text colour, the most there is.
    const QPalette faint = palette(QColor(120, 120, 120), QColor(200, 200, 200));
    EXPECT_EQ(PaletteTones::mutedText(faint, 0.6), QColor(200, 200, 200));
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

// Each muted caption of the options window's pages and of the main window, and the outline of
// each unchecked position button, measured as painted against the ground it is painted on: the
// tab pane, which Fusion paints lighter than the window colour, or the window.
TEST_F(DarkThemeTest, MutedCaptionsAndPositionButtonsStandOutFromTheirGround)
{
    const struct {
        const char *name;
        std::optional<QPalette> palette; // none: the style's own light palette
    } themes[] = {{"light", std::nullopt}, {"dark", darkPalette()}, {"darker window", darkerWindowPalette()}};
    for (const auto &theme : themes) {
        SCOPED_TRACE(theme.name);
        const QPalette saved = QApplication::palette();
        if (theme.palette)
            QApplication::setPalette(*theme.palette);
        startApp();
        WindowOptions &options = app->optionsWindow();
        int measured = 0;
        for (int page = 0; page < 5; ++page) {
            options.TabPanelPages->setValue(page);
            drain();
            const QImage shot = shotOf(&options);
            for (const StaticText *caption : options.TabPanelPages->page(page)->findChildren<StaticText *>()) {
                if (!caption->isVisible() || caption->text().trimmed().isEmpty())
                    continue;
                ++measured;
                EXPECT_GE(paintedContrast(shot, &options, caption), 4.5)
                    << caption->objectName().toStdString() << " \"" << caption->text().toStdString() << '"';
            }
        }
        EXPECT_GE(measured, 35); // every page's captions were looked at
        options.TabPanelPages->setValue(2);
        drain();
        const QImage watermark = shotOf(&options);
        for (int index = 1; index <= 9; ++index) {
            const RadioButtonPosition *button = options.positionButton(index);
            if (!button->isChecked()) {
                EXPECT_GE(paintedContrast(watermark, &options, button), 3.0) << "position " << index;
            }
        }
        WindowMain &main = app->mainWindow();
        const QImage shot = shotOf(&main);
        for (const StaticText *label : {main.LabelPresets, main.StaticTextInfo, main.StaticTextItems})
            EXPECT_GE(paintedContrast(shot, &main, label), 4.5) << label->objectName().toStdString();
        app.reset();
        drain();
        QApplication::setPalette(saved);
    }
}
