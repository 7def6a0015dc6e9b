// One picture read as the program reads it, for bench/bombs: the file's header (probePicture),
// the estimate of what its decode holds (decodeBytes), then the decode at the picture's own size
// (decodePicture), each step timed. The caller runs one process per file and takes the decode's
// peak from the process's ru_maxrss (wait4) minus the baseline printed here, which is taken once
// the format's reader is loaded and before the file's header is read.
//
//   lc_bench_decode [--target WIDTHxHEIGHT] FILE
//
// With a target, the picture is decoded for that size as the pipeline asks (a JPEG that only gets
// smaller is decoded at a reduced scale). Prints one line of key=value pairs: format, the picture's size, estimate (bytes; -1 when the
// header gave no picture), baseline_kb, probe_kb (the peak after the header was read), probe_ms,
// decode_ms and decoded (the decoded size, or "none").
//
//   lc_bench_decode --reader FILE
//
// Reads the file with Qt's picture reader alone, under the allocation limit the program sets and
// without the program's gate: what that limit bounds, and what it does not. Prints the same line
// (estimate -1).
//
//   lc_bench_decode --make FILE FORMAT PIXELS WIDTH HEIGHT [QUALITY]
//
// Writes a smooth picture of that size with Qt's writer of FORMAT ("png", "tiff", ...) from
// pixels of PIXELS: mono, indexed8, grey8, grey16, rgb32, argb32, rgbx64, rgba64, rgbx16f
// (16-bit floating point) or rgba32f (32-bit floating point); QUALITY 100 makes a lossless WebP.
#include "engine/PictureLoader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <sys/resource.h>

#include <cstdio>
#include <map>

namespace {

long peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A smooth picture: gradients across and down, half transparent at the bottom right.
QImage smooth(QImage::Format format, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba(x * 255 / size.width(), y * 255 / size.height(), 128, x + y < size.width() ? 255 : 128);
    }
    return image.convertToFormat(format, Qt::ThresholdDither);
}

int make(const QStringList &args)
{
    static const std::map<QString, QImage::Format> formats = {
        {"mono", QImage::Format_Mono},     {"indexed8", QImage::Format_Indexed8}, {"grey8", QImage::Format_Grayscale8},
        {"grey16", QImage::Format_Grayscale16}, {"rgb32", QImage::Format_RGB32}, {"argb32", QImage::Format_ARGB32},
        {"rgbx64", QImage::Format_RGBX64}, {"rgba64", QImage::Format_RGBA64},
        {"rgbx16f", QImage::Format_RGBX16FPx4}, {"rgba32f", QImage::Format_RGBA32FPx4},
    };
    const auto pixels = args.size() == 5 || args.size() == 6 ? formats.find(args[2]) : formats.end();
    if (pixels == formats.end()) {
        std::fprintf(stderr, "usage: lc_bench_decode --make FILE FORMAT PIXELS WIDTH HEIGHT [QUALITY]\n");
        return 2;
    }
    QImageWriter writer(args[0], args[1].toLatin1());
    if (args.size() == 6)
        writer.setQuality(args[5].toInt());
    if (!writer.write(smooth(pixels->second, QSize(args[3].toInt(), args[4].toInt())))) {
        std::fprintf(stderr, "lc_bench_decode: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}

QByteArray sizeText(QSize size) { return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()); }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QStringLiteral("--make"))
        return make(args.mid(1));
    const bool readerAlone = args.size() == 2 && args.first() == QStringLiteral("--reader");
    const bool targeted = args.size() == 3 && args.first() == QStringLiteral("--target");
    if (args.size() != 1 && !readerAlone && !targeted) {
        std::fprintf(stderr, "usage: lc_bench_decode [--reader | --target WIDTHxHEIGHT] FILE\n");
        return 2;
    }
    const QStringList sides = targeted ? args.at(1).split(QLatin1Char('x')) : QStringList();
    const QSize target = sides.size() == 2 ? QSize(sides.at(0).toInt(), sides.at(1).toInt()) : QSize();
    Engine::allowLargePictures();
    const QString path = args.last();
    // Loads the reader of the file's format: its code is part of the baseline, not of the decode.
    const QByteArray format = QImageReader::imageFormat(path);
    const long baseline = peakKb();

    QElapsedTimer clock;
    clock.start();
    QImageReader reader(path);
    const std::optional<Engine::SourcePicture> source = readerAlone ? std::nullopt : Engine::probePicture(path);
    const QSize size = readerAlone ? reader.size() : source ? source->storedSize : QSize();
    const qint64 probeMs = clock.elapsed();
    const long probed = peakKb();
    const qint64 estimate = source ? Engine::decodeBytes(*source, target) : -1;

    clock.restart();
    const QImage picture = readerAlone ? reader.read() : source ? Engine::decodePicture(*source, target) : QImage();
    const qint64 decodeMs = clock.elapsed();

    std::printf("format=%s size=%s estimate=%lld baseline_kb=%ld probe_kb=%ld probe_ms=%lld decode_ms=%lld decoded=%s\n",
                format.isEmpty() ? "none" : format.constData(), size.isValid() ? sizeText(size).constData() : "none",
                estimate, baseline, probed, probeMs, decodeMs, picture.isNull() ? "none" : sizeText(picture.size()).constData());
    return 0;
}
