#include "engine/PictureLoader.h"

#include "engine/JpegCheck.h"
#include "engine/PixelLimits.h"
#include "engine/PngChunks.h"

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

// The chunks of the PNG datastream after its image data, which the reader allocates for as it ends
// the decode; walked here rather than with the header, as they lie behind all of the image data.
bool pngIsWhole(QFile &file, PngStream stream)
{
    const bool whole = readPngHeader(file, stream, PngWalk::Whole).has_value();
    return file.seek(0) && whole;
}

} // namespace

// The header is read for the gate before the picture reader reads more of the file than it needs
// to know the format: the PNG reader allocates what a chunk claims as it reads the header.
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
    if (source.format.isEmpty())
        return std::nullopt;
    const std::optional<DecoderNeeds> needs = readDecoderNeeds(path, source.format);
    if (!needs)
        return std::nullopt;
    source.needs = *needs;
    source.storedSize = needs->size.isValid() ? needs->size : reader.size();
    if (!source.storedSize.isValid() || source.storedSize.isEmpty())
        return std::nullopt;
    source.transformation = reader.transformation();
    source.upright = transposedIf(source.storedSize, turnsSideways(source.transformation));
    return source;
}

qint64 decodeBytes(const SourcePicture &source, QSize target)
{
    const DecodePlan plan = decodePlan(source, target);
    return decoderBytes(source.needs, plan.decoded, plan.reduce ? plan.storedTarget : plan.decoded);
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
    if (source.needs.png && !pngIsWhole(file, *source.needs.png))
        return {};

    QImageReader reader(&file, source.format);
    reader.setAutoTransform(true);
    if (plan.reduce)
        reader.setScaledSize(plan.storedTarget);
    QImage image = reader.read();
    // A picture of another size than its header gave was not what the gate counted.
    if (image.isNull() || image.size() != (plan.reduce ? target : source.upright))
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
