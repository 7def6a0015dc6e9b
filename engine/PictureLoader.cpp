#include "engine/PictureLoader.h"

#include "engine/BmpReader.h"
#include "engine/Orientation.h"
#include "engine/PixelLimits.h"
#include "engine/PngChunks.h"
#include "engine/PngReader.h"
#include "engine/TgaReader.h"
#include "engine/TiffMessages.h"
#include "engine/TiffReader.h"
#include "engine/WholeFile.h"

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

// The chunks of the PNG datastream after its image data, which the reader allocates for as it ends
// the decode; walked here rather than with the header, as they lie behind all of the image data.
// What the reader keeps of them adds to what the decode holds.
std::optional<qint64> pngKeptAfterImageData(QFile &file, PngStream stream)
{
    const std::optional<PngHeader> whole = readPngHeader(file, stream, PngWalk::Whole);
    if (!file.seek(0) || !whole)
        return std::nullopt;
    return kPngHeldCopies * whole->keptAfterImageData;
}

// The picture as stored, by the decoder the header chose; a JPEG that only gets smaller at a
// reduced scale.
QImage readStored(QFile &file, const SourcePicture &source, const DecodePlan &plan)
{
    switch (source.needs.decoder) {
    case PictureDecoder::Tiff:
        return readTiff(file, source.path, source.storedSize);
    case PictureDecoder::Png:
        return source.needs.png ? readPng(file, *source.needs.png, source.storedSize) : QImage();
    case PictureDecoder::Tga:
        return readTga(file, source.storedSize);
    case PictureDecoder::Bmp:
        return readBmp(file, source.storedSize);
    case PictureDecoder::IconBmp:
        return readIconBmp(file, source.storedSize);
    case PictureDecoder::Reader:
        break;
    }
    QImageReader reader(&file, source.format);
    reader.setAutoTransform(false);   // turned upright below, as the pictures of the decoders here
    if (plan.reduce)
        reader.setScaledSize(plan.storedTarget);
    QImage picture = reader.read();
    // Qt's reader refuses a tiled TIFF whose tile holds more than its picture (TiffReader.h).
    if (picture.isNull() && source.format == "tiff" && tiffIsTiled(file))
        picture = readTiff(file, source.path, source.storedSize);
    return picture;
}

// The texts a reader takes from the file (a PNG's text chunks) are let go as soon as the picture
// is decoded: nothing here writes them, and a kept watermark picture would hold them for the
// session (300 MB for a 1 x 1 picture with 158 MB of text). Their keys are short.
void dropTexts(QImage &picture)
{
    for (const QString &key : picture.textKeys())
        picture.setText(key, QString());
}

// The source of a file whose format the reader recognised, with the needs read from its header.
// The reader is asked only for what the header reading did not give.
std::optional<SourcePicture> probedAs(const QString &path, const QByteArray &format,
                                      const std::optional<DecoderNeeds> &needs, QImageReader &reader)
{
    if (!needs || !reader.device()->seek(0))
        return std::nullopt;
    SourcePicture source;
    source.path = path;
    source.format = format;
    source.needs = *needs;
    source.storedSize = needs->size.isValid() ? needs->size : reader.size();
    if (!source.storedSize.isValid() || source.storedSize.isEmpty())
        return std::nullopt;
    source.transformation = needs->transformation ? *needs->transformation : reader.transformation();
    source.upright = transposedIf(source.storedSize, turnsSideways(source.transformation));
    return source;
}

} // namespace

// The header is read for the gate before the picture reader reads more of the file than it needs
// to know the format: the PNG reader allocates what a chunk claims as it reads the header.
std::optional<SourcePicture> probePicture(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? probePicture(file) : std::nullopt;
}

std::optional<SourcePicture> probePicture(QFile &file)
{
    const bool tga = isTgaFile(file);
    QImageReader reader(&file);
    const QByteArray format = tga ? QByteArrayLiteral("tga") : reader.format();
    return format.isEmpty() ? std::nullopt : probedAs(file.fileName(), format, readDecoderNeeds(file, format), reader);
}

qint64 decodeBytes(const SourcePicture &source, QSize target)
{
    const DecodePlan plan = decodePlan(source, target);
    return decoderBytes(source.needs, plan.decoded, plan.reduce ? plan.storedTarget : plan.decoded);
}

QImage decodePicture(const SourcePicture &source, QSize target)
{
    QFile file(source.path);
    return file.open(QIODevice::ReadOnly) ? decodePicture(source, target, file) : QImage();
}

QImage decodePicture(const SourcePicture &source, QSize target, QFile &file)
{
    const DecodePlan plan = decodePlan(source, target);
    qint64 holds = decodeBytes(source, target);
    if (!withinPixelLimit(plan.decoded) || (target.isValid() && !withinPixelLimit(target)) || holds > kMaxDecodeBytes)
        return {};
    if (source.needs.png) {
        const std::optional<qint64> kept = pngKeptAfterImageData(file, *source.needs.png);
        if (!kept || (holds += *kept) > kMaxDecodeBytes)
            return {};
    }
    if (!pictureIsWhole(file, source.format, source.storedSize))
        return {};

    std::optional<TiffMessages> messages;
    if (source.format == "tiff")
        messages.emplace(source.path);
    QImage image = readStored(file, source, plan);
    if (messages && messages->dataLost())
        return {};
    dropTexts(image);
    image = transformed(std::move(image), source.transformation);
    // A picture of another size than its header gave was not what the gate counted.
    if (image.isNull() || image.size() != (plan.reduce ? target : source.upright))
        return {};
    normalizeFormat(image);
    if (target.isValid() && image.size() != target)
        image = scaleExactly(image, target);
    return image;
}

QImage loadPicture(const QString &path, QSize (*sizeFor)(QSize upright))
{
    // Probed and decoded through one opening of the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<SourcePicture> source = probePicture(file);
    return source ? decodePicture(*source, sizeFor ? sizeFor(source->upright) : QSize(), file) : QImage();
}

QImage loadPicture(const QString &path) { return loadPicture(path, nullptr); }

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
