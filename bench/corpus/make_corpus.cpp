// Makes the generated part of the benchmark corpus:
//   lc_bench_corpus noise <folder> <count> <width> <height>   photo-like JPEGs noise-1.jpg ...
//   lc_bench_corpus pdf <file> <pages> <photo>                a PDF document with text and pictures
//   lc_bench_corpus book <file> <pages> <photo>               a PDF book: running text, a figure a page
//   lc_bench_corpus long <file> <pages>                       a long document: one shared page, a balanced tree
//   lc_bench_corpus watermark <file.png> <text> <pixels> <#rrggbb>  the text alone on transparency
#include "LongDocument.h"
#include "NoisePhoto.h"
#include "SampleDocument.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "lc_bench_corpus: %s\n", qPrintable(message));
    return 1;
}

int makeNoise(const QStringList &args)
{
    if (args.size() != 4)
        return fail("noise <folder> <count> <width> <height>");
    const QDir folder(args[0]);
    const int count = args[1].toInt(), width = args[2].toInt(), height = args[3].toInt();
    QList<int> indexes;
    for (int i = 1; i <= count; ++i)
        indexes << i;
    const QList<bool> written = QtConcurrent::blockingMapped(indexes, [&](int i) {
        QImageWriter writer(folder.filePath(QStringLiteral("noise-%1.jpg").arg(i)), "jpeg");
        writer.setQuality(92);
        return writer.write(makeNoisePhoto(width, height, quint32(i)));
    });
    return written.contains(false) ? fail("could not write a noise picture") : 0;
}

// A document of one of the sample kinds, written by `write`.
int makePdf(const QStringList &args, const char *usage, bool (*write)(const QString &, int, const QImage &))
{
    if (args.size() != 3)
        return fail(usage);
    const QImage photo(args[2]);
    if (photo.isNull())
        return fail("cannot read " + args[2]);
    return write(args[0], args[1].toInt(), photo) ? 0 : fail("cannot write " + args[0]);
}

int makeWatermark(const QStringList &args)
{
    if (args.size() != 4)
        return fail("watermark <file.png> <text> <pixels> <#rrggbb>");
    QFont font("DejaVu Sans");
    font.setPixelSize(args[2].toInt());
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(args[1]) + 2, metrics.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(args[3]));
    painter.drawText(1, metrics.ascent(), args[1]);
    painter.end();
    return image.save(args[0]) ? 0 : fail("cannot write " + args[0]);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (command == "noise")
        return makeNoise(args);
    if (command == "pdf")
        return makePdf(args, "pdf <file> <pages> <photo>", writeSampleDocument);
    if (command == "book")
        return makePdf(args, "book <file> <pages> <photo>", writeSampleBook);
    if (command == "long") {
        if (args.size() != 2)
            return fail("long <file> <pages>");
        return writeLongDocument(args[0], args[1].toInt()) ? 0 : fail("cannot write " + args[0]);
    }
    if (command == "watermark")
        return makeWatermark(args);
    return fail("usage: noise|pdf|book|long|watermark ...");
}
