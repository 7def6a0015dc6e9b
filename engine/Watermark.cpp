/*
 * Draws a text or a picture watermark onto a finished image, or estimates the memory a picture
 * watermark's decode adds. drawWatermark branches on options.kind. For text, it builds the string
 * with watermarkText, measures it in the chosen font against the target image, places it with
 * textPosition and paints it. For a picture, it takes the mark from options.kept when given, else
 * loads it, and places it with picturePosition. options.kept is shared state: it is let go
 * whenever a text is drawn.
 */
#include "engine/Watermark.h"

#include "engine/FileKind.h"
#include "engine/KeptWatermark.h"
#include "engine/PictureLoader.h"
#include "engine/PixelLimits.h"
#include "engine/Words.h"
#include "platform/Numbers.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

using Numbers::toInt32;

namespace Engine {

namespace {

QFont watermarkFont(const WatermarkOptions &options)
{
    // A family that is not installed is drawn in the system's substitute for it (fontconfig:
    // Nimbus Sans for Helvetica, else the default sans), the font the pop-up shows for it.
    QFont font(options.font);
    if (options.size > 0)
        font.setPixelSize(options.size);
    return font;
}

TextMeasure measure(const QFont &font, const QImage &image, const QString &text)
{
    // Both metrics use the image as their paint device, so the measures follow the same resolution
    // the painter later draws with.
    const QFontMetricsF metricsF(font, &image);
    const QFontMetrics metrics(font, &image);
    TextMeasure m;
    m.width = metricsF.horizontalAdvance(text);
    m.lineHeight = metrics.height();
    // The rectangle is 1000 pixels wide and 2^24 high, so the text wraps at 1000 pixels but is
    // never cut off at the bottom.
    m.wrappedHeight = metrics.boundingRect(QRect(0, 0, 1000, 1 << 24), Qt::TextWordWrap, text).height();
    return m;
}

void drawTextWatermark(QImage &image, const WatermarkOptions &options, const QString &sourcePath)
{
    const QString text = watermarkText(options, sourcePath);
    if (text.isEmpty())
        return;
    const QFont font = watermarkFont(options);
    const QPoint at = textPosition(image.size(), measure(font, image, text), options.position);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(options.color);
    painter.drawText(at, text);
}

bool isWatermarkPicture(const QString &path) { return QFileInfo(path).isFile() && isPictureFile(path); }

void drawPictureWatermark(QImage &image, const WatermarkOptions &options)
{
    if (!isWatermarkPicture(options.imagePath))
        return;
    // A shared KeptWatermark gives the same decoded mark to each picture of a batch. Without it,
    // the file is decoded anew for each call.
    const QImage mark = options.kept ? options.kept->picture(options.imagePath) : loadPicture(options.imagePath);
    if (mark.isNull())
        return;
    QPainter painter(&image);
    painter.drawImage(picturePosition(image.size(), mark.size(), options.position), mark);
}

} // namespace

QString watermarkText(const WatermarkOptions &options, const QString &sourcePath)
{
    const QLocale locale = QLocale::system();
    // Date and time both come from options.now, so DateAndTime joins one instant rather than two
    // readings of the clock.
    const QString date = locale.toString(options.now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(options.now.time(), QLocale::ShortFormat);
    switch (options.kind) {
    case WatermarkKind::Date:
        return date;
    case WatermarkKind::Time:
        return time;
    case WatermarkKind::DateAndTime:
        return date + QStringLiteral(", ") + time;
    case WatermarkKind::Filename:
        return QFileInfo(sourcePath).fileName();
    case WatermarkKind::Text:
        return options.text;
    case WatermarkKind::Image:
    case WatermarkKind::Other:
        break;
    }
    return {};
}

QPoint textPosition(QSize picture, const TextMeasure &m, int position)
{
    // Places run row by row: 1 to 3 is the top row, 4 to 6 the middle and 7 to 9 the bottom.
    if (position < 1 || position > 9)
        return {0, 0};
    const int w = picture.width();
    const int h = picture.height();
    const int column = (position - 1) % 3;
    const int row = (position - 1) / 3;
    const int xs[] = {5, toInt32(w / 2.0 - m.width / 2.0), toInt32((w - m.width) - 5.0)};
    // The y values are baselines, so the top row sits one line height down. For example, on an
    // 800x600 picture with width 100 and wrappedHeight 20, place 5 gives (350, 310) and place 9
    // gives (695, 595).
    const int ys[] = {m.lineHeight, toInt32(h / 2.0 + m.wrappedHeight / 2.0), h - 5};
    return {xs[column], ys[row]};
}

QPoint picturePosition(QSize picture, QSize mark, int position)
{
    if (position < 1 || position > 9)
        return {0, 0};
    const int dw = picture.width() - mark.width();
    const int dh = picture.height() - mark.height();
    const int column = (position - 1) % 3;
    const int row = (position - 1) / 3;
    // For example, an 800x600 picture with a 200x100 mark at place 6 gives (600, 250). When the
    // mark is larger than the picture, dw or dh is negative and the mark overhangs the left or top
    // edge.
    const int xs[] = {0, toInt32(dw / 2.0), dw};
    const int ys[] = {0, toInt32(dh / 2.0), dh};
    return {xs[column], ys[row]};
}

void drawWatermark(QImage &image, const WatermarkOptions &options, const QString &sourcePath)
{
    if (options.kind == WatermarkKind::Image) {
        drawPictureWatermark(image, options);
        return;
    }
    // A text watermark needs no picture, so any decoded mark held for the batch is let go here.
    if (options.kept)
        options.kept->release();
    drawTextWatermark(image, options, sourcePath);
}

qint64 watermarkBytes(const WatermarkOptions &options)
{
    // No extra memory is counted for text kinds, for a mark already held by kept, or when the path
    // is not a picture file.
    if (options.kind != WatermarkKind::Image || (options.kept && options.kept->holds(options.imagePath))
        || !isWatermarkPicture(options.imagePath))
        return 0;
    const std::optional<SourcePicture> mark = probePicture(options.imagePath);
    const qint64 bytes = mark ? decodeBytes(*mark) : 0;
    // An estimate above kMaxDecodeBytes counts as 0 rather than being clamped.
    return bytes <= kMaxDecodeBytes ? bytes : 0;
}

} // namespace Engine
