#pragma once
// Every persisted setting of the application: one table of key, type, default and meaning.
// Code reads defaults from here instead of repeating literals:
//     root.GetInteger(PreferenceKeys::CSizePixels, PreferenceKeys::defaultInteger(PreferenceKeys::CSizePixels));
// Defaults that depend on the machine (Desktop, Pictures and System folder paths) are resolved
// through platform/SpecialFolders.h when asked for.
#include <QColor>
#include <QString>

class plistDict;

#include <cstdint>
#include <span>

namespace PreferenceKeys {

enum class Type { Boolean, Integer, String, Colour, WindowRecord };

// Where a key's default comes from: the text in the table, or a folder of this machine,
// or (window records) the window's own title and bounds.
enum class DefaultFrom { Text, DesktopFolder, PicturesFolder, SystemFolder, OwnWindow };

struct Entry {
    const char *key;        // the key, or the prefix of a key family (PresetName<i>)
    Type type;
    DefaultFrom from;
    const char *text;       // the default as the store holds it: "true", "640", "JPG", "DC2814"
    const char *meaning;
};

std::span<const Entry> table();
const Entry *find(const QString &key);   // exact key; a preset key (PresetName3) finds its family

// The default of a key, in each type (asserts in debug builds when the key is not in the table).
QString defaultText(const QString &key);  // machine folders resolved
QString defaultString(const QString &key);
std::int32_t defaultInteger(const QString &key);
bool defaultBoolean(const QString &key);
QColor defaultColor(const QString &key);

// A key of the table read from `root`, with the table's default when it is missing.
QString readString(plistDict &root, const char *key);
std::int32_t readInteger(plistDict &root, const char *key);
bool readBoolean(plistDict &root, const char *key);
QColor readColor(plistDict &root, const char *key);

// A key of the preset families: prefix followed by the 0-based row without leading zeros.
QString presetKey(const char *prefix, int row);

// Application settings
inline constexpr char ClearAtStartup[] = "ClearAtStartup";
inline constexpr char ShowWhenDone[] = "ShowWhenDone";
inline constexpr char QuitWhenDone[] = "QuitWhenDone";
inline constexpr char KeepTogether[] = "KeepTogether";
inline constexpr char WindowOptionsVisible[] = "WindowOptionsVisible";
inline constexpr char AutoUpdates[] = "AutoUpdates";
inline constexpr char SendTo[] = "SendTo";
// Flags of one window opening or one run
inline constexpr char PrefsOptions[] = "PrefsOptions";
inline constexpr char ShowOptions[] = "ShowOptions";
inline constexpr char Reset[] = "Reset";
// Window records and the presets pop-up
inline constexpr char WindowMain[] = "WindowMain";
inline constexpr char WindowOptions[] = "WindowOptions";
inline constexpr char PopupMenuPresetsIndex[] = "PopupMenuPresetsIndex";
// Presets
inline constexpr char PresetsCount[] = "PresetsCount";
inline constexpr char PresetName[] = "PresetName";
inline constexpr char PresetSettings[] = "PresetSettings";
inline constexpr char PresetCustom[] = "PresetCustom";
inline constexpr char PresetWatermark[] = "PresetWatermark";
// Output options
inline constexpr char SFormat[] = "SFormat";
inline constexpr char SSize[] = "SSize";
inline constexpr char SSizeMode[] = "SSizeMode";
inline constexpr char SQuality[] = "SQuality";
inline constexpr char SPDF[] = "SPDF";
inline constexpr char SRename[] = "SRename";
inline constexpr char SWatermark[] = "SWatermark";
inline constexpr char SWhere[] = "SWhere";
inline constexpr char SCrop[] = "SCrop";
inline constexpr char CSizePixels[] = "CSizePixels";
inline constexpr char CPercentage[] = "CPercentage";
inline constexpr char CTarget[] = "CTarget";
inline constexpr char CPDFfrom[] = "CPDFfrom";
inline constexpr char CPDFto[] = "CPDFto";
inline constexpr char CPrefix[] = "CPrefix";
inline constexpr char CSuffix[] = "CSuffix";
inline constexpr char CCropWidth[] = "CCropWidth";
inline constexpr char CCropHeight[] = "CCropHeight";
inline constexpr char CCropRatio1[] = "CCropRatio1";
inline constexpr char CCropRatio2[] = "CCropRatio2";
inline constexpr char CropScale[] = "CropScale";
inline constexpr char Where[] = "Where";
// Watermark
inline constexpr char WatermarkText[] = "WatermarkText";
inline constexpr char WatermarkFont[] = "WatermarkFont";
inline constexpr char WatermarkSize[] = "WatermarkSize";
inline constexpr char WatermarkTextColor[] = "WatermarkTextColor";
inline constexpr char WatermarkPosition[] = "WatermarkPosition";
inline constexpr char WatermarkImage[] = "WatermarkImage";
// Other keys of the options window
inline constexpr char SMediaWhere[] = "SMediaWhere";
inline constexpr char IBrightness[] = "IBrightness";
inline constexpr char IContrast[] = "IContrast";

// Defaults that a second reading site passes instead of the table's (the table holds the
// default of the first reader, which is the one stored on a new preferences file).
inline constexpr char RenameSummaryPrefix[] = "pre";     // CPrefix at the rename summary
inline constexpr char RenameSummarySuffix[] = "suf";     // CSuffix at the rename summary
inline constexpr char EngineWatermarkText[] = "LumenCrafter 2026"; // WatermarkText at the conversion engine
// WatermarkImage at the conversion engine and the preset capture: the Desktop folder's path.
QString engineWatermarkImage();

} // namespace PreferenceKeys
