/*
 * Gathers everything one picture's work needs into a plain Engine::PictureRequest, read at the
 * moment it is called. Each reader in the anonymous namespace fills one option group from the
 * preferences dictionary. The crop and naming readers also take the options window's fields, which
 * read() fetches once through the host and hands to both. read() repairs the crop fields before
 * anything is read, so the crop keys it sees are already repaired. The public readExport and
 * readNaming reuse the same readers for a single-picture save, without the crop repair.
 */
#include "jobs/JobOptions.h"

#include "jobs/Budget.h"
#include "jobs/JobHost.h"
#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"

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

// An option word read into its value, once, here (an absent key gives the key's default word).
template <typename Value>
Value readWord(plistDict &root, const char *name, Value (*valueOf)(const QString &))
{
    return valueOf(K::readString(root, name));
}

SizeOptions readSize(plistDict &root)
{
    SizeOptions size;
    // With no primary screen this stays an invalid QSize, and sizeRowOf receives that.
    QSize screenSize;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        screenSize = screen->size();
    size.size = sizeRowOf(K::readString(root, K::SSize), screenSize);
    readInteger(root, K::CPercentage, size.percentage);
    readInteger(root, K::CSizePixels, size.customPixels);
    size.sizeMode = readWord(root, K::SSizeMode, sizeModeOf);
    return size;
}

CropOptions readCrop(plistDict &root, const OptionsFields &fields)
{
    CropOptions crop;
    // The pop-up index and check box come from the window as it stands, while scaleStored is the
    // preference key's value; both travel in the request.
    crop.popupIndex = fields.cropPopupIndex;
    crop.scaleChecked = fields.cropScaleChecked;
    crop.scaleStored = K::readBoolean(root, K::CropScale);
    crop.kind = readWord(root, K::SCrop, cropKindOf);
    readInteger(root, K::CCropWidth, crop.width);
    readInteger(root, K::CCropHeight, crop.height);
    readInteger(root, K::CCropRatio1, crop.ratio1);
    readInteger(root, K::CCropRatio2, crop.ratio2);
    return crop;
}

WatermarkOptions readWatermark(plistDict &root)
{
    WatermarkOptions mark;
    mark.kind = readWord(root, K::SWatermark, watermarkKindOf);
    readString(root, K::WatermarkText, mark.text);
    readString(root, K::WatermarkFont, mark.font);
    readInteger(root, K::WatermarkSize, mark.size);
    mark.color = K::readColor(root, K::WatermarkTextColor);
    readInteger(root, K::WatermarkPosition, mark.position);
    // Unlike the other fields, the watermark picture's path defaults to the desktop folder, not to
    // the field's initial value.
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

NameOptions readNaming(plistDict &root, const OptionsFields &fields)
{
    NameOptions naming;
    naming.rename = readWord(root, K::SRename, renameOf);
    naming.prefix = fields.prefix;
    naming.suffix = fields.suffix;
    return naming;
}

DestinationOptions readDestination(plistDict &root, const JobState &job)
{
    DestinationOptions destination;
    // The job's own action word is converted here, so the request carries the action of the job
    // that built it.
    destination.action = actionOf(job.action);
    destination.where = readWord(root, K::SWhere, whereOf);
    destination.wherePath = K::readString(root, K::Where);
    destination.previousFolder = job.previousFolder;
    return destination;
}

} // namespace

Engine::ExportOptions readExport(JobHost &host) { return readExport(host.root()); }
Engine::NameOptions readNaming(JobHost &host) { return readNaming(host.root(), host.readOptionsFields()); }

PictureRequest read(JobHost &host, const QStringList &cells, const QString &kind, const JobState &job)
{
    plistDict &root = host.root();
    // This must come before readOptionsFields and readCrop. The repair stores corrected crop keys
    // (an empty or zero size becomes 400), so the values read below already hold them.
    host.repairCropFields();
    const OptionsFields fields = host.readOptionsFields();
    PictureRequest request;
    request.row = RowCells::fromCells(cells);
    request.kind = kind;
    request.newSize = job.newSize;
    request.size = readSize(root);
    request.crop = readCrop(root, fields);
    request.watermark = readWatermark(root);
    // This is set after readWatermark, which leaves kept untouched. Whether the budget already
    // keeps the watermark picture decides whether its decode counts in a working-set estimate.
    request.watermark.kept = host.budget().keptWatermark();
    request.output = readExport(root);
    request.naming = readNaming(root, fields);
    request.destination = readDestination(root, job);
    return request;
}

} // namespace JobOptions
