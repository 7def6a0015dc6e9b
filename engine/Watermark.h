#pragma once
// The watermark: a text (date, time, both, the file name, a free text) or a picture, drawn onto
// the finished picture at one of nine places.
#include "engine/PictureRequest.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace Engine {

// The text of a text watermark: Date, Time, DateAndTime (short formats of the system's locale,
// one instant), Filename (the source's file name), Text; empty for the other kinds.
QString watermarkText(const WatermarkOptions &options, const QString &sourcePath);

// Measures of a text with its font, as the placement uses them.
struct TextMeasure {
    double width = 0;       // advance width of the text
    int lineHeight = 0;     // height of one line
    int wrappedHeight = 0;  // height of the text wrapped at 1000 pixels
};

// Baseline position of a text on a picture of `picture` size at grid place `position` (1..9; any
// other value gives 0, 0).
QPoint textPosition(QSize picture, const TextMeasure &measure, int position);

// Top-left position of a watermark picture of `mark` size (no shift for places outside 1..9).
QPoint picturePosition(QSize picture, QSize mark, int position);

// Draws the watermark chosen by options.kind onto the picture (Image: the picture at
// options.imagePath at its own size, nothing when that is no readable picture file, taken from
// options.kept when given; otherwise the text, in the font family options.font or the default font
// when that family is not installed, at options.size pixels). The source path serves the
// "Filename" kind. Drawing another kind than a picture lets options.kept's picture go.
void drawWatermark(QImage &image, const WatermarkOptions &options, const QString &sourcePath);

// What drawing the watermark adds to the memory a picture's work holds: the decode of the
// watermark picture when it is not kept yet (none when its decode is refused: nothing is drawn).
qint64 watermarkBytes(const WatermarkOptions &options);

} // namespace Engine
