// The presets pop-up and the three preset strings: capturing the options window's output
// controls into settingsString, customString and watermarkString, and applying a stored preset
// or the built-in values back to those controls, whose change handling stores each option.
#include "ui/main/WindowMain.h"

#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "ui/windows/WindowPresets.h"
#include "engine/FileKind.h"
#include "platform/Numbers.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/main/ControlChoice.h"
#include "ui/main/PresetFields.h"
#include "ui/options/RadioButtonPosition.h"
#include "ui/options/WindowOptions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>

namespace Keys = PreferenceKeys;
using Numbers::Str;
using PresetFields::field;

namespace {
using Field = std::optional<QString>;

// A pop-up's chosen row, written as decimal text.
QString rowText(const PopupMenu *popup) { return Str(std::int64_t(popup->ListIndex())); }
// Parses the text with Val and converts the result to an int.
int number(const QString &text) { return Numbers::toInt32(Numbers::Val(text)); }

// The pop-ups of the settings string, by field (field 4 is the literal "resolution").
struct SettingsPopup {
    // The field's 1-based position in the joined settings string.
    int field;
    PopupMenu *WindowOptions::*popup;
    // The row that defaultSettings chooses.
    int defaultRow;
};
// Listed in field order. savesettings inserts "resolution" just before the quality entry, so list
// position and field number agree: Format, Size and SizeMode are fields 1 to 3, "resolution" is
// field 4 and Quality is field 5.
constexpr SettingsPopup settingsPopups[] = {
    {1, &WindowOptions::PopupMenuFormat, 0},    {2, &WindowOptions::PopupMenuSize, 3},
    {3, &WindowOptions::PopupMenuSizeMode, 2},  {5, &WindowOptions::PopupMenuQuality, 1},
    {6, &WindowOptions::PopupMenuPDF, 0},       {7, &WindowOptions::PopupMenuRename, 0},
    {8, &WindowOptions::PopupMenuWatermark, 0}, {9, &WindowOptions::PopupMenuWhere, 0},
    {10, &WindowOptions::PopupMenuCrop, 0},
};

// The text fields of the custom string, by field (field 3 is the literal "resolution").
struct CustomField {
    int field;
    EditField *WindowOptions::*edit;
    const char *defaultText;
};
// As above: "resolution" is inserted before field 4, and savesettings appends the crop-scale check
// box after these eleven entries as field 13.
constexpr CustomField customFields[] = {
    {1, &WindowOptions::EditFieldSizePixels, "400"}, {2, &WindowOptions::EditFieldSizePercentage, "50"},
    {4, &WindowOptions::EditFieldSizeTarget, "64"},  {5, &WindowOptions::EditFieldPDFfrom, "1"},
    {6, &WindowOptions::EditFieldPDFto, "1"},        {7, &WindowOptions::EditFieldPrefix, "pre"},
    {8, &WindowOptions::EditFieldSuffix, "thm"},     {9, &WindowOptions::EditFieldCropWidth, "400"},
    {10, &WindowOptions::EditFieldCropHeight, "400"}, {11, &WindowOptions::EditFieldCropRatio1, "1"},
    {12, &WindowOptions::EditFieldCropRatio2, "1"},
};
// Holds "true" or "false".
constexpr int CustomCheckBoxField = 13;

const QLatin1String Resolution("resolution");
const QColor DefaultColor(220, 40, 20);

void fillFontsWhenShort(WindowOptions &options)
{
    // The font list is rebuilt only when it has fewer than 10 rows, so that a preset's font row
    // can be chosen; a list that is already filled stays as it is.
    if (options.PopupMenuWatermarkFont->ListCount() < 10)
        options.MakeFontList();
}

void choosePosition(WindowOptions &options, int index)
{
    // An index with no matching button changes nothing.
    if (RadioButtonPosition *button = options.positionButton(index))
        ControlChoice::setChecked(*button, true);
}

// "r,g,b"; a colour with a component outside 0 to 255 names no colour.
std::optional<QColor> colourOf(const QString &text)
{
    int rgb[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        rgb[part] = number(field(text, part + 1, QLatin1Char(',')).value_or(QString()));
        // For example, "220,40,20" gives that colour, while "300,0,0" stops at the first part and
        // names no colour.
        if (rgb[part] < 0 || rgb[part] > 255)
            return std::nullopt;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// The preset's watermark picture: a path that names nothing empties the well and its label, a
// picture file is shown, anything else leaves both as they are.
void showPresetPicture(WindowOptions &options, const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        options.ImageWellWatermarkImage->setImage(QImage());
        options.StaticTextImage->setText(QString());
        return;
    }
    if (!Engine::isPictureFile(path))
        return;
    const QImage thumbnail = WindowOptions::MakeImage(path);
    // A picture file whose thumbnail cannot be made leaves the well and its label unchanged.
    if (thumbnail.isNull())
        return;
    options.ImageWellWatermarkImage->setImage(thumbnail);
    options.StaticTextImage->setText(QFileInfo(path).fileName());
}
} // namespace

// ---- Capturing --------------------------------------------------------------------------------

void WindowMain::savesettings()
{
    // The three strings are cleared first.
    settingsString.clear();
    customString.clear();
    watermarkString.clear();
    WindowOptions &options = hub_.optionsWindow();
    plistDict &root = hub_.root();

    QStringList settings;
    for (const SettingsPopup &entry : settingsPopups) {
        if (entry.field == 5)
            settings.append(Resolution);
        settings.append(rowText(options.*entry.popup));
    }

    QStringList custom;
    for (const CustomField &entry : customFields) {
        if (entry.field == 4)
            custom.append(Resolution);
        custom.append((options.*entry.edit)->text());
    }
    custom.append(options.CheckBoxCropScale->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));

    const QColor colour = options.RectangleWatermarkColor->FillColor();
    // Field 1 takes the watermark position from the store rather than from the buttons. Field 5 is
    // the "r,g,b" text that colourOf reads back, and field 6 falls back to the engine's watermark
    // image when none is stored.
    const QStringList watermark = {
        Str(std::int64_t(Keys::readInteger(root, Keys::WatermarkPosition))),
        options.EditFieldWatermarkText->text(),
        rowText(options.PopupMenuWatermarkFont),
        options.EditFieldWatermarkSize->text(),
        Str(std::int64_t(colour.red())) + ',' + Str(std::int64_t(colour.green())) + ',' + Str(std::int64_t(colour.blue())),
        root.GetString(QLatin1String(Keys::WatermarkImage), Keys::engineWatermarkImage()),
    };

    settingsString = PresetFields::join(settings);
    customString = PresetFields::join(custom);
    watermarkString = PresetFields::join(watermark);
}

// ---- Applying ----------------------------------------------------------------------------------

void WindowMain::SetSettings(int row)
{
    const PresetList &table = *hub_.presetsWindow().ListBoxPresets;
    // Column 0 of the presets table is the name; columns 1 to 3 hold the settings, custom and
    // watermark strings. A row outside the table changes nothing.
    if (row < 0 || row >= table.ListCount())
        return;
    const QString S = table.Cell(row, 1);
    const QString C = table.Cell(row, 2);
    const QString W = table.Cell(row, 3);
    WindowOptions &options = hub_.optionsWindow();

    // Filled before field 3 of W chooses a font row.
    fillFontsWhenShort(options);
    const Field colourText = field(W, 5);
    const Field picturePath = field(W, 6);

    // A field the string lacks (a damaged store) leaves its control as it is.
    for (const SettingsPopup &entry : settingsPopups)
        if (const Field value = field(S, entry.field))
            ControlChoice::choose(*(options.*entry.popup), number(*value));
    for (const CustomField &entry : customFields)
        if (const Field value = field(C, entry.field))
            ControlChoice::setText(*(options.*entry.edit), *value);
    // Matched without regard to case; any other text unchecks the box.
    if (const Field value = field(C, CustomCheckBoxField))
        ControlChoice::setChecked(*options.CheckBoxCropScale, value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);

    if (const Field value = field(W, 1))
        choosePosition(options, number(*value));
    if (const Field value = field(W, 2))
        ControlChoice::setText(*options.EditFieldWatermarkText, *value);
    if (const Field value = field(W, 3))
        ControlChoice::choose(*options.PopupMenuWatermarkFont, number(*value));
    if (const Field value = field(W, 4))
        ControlChoice::setText(*options.EditFieldWatermarkSize, *value);
    if (colourText)
        if (const std::optional<QColor> colour = colourOf(*colourText))
            options.RectangleWatermarkColor->setFillColor(*colour);
    if (picturePath)
        showPresetPicture(options, *picturePath);

    // One repaint after all the controls have changed.
    options.update();
}

void WindowMain::defaultSettings()
{
    WindowOptions &options = hub_.optionsWindow();
    for (const SettingsPopup &entry : settingsPopups)
        ControlChoice::choose(*(options.*entry.popup), entry.defaultRow);
    for (const CustomField &entry : customFields)
        ControlChoice::setText(*(options.*entry.edit), QLatin1String(entry.defaultText));
    // Position 9 and the colour 220,40,20 are the built-in watermark values. The crop-scale check
    // box and the watermark picture are left as they are.
    choosePosition(options, 9);
    ControlChoice::setText(*options.EditFieldWatermarkText, QStringLiteral("sample"));
    fillFontsWhenShort(options);
    ControlChoice::setText(*options.EditFieldWatermarkSize, QStringLiteral("12"));
    options.RectangleWatermarkColor->setFillColor(DefaultColor);
}

// ---- The pop-up ---------------------------------------------------------------------------------

void WindowMain::createPopupmenuPresets()
{
    // The pop-up is rebuilt as follows: row 0 is "Default", row 1 a separator, and rows 2 onward
    // the preset names. So pop-up row n is table row n - 2.
    PopupMenuPresets->DeleteAllRows();
    PopupMenuPresets->AddRow(QStringLiteral("Default"));
    PresetList &table = *hub_.presetsWindow().ListBoxPresets;
    // An empty table leaves "Default" alone, without a separator.
    if (table.ListCount() < 1)
        return;
    // The table itself is sorted by name, so its row order matches the pop-up rows added below.
    table.sortItems(0, Qt::AscendingOrder);
    PopupMenuPresets->AddSeparator();
    for (int i = 0; i <= table.ListCount() - 1; ++i)
        PopupMenuPresets->AddRow(table.Cell(i, 0));
}

void WindowMain::choosePreset(int row)
{
    // Row 1 is the separator below "Default": like a row beyond the list, it chooses "Default".
    if (row < 0 || row == 1 || row >= PopupMenuPresets->ListCount())
        row = 0;
    ControlChoice::choose(*PopupMenuPresets, row);
}

void WindowMain::PopupMenuPresets_Open()
{
    createPopupmenuPresets();
    // The stored row is checked against the rebuilt pop-up. For example, a stored 5 when the
    // pop-up has only 5 rows falls back to "Default".
    choosePreset(Keys::readInteger(hub_.root(), Keys::PopupMenuPresetsIndex));
    // Save Settings needs a preset, so it is disabled on "Default".
    hub_.optionsWindow().PushButtonSaveSettings->setEnabled(PopupMenuPresets->ListIndex() != 0);
}

void WindowMain::PopupMenuPresets_Change()
{
    const int chosen = PopupMenuPresets->ListIndex();
    if (chosen < 0)
        return; // no row chosen: nothing to apply
    // For example, row 3 applies table row 1, the second preset by name. Rows 0 and 1 apply the
    // built-in values.
    if (PopupMenuPresets->ListCount() > 1 && chosen > 1)
        SetSettings(chosen - 2);
    else
        defaultSettings();
    // Stored so that PopupMenuPresets_Open chooses this row again.
    hub_.root().SetInteger(QLatin1String(Keys::PopupMenuPresetsIndex), chosen);
    hub_.optionsWindow().PushButtonSaveSettings->setEnabled(chosen != 0);
}
