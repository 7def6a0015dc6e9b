#include "ScenarioOptions.h"

#include <algorithm>
#include <iterator>

namespace {

// 1: longest side 1024 as JPEG "High"; 4 is the same for the pages of a PDF.
void longestSide1024(Engine::PictureRequest &request)
{
    request.size.size = {Engine::SizeChoice::Pixels, 1024};
    request.size.sizeMode = Engine::SizeMode::MaxSize;
}

// 2: full size as PNG.
void fullSizePng(Engine::PictureRequest &request)
{
    request.size.size = {Engine::SizeChoice::SameAsOriginal};
    request.size.sizeMode = Engine::SizeMode::Other; // "Auto"
    request.output.format = QStringLiteral("PNG");
}

// 3: scaled to cover 640 x 480, cropped to 4:3 and a text watermark at the bottom right.
void cropAndWatermark(Engine::PictureRequest &request)
{
    request.size.size = {Engine::SizeChoice::Pixels, 640};
    request.size.sizeMode = Engine::SizeMode::MaxWidth;
    request.crop.popupIndex = 3; // "Crop by Ratio" chosen in the options window
    request.crop.scaleChecked = true;
    request.crop.scaleStored = true;
    request.crop.kind = Engine::CropKind::ByRatio;
    request.crop.width = 640;
    request.crop.height = 480;
    request.crop.ratio1 = 4;
    request.crop.ratio2 = 3;
    request.watermark.kind = Engine::WatermarkKind::Text;
    request.watermark.text = QStringLiteral("LumenCrafter 2 benchmark");
    request.watermark.size = 10;
    request.watermark.position = 9;
}

} // namespace

bool scenarioRequest(int scenario, const QString &folder, Engine::PictureRequest &request)
{
    using Setup = void (*)(Engine::PictureRequest &);
    static const struct {
        int scenario;
        Setup setup;
    } setups[] = {{1, longestSide1024}, {2, fullSizePng}, {3, cropAndWatermark}, {4, longestSide1024},
                  {6, fullSizePng}}; // 6: PDF pages and photos alike
    const auto found = std::find_if(std::begin(setups), std::end(setups),
                                    [scenario](const auto &entry) { return entry.scenario == scenario; });
    if (found == std::end(setups))
        return false;
    request = Engine::PictureRequest();
    request.output.quality = QStringLiteral("High");
    request.destination.where = Engine::Where::Custom;
    request.destination.wherePath = folder;
    found->setup(request);
    return true;
}
