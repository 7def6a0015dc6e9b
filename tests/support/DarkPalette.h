#pragma once
// A dark desktop theme's palette, and a scope that makes it the application's palette.
#include <QApplication>
#include <QPalette>

inline QPalette darkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), text(235, 235, 235);
    for (const auto &[role, colour] : {std::pair{QPalette::Window, window}, {QPalette::WindowText, text},
                                       {QPalette::Base, QColor(35, 35, 35)}, {QPalette::AlternateBase, window},
                                       {QPalette::Text, text}, {QPalette::Button, window}, {QPalette::ButtonText, text},
                                       {QPalette::Highlight, QColor(42, 130, 218)}, {QPalette::HighlightedText, Qt::white},
                                       {QPalette::Link, QColor(110, 170, 255)}, {QPalette::ToolTipBase, window},
                                       {QPalette::ToolTipText, text}, {QPalette::PlaceholderText, QColor(150, 150, 150)}})
        dark.setColor(role, colour);
    return dark;
}

// The dark palette for the application while the scope lasts; windows made within it take it.
class DarkPaletteScope {
public:
    DarkPaletteScope() : saved_(QApplication::palette()) { QApplication::setPalette(darkPalette()); }
    ~DarkPaletteScope() { QApplication::setPalette(saved_); }
    DarkPaletteScope(const DarkPaletteScope &) = delete;
    DarkPaletteScope &operator=(const DarkPaletteScope &) = delete;

private:
    QPalette saved_;
};
