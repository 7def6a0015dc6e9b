/*
 * Draws benchmark PDF documents through QPdfWriter at 300 dpi, each page drawn by one of two
 * layouts through the shared writePages loop. A sample page is A4, with a heading, the photo in a
 * 3:2 frame, an ellipse over its middle and three paragraphs. A book page is a custom page size
 * with a chapter heading every 16 pages, a figure cut from the photo, a caption, clipped running
 * text and a page number. The photo is scaled once for the whole document, and every page draws
 * from that one copy.
 */
#include "SampleDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace {

// Ninety words chosen by a fixed formula over page, paragraph and position, so the text is the
// same on every run but differs from page to page; page 1, paragraph 0 starts with words[7],
// "river".
QString paragraph(int page, int index)
{
    static const QStringList words{"light", "batch", "photo", "colour", "shadow", "frame", "lens",
                                   "river", "morning", "grain", "contrast", "folder", "exposure",
                                   "horizon", "detail", "print", "archive", "crop", "scale", "quality"};
    QStringList text;
    for (int i = 0; i < 90; ++i)
        text << words[(page * 7 + index * 13 + i * i) % words.size()];
    return text.join(' ') + '.';
}

void drawPage(QPainter &painter, int page, const QImage &photo)
{
    // The painter's viewport, in the writer's device units at the resolution writePages sets;
    // margins and sizes below are fractions of it.
    const QRect area = painter.viewport();
    const int margin = area.width() / 12;
    const QRect content = area.adjusted(margin, margin, -margin, -margin);

    QFont heading("DejaVu Sans", 20, QFont::Bold);
    painter.setFont(heading);
    painter.drawText(content.left(), content.top() + content.height() / 20,
                     QStringLiteral("Field notes, page %1").arg(page));

    // Two thirds as tall as it is wide, a 3:2 frame.
    const QRect picture(content.left(), content.top() + content.height() / 12, content.width(),
                        content.width() * 2 / 3);
    painter.drawImage(picture, photo);

    painter.setPen(QPen(QColor(40, 90, 160), content.width() / 200.0));
    painter.setBrush(QColor(230, 200, 80, 120));
    // Cutting a third off each side leaves the middle third of the picture.
    painter.drawEllipse(picture.adjusted(picture.width() / 3, picture.height() / 3,
                                         -picture.width() / 3, -picture.height() / 3));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);

    painter.setFont(QFont("DejaVu Serif", 10));
    const QRect text(content.left(), picture.bottom() + content.height() / 30, content.width(),
                     content.bottom() - picture.bottom());
    QString body;
    for (int i = 0; i < 3; ++i)
        body += paragraph(page, i) + "\n\n";
    painter.drawText(text, Qt::TextWordWrap, body);
}

// A part of the photo of its own for each page, so that no two figures are the same picture.
QImage figureOf(const QImage &photo, int page, QSize size)
{
    // Page 3 of a 2400-pixel-wide photo with a 900-pixel figure starts at x = 291 % 1500 = 291.
    // The max with 1 keeps the modulo from dividing by zero when the photo is no larger than the
    // figure.
    const int x = (page * 97) % std::max(photo.width() - size.width(), 1);
    const int y = (page * 61) % std::max(photo.height() - size.height(), 1);
    return photo.copy(QRect(QPoint(x, y), size));
}

void drawBookPage(QPainter &painter, int page, const QImage &photo)
{
    const QRect area = painter.viewport();
    const int margin = area.width() / 9;
    const QRect content = area.adjusted(margin, margin, -margin, -margin);
    int top = content.top();
    // Pages 1, 17, 33 and so on open chapters 1, 2, 3.
    if (page % 16 == 1) {
        painter.setFont(QFont("DejaVu Sans", 18, QFont::Bold));
        painter.drawText(content.left(), top + content.height() / 16, QStringLiteral("Chapter %1").arg(page / 16 + 1));
        top += content.height() / 10;
    }
    // The figure: a third of the page at the top or the bottom, its caption below it.
    const bool figureFirst = page % 2 == 0;
    const int figureHeight = content.height() / 3;
    // The cut is 900 pixels wide and keeps the frame's proportions, so the figure is not stretched
    // when drawn.
    const QSize figureSize(900, 900 * figureHeight / content.width());
    // At the bottom, a twentieth of the content height is left below the figure for its caption.
    const int figureTop = figureFirst ? top : content.bottom() - figureHeight - content.height() / 20;
    const QRect figure(content.left(), figureTop, content.width(), figureHeight);
    painter.drawImage(figure, figureOf(photo, page, figureSize));
    painter.setPen(QPen(QColor(40, 90, 160), content.width() / 300.0));
    painter.drawRect(figure.adjusted(figure.width() / 5, figure.height() / 5, -figure.width() / 2, -figure.height() / 3));
    painter.setPen(Qt::black);
    painter.setFont(QFont("DejaVu Sans", 8, QFont::StyleItalic));
    painter.drawText(figure.left(), figure.bottom() + content.height() / 40, QStringLiteral("Figure %1. A frame of the morning light.").arg(page));

    painter.setFont(QFont("DejaVu Serif", 10));
    // With the figure first, the text runs from below the figure to the foot of the content;
    // otherwise from the top to just above the figure.
    const QRect text = figureFirst ? QRect(content.left(), figure.bottom() + content.height() / 18, content.width(),
                                           content.bottom() - figure.bottom() - content.height() / 18)
                                   : QRect(content.left(), top, content.width(), figureTop - top - content.height() / 40);
    QString body;
    for (int i = 0; i < 4; ++i)
        body += paragraph(page, i) + "\n\n";
    // Saved and restored so the clip does not also cut off the page number drawn below the
    // content.
    painter.save();
    painter.setClipRect(text); // the running text ends at the figure or the foot of the page
    painter.drawText(text, Qt::TextWordWrap, body);
    painter.restore();
    painter.setFont(QFont("DejaVu Serif", 8));
    // The page number sits in the bottom margin, just under the content, half a margin tall.
    painter.drawText(QRect(content.left(), content.bottom(), content.width(), margin / 2), Qt::AlignCenter, QString::number(page));
}

// Writes pageCount pages of `size`, each drawn by `draw`.
template <typename Draw>
bool writePages(const QString &path, int pageCount, const QPageSize &size, Draw draw)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Benchmark document"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 1; page <= pageCount; ++page) {
        // begin() already opened the first page, so a new page is asked for only from the second
        // on.
        if (page > 1 && !writer.newPage())
            return false;
        draw(painter, page);
    }
    return painter.end();
}

} // namespace

bool writeSampleDocument(const QString &path, int pageCount, const QImage &photo)
{
    // Scaled once here, not on every page, to a width that still fills an A4 frame at 300 dpi.
    const QImage scaled = photo.scaledToWidth(1600, Qt::SmoothTransformation);
    return writePages(path, pageCount, QPageSize(QPageSize::A4),
                      [&scaled](QPainter &painter, int page) { drawPage(painter, page, scaled); });
}

bool writeSampleBook(const QString &path, int pageCount, const QImage &photo)
{
    // Wider than the 900-pixel figures, so figureOf has room to move its cut from page to page.
    const QImage scaled = photo.scaledToWidth(2400, Qt::SmoothTransformation);
    // 489.6 by 734.4 points is 6.8 by 10.2 inches; ExactMatch keeps that size instead of snapping
    // it to the nearest standard page size.
    const QPageSize book(QSizeF(489.6, 734.4), QPageSize::Point, QStringLiteral("Book"), QPageSize::ExactMatch);
    return writePages(path, pageCount, book, [&scaled](QPainter &painter, int page) { drawBookPage(painter, page, scaled); });
}
