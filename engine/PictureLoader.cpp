#include "engine/PictureLoader.h"

#include "engine/JpegCheck.h"
#include "engine/PixelLimits.h"

#include <QFile>
#include <QImageReader>
#include <cmath>

namespace Engine {

namespace {

bool turnsSideways(QImageIOHandler::Transformations t) { return t.testFlag(QImageIOHandler::TransformationRotate90); }

QSize transposedIf(QSize size, bool sideways) { return sideways ? size.transposed() : size; }

// The JPEG decoder scales by M/8 with M the smallest that still covers the target; the picture it
// allocates is that large.
QSize jpegDecodeSize(QSize stored, QSize storedTarget)
{
    const double f = std::min(double(stored.width()) / storedTarget.width(),
                              double(stored.height()) / storedTarget.height());
    const int m = std::clamp(int(std::ceil(8.0 / f)), 1, 8);
    return QSize(int(std::ceil(stored.width() * m / 8.0)), int(std::ceil(stored.height() * m / 8.0)));
}

// jpegIsComplete on the file. Its bytes are let go again before the decoder reads the file, so
// they are not held beside the decoder's memory. (No mapping: a file cut short meanwhile would
// end the program with a bus error.)
bool jpegFileIsComplete(QFile &file)
{
    const bool complete = jpegIsComplete(file.readAll());
    return file.seek(0) && complete;
}

} // namespace

std::optional<SourcePicture> probePicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    SourcePicture source;
    source.path = path;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    source.format = reader.format();
    source.storedSize = reader.size();
    if (source.format.isEmpty() || !source.storedSize.isValid() || source.storedSize.isEmpty())
        return std::nullopt;
    source.transformation = reader.transformation();
    source.upright = transposedIf(source.storedSize, turnsSideways(source.transformation));
    return source;
}

QImage decodePicture(const SourcePicture &source, QSize target)
{
    const bool sideways = turnsSideways(source.transformation);
    const bool reduce = target.isValid() && source.format == "jpeg" && target.width() < source.upright.width()
        && target.height() < source.upright.height();
    const QSize storedTarget = transposedIf(target, sideways);
    const QSize decoded = reduce ? jpegDecodeSize(source.storedSize, storedTarget) : source.storedSize;
    if (!withinPixelLimit(decoded) || (target.isValid() && !withinPixelLimit(target)))
        return {};
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (source.format == "jpeg" && !jpegFileIsComplete(file))
        return {};

    QImageReader reader(&file, source.format);
    reader.setAutoTransform(true);
    if (reduce)
        reader.setScaledSize(storedTarget);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    normalizeFormat(image);
    if (target.isValid() && image.size() != target)
        image = scaleExactly(image, target);
    return image;
}

QImage loadPicture(const QString &path)
{
    const std::optional<SourcePicture> source = probePicture(path);
    return source ? decodePicture(*source) : QImage();
}

void normalizeFormat(QImage &image)
{
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
}

QImage scaleExactly(const QImage &image, QSize size)
{
    size = atLeastOnePixel(size);
    if (!withinPixelLimit(size))
        return {};
    if (image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace Engine

void Engine::allowLargePictures() { QImageReader::setAllocationLimit(0); }
