#include "SampleDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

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
    const QRect area = painter.viewport();
    const int margin = area.width() / 12;
    const QRect content = area.adjusted(margin, margin, -margin, -margin);

    QFont heading("DejaVu Sans", 20, QFont::Bold);
    painter.setFont(heading);
    painter.drawText(content.left(), content.top() + content.height() / 20,
                     QStringLiteral("Field notes, page %1").arg(page));

    const QRect picture(content.left(), content.top() + content.height() / 12, content.width(),
                        content.width() * 2 / 3);
    painter.drawImage(picture, photo);

    painter.setPen(QPen(QColor(40, 90, 160), content.width() / 200.0));
    painter.setBrush(QColor(230, 200, 80, 120));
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

} // namespace

bool writeSampleDocument(const QString &path, int pageCount, const QImage &photo)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Benchmark document"));
    const QImage scaled = photo.scaledToWidth(1600, Qt::SmoothTransformation);

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int page = 1; page <= pageCount; ++page) {
        if (page > 1 && !writer.newPage())
            return false;
        drawPage(painter, page, scaled);
    }
    return painter.end();
}
