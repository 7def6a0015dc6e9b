/*
 * Turns a picture into the bytes of its output file, choosing the writer by the format word: PNG
 * and PSD go to their own writers and any other word writes JPEG. A JPEG has any alpha laid on
 * white first, then uses either the quality from the quality-word table or a bisection search for
 * the largest quality under a target size. The sink overload streams PNG and fixed-quality JPEG as
 * they are made, and hands every other case over as one finished buffer.
 */
#include "engine/ExportFormat.h"

#include "engine/JpegWriter.h"
#include "engine/PngWriter.h"
#include "engine/PsdWriter.h"
#include "engine/Words.h"
#include "platform/Numbers.h"

#include <QColorSpace>
#include <QPainter>

namespace Engine {

namespace {

// The picture laid on white, with the source's colour space and resolution.
QImage onWhite(const QImage &image)
{
    // An opaque picture needs no flattening and is returned as it is.
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A failed allocation gives an empty result, so jpegFile returns no bytes.
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // Painting onto the new picture does not carry the colour space or resolution, so they are
    // copied over by hand.
    flat.setColorSpace(image.colorSpace());
    flat.setDotsPerMeterX(image.dotsPerMeterX());
    flat.setDotsPerMeterY(image.dotsPerMeterY());
    return flat;
}

// The largest quality whose output fits, by bisection; quality 1's output when none fits.
QByteArray jpegForTarget(const QImage &image, qint64 targetBytes)
{
    QByteArray best;
    int low = 1;
    int high = 100;
    while (low <= high) {
        // Bisection over 1..100 takes at most seven encodes; a fitting quality of 50 moves the
        // lower bound to 51.
        const int quality = (low + high) / 2;
        QByteArray bytes = encodeJpeg(image, quality);
        // One failed encode ends the whole search with no bytes.
        if (bytes.isEmpty())
            return {};
        if (bytes.size() <= targetBytes) {
            best = std::move(bytes);
            low = quality + 1;
        } else {
            high = quality - 1;
        }
    }
    // When nothing fits, quality 1 is encoded once more, and that output may still exceed the
    // target.
    return best.isEmpty() ? encodeJpeg(image, 1) : best;
}

// The JPEG quality of the options' quality word; -1 (the writer's default) for other words.
int qualityOf(const ExportOptions &options)
{
    const std::optional<int> quality = codecQuality(options.quality);
    return quality ? jpegQuality(*quality) : -1;
}

QByteArray jpegFile(const QImage &image, const ExportOptions &options)
{
    const QImage flat = onWhite(image);
    if (flat.isNull())
        return {};
    // The target is in KiB, so 200 gives 204800 bytes.
    if (wantsTargetSize(options.quality))
        return jpegForTarget(flat, qint64(options.target) * 1024);
    return encodeJpeg(flat, qualityOf(options));
}

} // namespace

FileFormat fileFormat(const QString &format)
{
    if (sameWord(format, QStringLiteral("PNG")))
        return FileFormat::Png;
    if (sameWord(format, QStringLiteral("PSD")))
        return FileFormat::Psd;
    return FileFormat::Jpeg;
}

QString formatExtension(const QString &format)
{
    for (const char *known : {"JPG", "PNG", "PSD"}) {
        if (sameWord(format, QLatin1String(known)))
            return u'.' + QString::fromLatin1(known).toLower();
    }
    return {};
}

std::optional<int> codecQuality(const QString &quality)
{
    static const struct { const char *word; int value; } table[] = {
        {"Low", 256}, {"Medium", 512}, {"High", 1023}, {"Lossless", 1024},
    };
    for (const auto &row : table) {
        if (sameWord(quality, QLatin1String(row.word)))
            return row.value;
    }
    return std::nullopt;
}

int jpegQuality(int codecQuality)
{
    // Low 256 gives 25, Medium 512 gives 50 and Lossless 1024 gives 100; the clamp holds
    // out-of-range inputs such as 0 at 1.
    return std::clamp(Numbers::toInt32(codecQuality * 100.0 / 1024.0), 1, 100);
}

bool wantsTargetSize(const QString &quality)
{
    return sameWord(quality, QStringLiteral("Target Size"));
}

QByteArray encodePicture(const QImage &image, const ExportOptions &options, QThreadPool *bands)
{
    if (image.isNull())
        return {};
    switch (fileFormat(options.format)) {
    case FileFormat::Png:
        return encodePng(image, bands);
    case FileFormat::Psd:
        return encodePsd(image);
    case FileFormat::Jpeg:
        break;
    }
    return jpegFile(image, options);
}

bool encodePicture(const QImage &image, const ExportOptions &options, const ByteSink &sink, QThreadPool *bands)
{
    if (image.isNull())
        return false;
    const FileFormat format = fileFormat(options.format);
    if (format == FileFormat::Png)
        return encodePng(image, sink, bands);
    // A target size cannot stream, because each trial encode must be measured whole.
    if (format == FileFormat::Jpeg && !wantsTargetSize(options.quality)) {
        const QImage flat = onWhite(image);
        return !flat.isNull() && encodeJpeg(flat, qualityOf(options), sink);
    }
    const QByteArray bytes = encodePicture(image, options);
    // The finished file reaches the sink in a single call.
    return !bytes.isEmpty() && sink(bytes.constData(), bytes.size());
}

} // namespace Engine
