#include "ScenarioOptions.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// 1: longest side 1024 as JPEG "High"; 4 is the same for the pages of a PDF.
void longestSide1024(Engine::PictureRequest &request)
{
    request.size.size = QStringLiteral("1024");
    request.size.sizeMode = QStringLiteral("Max. Size");
}

// 2: full size as PNG.
void fullSizePng(Engine::PictureRequest &request)
{
    request.size.size = QStringLiteral("Same as Original");
    request.size.sizeMode = QStringLiteral("Auto");
    request.output.format = QStringLiteral("PNG");
}

// 3: scaled to cover 640 x 480, cropped to 4:3 and a text watermark at the bottom right.
void cropAndWatermark(Engine::PictureRequest &request)
{
    request.size.size = QStringLiteral("640");
    request.size.sizeMode = QStringLiteral("Max. Width");
    request.crop.popupIndex = 3; // "Crop by Ratio" chosen in the options window
    request.crop.scaleChecked = true;
    request.crop.scaleStored = true;
    request.crop.kind = QStringLiteral("Crop by Ratio");
    request.crop.width = 640;
    request.crop.height = 480;
    request.crop.ratio1 = 4;
    request.crop.ratio2 = 3;
    request.watermark.kind = QStringLiteral("Text");
    request.watermark.text = QStringLiteral("LumenCrafter 2 benchmark");
    request.watermark.size = 10;
    request.watermark.position = 9;
}

} // namespace

bool scenarioRequest(int scenario, const QString &folder, Engine::PictureRequest &request)
{
    using Setup = void (*)(Engine::PictureRequest &);
    static const Setup setups[] = {longestSide1024, fullSizePng, cropAndWatermark, longestSide1024};
    if (scenario < 1 || scenario > 4)
        return false;
    request = Engine::PictureRequest();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        request.size.screen = screen->size();
    request.output.quality = QStringLiteral("High");
    request.destination.where = QStringLiteral("Custom");
    request.destination.wherePath = folder;
    setups[scenario - 1](request);
    return true;
}
