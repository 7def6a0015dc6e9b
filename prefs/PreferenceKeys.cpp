/*
 * Holds the table of preference keys with each key's type, where its default comes from, its
 * default text and a description, and turns those defaults into typed values. A key with a row
 * number appended is matched to its preset family's entry, the default functions convert the
 * entry's text (or ask SpecialFolders for folder entries), and the read functions pass that
 * default along with the key to the plistDict getters.
 */
#include "prefs/PreferenceKeys.h"

#include "platform/SpecialFolders.h"
#include "prefs/plistDict.h"

#include <QtGlobal>

#include <array>

namespace PreferenceKeys {

namespace {

using enum Type;
using enum DefaultFrom;

// Each Entry gives key, type, default source, default text and description. The text is parsed by
// the type's default function: booleans by exact "true", integers by toInt, colours as six hex
// digits; entries whose default comes from a folder or a window leave it empty.
constexpr std::array entries{
    // Application settings (Preferences window; AutoUpdates also the update window)
    Entry{ClearAtStartup, Boolean, Text, "true", "At start, delete every item of the default output folder \"LumenCrafter Pictures\"."},
    Entry{ShowWhenDone, Boolean, Text, "true", "At the end of a \"ConvertFiles\" conversion, open the folder the pictures were written to."},
    Entry{QuitWhenDone, Boolean, Text, "false", "At the end of every conversion, close the main window, which quits."},
    Entry{KeepTogether, Boolean, Text, "true", "Keep the options window docked at the main window's right edge."},
    Entry{WindowOptionsVisible, Boolean, Text, "true", "Show the options window when the main window opens at start."},
    Entry{AutoUpdates, Boolean, Text, "true", "Check for a newer version at start."},
    // On this platform the mail hand-off default is the desktop's mail composer.
    Entry{SendTo, String, Text, "xdg-email", "The application that receives the converted pictures when mailing."},
    // Flags of one window opening or one run
    Entry{PrefsOptions, Boolean, Text, "true", "The options window was visible when the Preferences window opened."},
    Entry{ShowOptions, Boolean, Text, "true", "The options window was visible when the About window opened."},
    Entry{Reset, Boolean, Text, "false", "Delete the preferences file at quit (set by the Reset command)."},
    // Window records and the presets pop-up
    Entry{WindowMain, WindowRecord, OwnWindow, "", "Title and bounds of the main window."},
    Entry{WindowOptions, WindowRecord, OwnWindow, "", "Title and bounds of the options window."},
    Entry{PopupMenuPresetsIndex, Integer, Text, "0", "Selected row of the main window's presets pop-up."},
    // Presets (key families: prefix followed by the row)
    Entry{PresetsCount, Integer, Text, "0", "Number of stored presets."},
    Entry{PresetName, String, Text, "test", "Name of preset i."},
    Entry{PresetSettings, String, Text, "test", "Settings string of preset i."},
    Entry{PresetCustom, String, Text, "test", "Custom-fields string of preset i."},
    Entry{PresetWatermark, String, Text, "test", "Watermark string of preset i."},
    // Output options
    Entry{SFormat, String, Text, "JPG", "Output format: \"JPG\", \"PNG\" or \"PSD\"."},
    Entry{SSize, String, Text, "640", "Output size caption."},
    Entry{SSizeMode, String, Text, "Auto", "How the size is applied: \"Max. Width\", \"Max. Height\" or \"Max. Size\"."},
    Entry{SQuality, String, Text, "High", "Quality: \"Low\", \"Medium\", \"High\", \"Lossless\" or \"Target Size\"."},
    Entry{SPDF, String, Text, "All Pages", "Pages of a PDF document to convert: \"All Pages\" or \"Custom\"."},
    Entry{SRename, String, Text, "Same as Original", "Output naming: \"Same as Original\", \"Prefix\", \"Suffix\" or \"Prefix and Suffix\"."},
    Entry{SWatermark, String, Text, "None", "Watermark kind."},
    Entry{SWhere, String, Text, "Default", "Destination: \"Default\", \"Same as Original\" or \"Custom\"."},
    Entry{SCrop, String, Text, "No Cropping", "Cropping: \"No cropping\", \"Crop by Size\" or \"Crop by Ratio\"."},
    Entry{CSizePixels, Integer, Text, "640", "Size in pixels when SSize is \"Custom\"."},
    Entry{CPercentage, Integer, Text, "50", "Scale in percent when SSize is \"Percentage\"."},
    Entry{CTarget, Integer, Text, "50", "Target data size in kb when SQuality is \"Target Size\"."},
    Entry{CPDFfrom, Integer, Text, "1", "First page to convert when SPDF is \"Custom\"."},
    Entry{CPDFto, Integer, Text, "1", "Last page to convert when SPDF is \"Custom\"."},
    Entry{CPrefix, String, Text, "tmb", "Text put before the output name."},
    Entry{CSuffix, String, Text, "tmb", "Text put after the output name."},
    Entry{CCropWidth, Integer, Text, "400", "Crop width in pixels (crop by size)."},
    Entry{CCropHeight, Integer, Text, "400", "Crop height in pixels (crop by size)."},
    Entry{CCropRatio1, Integer, Text, "1", "First term of the crop ratio."},
    Entry{CCropRatio2, Integer, Text, "1", "Second term of the crop ratio."},
    Entry{CropScale, Boolean, Text, "true", "Scale the picture before cropping."},
    Entry{Where, String, DesktopFolder, "", "Destination folder when SWhere is \"Custom\"."},
    // Watermark
    Entry{WatermarkText, String, Text, "\u00A9 2026 LumenCrafter 2", "Text drawn when SWatermark is \"Text\"."},
    Entry{WatermarkFont, String, Text, "Helvetica", "Font name of the text watermark."},
    Entry{WatermarkSize, Integer, Text, "10", "Text size of the text watermark."},
    Entry{WatermarkTextColor, Colour, Text, "DC2814", "Colour of the text watermark (red 220, green 40, blue 20)."},
    Entry{WatermarkPosition, Integer, Text, "9", "Position on a 3 x 3 grid, 1 to 9 row by row from the top left."},
    Entry{WatermarkImage, String, SystemFolder, "", "File of the picture drawn when SWatermark is \"Image\"."},
    // Other keys of the options window
    Entry{SMediaWhere, String, PicturesFolder, "", "Folder listed by the picture browser of the Media page."},
    Entry{IBrightness, Integer, Text, "0", "Value shown by the brightness label when the options window opens."},
    Entry{IContrast, Integer, Text, "0", "Value shown by the contrast label when the options window opens."},
};

// Keys stored once per preset with the row number appended; familyOf strips that number to reach
// their table entry.
constexpr std::array presetFamilies{PresetName, PresetSettings, PresetCustom, PresetWatermark};

// "PresetName12" -> "PresetName"; any other key unchanged.
QString familyOf(const QString &key)
{
    for (const char *prefix : presetFamilies) {
        const QString p = QString::fromLatin1(prefix);
        // The prefix must be followed by at least one character, all digits: "PresetName12" gives
        // "PresetName", while "PresetName1a" and keys in another letter case come back unchanged.
        if (key.startsWith(p) && key.size() > p.size()) {
            bool digits = true;
            for (qsizetype i = p.size(); i < key.size() && digits; ++i)
                digits = key.at(i).isDigit();
            if (digits)
                return p;
        }
    }
    return key;
}

} // namespace

// A view of the static table, valid for the whole run.
std::span<const Entry> table() { return entries; }

// A linear scan with exact letter case; nullptr for a key neither in the table nor in a preset
// family.
const Entry *find(const QString &key)
{
    const QString name = familyOf(key);
    for (const Entry &e : entries)
        if (name == QLatin1String(e.key))
            return &e;
    return nullptr;
}

QString defaultText(const QString &key)
{
    const Entry *e = find(key);
    // Asking for a key outside the table stops a debug build here; otherwise the check below
    // returns an empty string.
    Q_ASSERT_X(e, "PreferenceKeys::defaultText", "key not in the table");
    if (!e)
        return {};
    // Folder defaults are asked from SpecialFolders on each call rather than taken from the table
    // text; a window record has no default text.
    switch (e->from) {
    case DefaultFrom::DesktopFolder: return SpecialFolders::Desktop();
    case DefaultFrom::PicturesFolder: return SpecialFolders::Pictures();
    case DefaultFrom::SystemFolder: return SpecialFolders::System();
    case DefaultFrom::OwnWindow: return {};
    case DefaultFrom::Text: break;
    }
    // Plain text defaults, read as UTF-8.
    return QString::fromUtf8(e->text);
}

QString defaultString(const QString &key) { return defaultText(key); }

// toInt gives 0 for text that is not a number, so an entry with empty default text reads as 0.
std::int32_t defaultInteger(const QString &key) { return defaultText(key).toInt(); }

// Only the exact lowercase text "true" yields true; empty or any other text is false.
bool defaultBoolean(const QString &key) { return defaultText(key) == QLatin1String("true"); }

QColor defaultColor(const QString &key)
{
    const QString hex = defaultText(key);
    // Two hex digits per component, red first: "DC2814" gives red 0xDC = 220, green 0x28 = 40,
    // blue 0x14 = 20; a missing or non-hex pair gives 0.
    return QColor(hex.mid(0, 2).toInt(nullptr, 16), hex.mid(2, 2).toInt(nullptr, 16), hex.mid(4, 2).toInt(nullptr, 16));
}

// presetKey with PresetName and row 3 gives "PresetName3", the form familyOf maps back to the
// family entry.
QString presetKey(const char *prefix, int row) { return QString::fromLatin1(prefix) + QString::number(row); }

// The desktop folder from SpecialFolders, with no table lookup.
QString engineWatermarkImage() { return SpecialFolders::Desktop(); }

// The table default is computed first, on every call, and handed with the key to the plistDict
// getter; a key outside the table trips the assertion in defaultText.
QString readString(plistDict &root, const char *key)
{
    const QString name = QLatin1String(key);
    return root.GetString(name, defaultString(name));
}

std::int32_t readInteger(plistDict &root, const char *key)
{
    const QString name = QLatin1String(key);
    return root.GetInteger(name, defaultInteger(name));
}

bool readBoolean(plistDict &root, const char *key)
{
    const QString name = QLatin1String(key);
    return root.GetBoolean(name, defaultBoolean(name));
}

// The default colour is defaultColor's parse of the table's hex text.
QColor readColor(plistDict &root, const char *key)
{
    const QString name = QLatin1String(key);
    return root.GetColor(name, defaultColor(name));
}

} // namespace PreferenceKeys
