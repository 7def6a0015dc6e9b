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

// How a source is decoded for a target: a JPEG that only gets smaller is read at a reduced scale
// (the reader then scales it to `storedTarget` itself), anything else whole.
struct DecodePlan {
    bool reduce = false;
    QSize storedTarget;   // the target in the file's orientation
    QSize decoded;        // the picture the decoder makes
};

DecodePlan decodePlan(const SourcePicture &source, QSize target)
{
    DecodePlan plan;
    plan.reduce = target.isValid() && source.format == "jpeg" && target.width() < source.upright.width()
        && target.height() < source.upright.height();
    plan.storedTarget = transposedIf(target, turnsSideways(source.transformation));
    plan.decoded = plan.reduce ? jpegDecodeSize(source.storedSize, plan.storedTarget) : source.storedSize;
    return plan;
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
    const std::optional<DecoderNeeds> needs = readDecoderNeeds(path, source.format);
    if (!needs)
        return std::nullopt;
    source.needs = *needs;
    return source;
}

qint64 decodeBytes(const SourcePicture &source, QSize target)
{
    const DecodePlan plan = decodePlan(source, target);
    const bool scales = plan.reduce && plan.decoded != plan.storedTarget;
    const qint64 scaled = scales ? qint64(plan.storedTarget.width()) * plan.storedTarget.height() * 4 : 0;
    return decoderBytes(source.needs, plan.decoded) + scaled;
}

QImage decodePicture(const SourcePicture &source, QSize target)
{
    const DecodePlan plan = decodePlan(source, target);
    if (!withinPixelLimit(plan.decoded) || (target.isValid() && !withinPixelLimit(target))
        || decodeBytes(source, target) > kMaxDecodeBytes)
        return {};
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (source.format == "jpeg" && !jpegFileIsComplete(file))
        return {};

    QImageReader reader(&file, source.format);
    reader.setAutoTransform(true);
    if (plan.reduce)
        reader.setScaledSize(plan.storedTarget);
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

QImage loadPicture(const QString &path, QSize (*sizeFor)(QSize upright))
{
    const std::optional<SourcePicture> source = probePicture(path);
    return source ? decodePicture(*source, sizeFor(source->upright)) : QImage();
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

void Engine::allowLargePictures() { QImageReader::setAllocationLimit(int(kMaxDecodeBytes >> 20)); }
