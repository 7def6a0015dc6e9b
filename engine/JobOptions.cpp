/*
 * Builds one PictureRequest by reading each group of options from the preferences dictionary, with
 * crop and naming also reading the options window's controls. read repairs the crop fields first,
 * so any crop value below 1 is reset and stored before readCrop reads the crop keys. The job's own
 * state (action, previous folder, newSize) is copied in unchanged. The two public single readers
 * reuse the same helpers that read calls.
 */
#include "engine/JobOptions.h"

#include "app/App.h"
#include "platform/Numbers.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/EditField.h"
#include "ui/controls/PopupMenu.h"
#include "ui/options/WindowOptions.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

namespace K = PreferenceKeys;
using namespace Engine;

namespace JobOptions {
namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

// Each reader passes the default the request's own field holds.
void readString(plistDict &root, const char *name, QString &value) { value = root.GetString(key(name), value); }
void readInteger(plistDict &root, const char *name, int &value) { value = root.GetInteger(key(name), value); }

SizeOptions readSize(plistDict &root)
{
    SizeOptions size;
    readString(root, K::SSize, size.size);
    readInteger(root, K::CPercentage, size.percentage);
    readInteger(root, K::CSizePixels, size.customPixels);
    // With no primary screen, size.screen keeps the default that SizeOptions gives it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size.screen = screen->size();
    readString(root, K::SSizeMode, size.sizeMode);
    return size;
}

CropOptions readCrop(plistDict &root, const WindowOptions &options)
{
    CropOptions crop;
    // The pop-up index and the check box state come from the window as they are now, while
    // scaleStored comes from the preference; the request carries both.
    crop.popupIndex = options.PopupMenuCrop->ListIndex();
    crop.scaleChecked = options.CheckBoxCropScale->isChecked();
    crop.scaleStored = root.GetBoolean(key(K::CropScale), crop.scaleStored);
    readString(root, K::SCrop, crop.kind);
    readInteger(root, K::CCropWidth, crop.width);
    readInteger(root, K::CCropHeight, crop.height);
    readInteger(root, K::CCropRatio1, crop.ratio1);
    readInteger(root, K::CCropRatio2, crop.ratio2);
    return crop;
}

WatermarkOptions readWatermark(plistDict &root)
{
    WatermarkOptions mark;
    readString(root, K::SWatermark, mark.kind);
    readString(root, K::WatermarkText, mark.text);
    readString(root, K::WatermarkFont, mark.font);
    readInteger(root, K::WatermarkSize, mark.size);
    mark.color = root.GetColor(key(K::WatermarkTextColor), mark.color);
    readInteger(root, K::WatermarkPosition, mark.position);
    // Unlike the other reads, the default here is the desktop folder rather than the field's own
    // initial value.
    mark.imagePath = root.GetString(key(K::WatermarkImage), SpecialFolders::Desktop());
    return mark;
}

ExportOptions readExport(plistDict &root)
{
    ExportOptions output;
    readString(root, K::SFormat, output.format);
    readString(root, K::SQuality, output.quality);
    readInteger(root, K::CTarget, output.target);
    return output;
}

NameOptions readNaming(plistDict &root, const WindowOptions &options)
{
    NameOptions naming;
    readString(root, K::SRename, naming.rename);
    // Prefix and suffix come from the fields' current text, not from the preferences.
    naming.prefix = options.EditFieldPrefix->text();
    naming.suffix = options.EditFieldSuffix->text();
    return naming;
}

DestinationOptions readDestination(plistDict &root, const JobState &job)
{
    DestinationOptions destination;
    destination.action = job.action;
    readString(root, K::SWhere, destination.where);
    // As with the watermark image, a missing Where key falls back to the desktop folder.
    destination.wherePath = root.GetString(key(K::Where), SpecialFolders::Desktop());
    destination.previousFolder = job.previousFolder;
    return destination;
}

} // namespace

Engine::ExportOptions readExport(App &app) { return readExport(app.root()); }
Engine::NameOptions readNaming(App &app) { return readNaming(app.root(), app.optionsWindow()); }

void repairCropFields(App &app)
{
    const WindowOptions &options = app.optionsWindow();
    const struct {
        EditField *field;
        const char *repaired;
    } fields[] = {
        {options.EditFieldCropWidth, "400"},
        {options.EditFieldCropHeight, "400"},
        {options.EditFieldCropRatio1, "1"},
        {options.EditFieldCropRatio2, "1"},
    };
    for (const auto &entry : fields) {
        // A text that Numbers::Val reads as below 1, such as "0" or "-5", is replaced; a valid
        // value such as "250" is left alone.
        if (Numbers::Val(entry.field->text()) < 1)
            entry.field->setText(QLatin1String(entry.repaired)); // its change handler stores the key
    }
}

PictureRequest read(App &app, const QStringList &cells, const QString &kind, const JobState &job)
{
    plistDict &root = app.root();
    const WindowOptions &options = app.optionsWindow();
    // Runs before readCrop, so the crop keys it reads already hold the repaired values stored by
    // the fields' change handlers.
    repairCropFields(app);
    PictureRequest request;
    // The row's cells become the request's row fields; every option group below is then read at
    // this moment, on the GUI thread.
    request.row = RowCells::fromCells(cells);
    request.kind = kind;
    request.newSize = job.newSize;
    request.size = readSize(root);
    request.crop = readCrop(root, options);
    request.watermark = readWatermark(root);
    request.output = readExport(root);
    request.naming = readNaming(root, options);
    request.destination = readDestination(root, job);
    return request;
}

} // namespace JobOptions
