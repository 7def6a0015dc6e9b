// Picture loading (the header readers of every gated format, the PNG chunk walk, the icon
// entries, probe, the walks that check a file is whole, the decoders of our own for TIFF, PNG and
// TGA, decoding) and the pipeline on any file: scaled, edited, watermarked (with a text, or with
// the file itself as the kept watermark picture) and encoded in memory, as a batch does before the
// write.
#include "FuzzSupport.h"
#include "engine/DecoderNeeds.h"
#include "engine/ExportFormat.h"
#include "engine/JpegCheck.h"
#include "engine/KeptWatermark.h"
#include "engine/Pipeline.h"
#include "engine/PictureLoader.h"

namespace {
// Larger pictures are legal but only cost memory and time under the sanitizers.
constexpr qint64 kMaxFuzzPixels = 4096 * 4096;
constexpr qint64 kMaxFuzzBytes = kMaxFuzzPixels * 8;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput("picture", data, size);
    for (const char *format : {"jpeg", "png", "gif", "tiff", "bmp", "xpm", "webp", "ico", "icns", "tga"})
        Engine::readDecoderNeeds(path, format);
    const std::optional<Engine::SourcePicture> source = Engine::probePicture(path);
    if (!source || qint64(source->upright.width()) * source->upright.height() > kMaxFuzzPixels
        || Engine::decodeBytes(*source) > kMaxFuzzBytes)
        return 0;
    Engine::jpegIsComplete(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    Engine::PictureRequest request;
    request.row.path = path;
    request.row.rotation = Engine::Rotation::Left;
    request.row.brightness = QStringLiteral("10");
    request.row.contrast = QStringLiteral("-5");
    request.kind = QStringLiteral("picture");
    request.size.size = {Engine::SizeChoice::Pixels, 96};
    request.size.sizeMode = Engine::SizeMode::MaxSize;
    request.crop.popupIndex = 3;
    request.crop.kind = Engine::CropKind::ByRatio;
    request.crop.ratio1 = 4;
    request.crop.ratio2 = 3;
    // The watermark picture is the file itself: its decode is bounded as the source's.
    request.watermark.kind = size % 2 ? Engine::WatermarkKind::Image : Engine::WatermarkKind::Text;
    request.watermark.imagePath = path;
    request.watermark.kept = std::make_shared<Engine::KeptWatermark>();
    const Engine::Rendered rendered = Engine::renderPicture(request);
    if (!rendered.picture.isNull())
        Engine::encodePicture(rendered.picture, request.output);
    return 0;
}
