#pragma once
// Colours taken from a palette's roles, so that every window reads on light and dark themes
// alike: muted captions, tinted list rows, and toolbar icons that stand out from the window.
#include <QColor>
#include <QIcon>
#include <QPalette>

class QWidget;

namespace PaletteTones {

// The colour `share` (0 to 1) of the way from `from` to `to`.
QColor mixed(const QColor &from, const QColor &to, double share);

// The contrast ratio of two colours as the Web Content Accessibility Guidelines define it:
// (lighter luminance + 0.05) / (darker luminance + 0.05), from 1 (alike) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast of text with its ground, and of a control's outline with its ground.
inline constexpr double kLeastTextContrast = 4.5;
inline constexpr double kLeastOutlineContrast = 3.0;

// The colour `share` of the way from `ground` to `ink`, or further towards `ink` as far as it
// takes to stand `least` apart from `ground` (`ink` itself when even that does not).
QColor apartFrom(const QColor &ground, const QColor &ink, double share, double least);

// A caption's text: `share` of the way from its ground to the window text colour (0.6 gives
// the mid grey of a secondary caption on a light theme), and never less than the least text
// contrast against that ground. The ground is the window colour unless another is given (the
// pane of a tab page, say).
QColor mutedText(const QPalette &palette, double share, const QColor &ground = {});
// Sets the widget's WindowText to mutedText of its current palette.
void setMutedText(QWidget *widget, double share, const QColor &ground = {});

// The list's alternate rows: the base colour with a tenth of the highlight colour.
QColor tintedBase(const QPalette &palette);

// The icon as it stands when its grey parts differ enough in lightness from the window colour
// (or it is drawn in colours, which stand out by themselves);
// otherwise with its grey parts turned over in lightness (colours and opacity kept), so a black
// icon shows on a dark window and a white one on a light window.
QIcon visibleOn(const QIcon &icon, const QPalette &palette);

} // namespace PaletteTones
