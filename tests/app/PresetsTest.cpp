// Presets: the built-in values applied at start, the three preset strings, saving and choosing
// presets, the preset table's keys, the pop-up's rows and a damaged store.
#include "JobTestSupport.h"

#include "ui/windows/WindowPresets.h"
#include "platform/SpecialFolders.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/EditField.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/PopupMenu.h"
#include "ui/options/RadioButtonPosition.h"
#include "ui/options/WindowOptions.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The separator the tests join every field of the three preset strings with; a value that contains
// it splits into one more field, as the last test shows.
const QString Bullet = QString(QChar(0x2022));

// Collects the pop-up's row texts from index 0 up; the separator row comes back as an empty
// string, which is why the expected lists hold "".
QStringList rowsOf(const PopupMenu &popup)
{
    QStringList rows;
    for (int row = 0; row < popup.ListCount(); ++row)
        rows.append(popup.List(row));
    return rows;
}
} // namespace

class PresetsTest : public JobTest {
protected:
    // Short ways to reach the options window, the main window's presets pop-up and the presets
    // table window of the running app.
    WindowOptions &options() { return app->optionsWindow(); }
    PopupMenu &presets() { return *main().PopupMenuPresets; }
    WindowPresets &table() { return app->presetsWindow(); }

    // A stored preset table, as an earlier run's Close left it.
    void storePresets(const QList<QStringList> &rows)
    {
        // Row i writes each of its columns under the key with i appended, so row 1's name goes to
        // PresetName1.
        for (int i = 0; i < rows.size(); ++i) {
            const char *keys[] = {"PresetName", "PresetSettings", "PresetCustom", "PresetWatermark"};
            // Only the first four columns are written, and a shorter row writes only those it has,
            // so an empty row {} leaves its index with no keys at all.
            for (int column = 0; column < 4 && column < rows[i].size(); ++column)
                prefs().SetString(keys[column] + QString::number(i), rows[i][column]);
        }
        // The count covers every row passed in, empty ones included.
        prefs().SetInteger("PresetsCount", rows.size());
    }

    // Stores the table and starts again with the same preferences file.
    App &restartWith(const std::function<void()> &store)
    {
        // The first start creates the app and its preferences so that store() has something to
        // write into.
        startJobs();
        store();
        // Writes the preferences to their file before the second start, which reads them back from
        // that file.
        app->prefs->Save();
        return startJobs();
    }

    // Every control a preset covers, as text, in a fixed order.
    QStringList coveredState()
    {
        // Each preset-covered control goes in as name=value, so two lists compare equal only if
        // every control matches.
        WindowOptions &w = options();
        QStringList state;
        // Pop-ups are recorded by row index, not by text.
        for (PopupMenu *popup : {w.PopupMenuFormat, w.PopupMenuSize, w.PopupMenuSizeMode, w.PopupMenuQuality,
                                 w.PopupMenuPDF, w.PopupMenuRename, w.PopupMenuWatermark, w.PopupMenuWhere,
                                 w.PopupMenuCrop, w.PopupMenuWatermarkFont})
            state.append(popup->objectName() + "=" + QString::number(popup->ListIndex()));
        for (EditField *field : {w.EditFieldSizePixels, w.EditFieldSizePercentage, w.EditFieldSizeTarget, w.EditFieldPDFfrom,
                                 w.EditFieldPDFto, w.EditFieldPrefix, w.EditFieldSuffix, w.EditFieldCropWidth,
                                 w.EditFieldCropHeight, w.EditFieldCropRatio1, w.EditFieldCropRatio2,
                                 w.EditFieldWatermarkText, w.EditFieldWatermarkSize})
            state.append(field->objectName() + "=" + field->text());
        state.append(QString("CropScale=%1").arg(w.CheckBoxCropScale->isChecked()));
        // Only checked position buttons add an entry, so the list also shows which button is
        // checked.
        for (int index = 1; index <= 9; ++index)
            if (w.positionButton(index)->isChecked())
                state.append(QString("position=%1").arg(index));
        state.append("colour=" + w.RectangleWatermarkColor->FillColor().name());
        return state;
    }
};

TEST_F(PresetsTest, AFirstStartAppliesTheBuiltInValuesAndTheFirstBatchScalesTo640)
{
    startJobs();
    // With no stored presets the pop-up has no separator row, only "Default".
    EXPECT_EQ(rowsOf(presets()), QStringList{"Default"});
    EXPECT_EQ(presets().ListIndex(), 0);
    EXPECT_EQ(prefs().GetInteger("PopupMenuPresetsIndex", -1), 0);
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 0);
    // Save Settings is disabled while "Default" is chosen.
    EXPECT_FALSE(options().PushButtonSaveSettings->isEnabled());

    // The built-in values reached their keys, also where the control showed them already.
    const std::pair<const char *, const char *> strings[] = {
        {"SFormat", "JPG"}, {"SSize", "640"}, {"SSizeMode", "Max. Size"}, {"SQuality", "Medium"},
        {"SPDF", "All Pages"}, {"SRename", "Same as Original"}, {"SWatermark", "None"}, {"SWhere", "Default"},
        {"SCrop", "No cropping"}, {"CPrefix", "pre"}, {"CSuffix", "thm"}, {"WatermarkText", "sample"}};
    for (const auto &[key, value] : strings)
        EXPECT_EQ(prefs().GetString(key, "missing"), value) << key;
    const std::pair<const char *, int> numbers[] = {
        {"CSizePixels", 400}, {"CPercentage", 50}, {"CTarget", 64}, {"CPDFfrom", 1}, {"CPDFto", 1},
        {"CCropWidth", 400}, {"CCropHeight", 400}, {"CCropRatio1", 1}, {"CCropRatio2", 1},
        {"WatermarkPosition", 9}, {"WatermarkSize", 12}};
    for (const auto &[key, value] : numbers)
        EXPECT_EQ(prefs().GetInteger(key, -1), value) << key;
    // The swatch starts with the built-in colour 220,40,20.
    EXPECT_EQ(options().RectangleWatermarkColor->FillColor(), QColor(220, 40, 20));

    addRows({writePhoto("in/wide.jpg", {1000, 500})});
    ASSERT_TRUE(finish(startBatch()));
    // With 640 and "Max. Size", the longer side of 1000 x 500 becomes 640 and the scale of 0.64
    // gives 640 x 320.
    EXPECT_EQ(QImageReader(outputFolder() + "/wide.jpg").size(), QSize(640, 320));
}

TEST_F(PresetsTest, CapturingRightAfterDefaultGivesTheFieldLayout)
{
    startJobs();
    const QString picture = writePicture("marks/logo.png");
    prefs().SetString("WatermarkImage", picture);
    options().CheckBoxCropScale->setChecked(false);
    // Builds the three preset strings from the controls and keys as they are now.
    main().savesettings();
    const QString fontRow = QString::number(options().PopupMenuWatermarkFont->ListIndex());

    // Ten fields from the pop-ups and the settings keys, joined with the bullet.
    EXPECT_EQ(main().settingsString, QStringList({"0", "3", "2", "resolution", "1", "0", "0", "0", "0", "0"}).join(Bullet));
    // Thirteen fields: 400 pixels, 50 per cent, 64 as target, PDF pages 1 to 1, "pre" and "thm",
    // crop 400 by 400, ratio 1:1, and "false" because the crop-scale box was just cleared.
    EXPECT_EQ(main().customString, QStringList({"400", "50", "resolution", "64", "1", "1", "pre", "thm", "400", "400",
                                                "1", "1", "false"}).join(Bullet));
    // Six fields: position 9, the text, the font row, size 12, the colour as r,g,b, and the
    // picture path taken from WatermarkImage.
    EXPECT_EQ(main().watermarkString, QStringList({"9", "sample", fontRow, "12", "220,40,20", picture}).join(Bullet));

    // Missing keys are read with their defaults, which are stored.
    prefs().Remove("WatermarkImage");
    // With both keys gone, savesettings falls back to position 9 and the Desktop folder, and
    // stores the folder under WatermarkImage.
    prefs().Remove("WatermarkPosition");
    main().savesettings();
    EXPECT_TRUE(main().watermarkString.startsWith("9" + Bullet));
    EXPECT_TRUE(main().watermarkString.endsWith(Bullet + SpecialFolders::Desktop()));
    EXPECT_EQ(prefs().GetString("WatermarkImage", "missing"), SpecialFolders::Desktop());
}

TEST_F(PresetsTest, SaveSettingsAsThenChoosingThePresetRestoresEveryControl)
{
    startJobs();
    WindowOptions &w = options();
    // The font row is 1, or the last row if fewer than two fonts are installed.
    const std::pair<PopupMenu *, int> rows[] = {
        {w.PopupMenuFormat, 1}, {w.PopupMenuSize, 4}, {w.PopupMenuSizeMode, 0}, {w.PopupMenuQuality, 3},
        {w.PopupMenuPDF, 2}, {w.PopupMenuRename, 4}, {w.PopupMenuWatermark, 7}, {w.PopupMenuWhere, 1},
        {w.PopupMenuCrop, 2}, {w.PopupMenuWatermarkFont, std::min(1, w.PopupMenuWatermarkFont->ListCount() - 1)}};
    for (const auto &[popup, row] : rows)
        popup->setListIndex(row);
    const std::pair<EditField *, const char *> texts[] = {
        {w.EditFieldSizePixels, "777"}, {w.EditFieldSizePercentage, "33"}, {w.EditFieldSizeTarget, "99"},
        {w.EditFieldPDFfrom, "2"}, {w.EditFieldPDFto, "5"}, {w.EditFieldPrefix, "a_"}, {w.EditFieldSuffix, "_z"},
        {w.EditFieldCropWidth, "300"}, {w.EditFieldCropHeight, "200"}, {w.EditFieldCropRatio1, "4"},
        {w.EditFieldCropRatio2, "3"}, {w.EditFieldWatermarkText, "hello"}, {w.EditFieldWatermarkSize, "20"}};
    for (const auto &[field, text] : texts)
        field->setText(text);
    w.CheckBoxCropScale->setChecked(false);
    w.positionButton(5)->setChecked(true);
    w.RectangleWatermarkColor->setFillColor(QColor(1, 2, 3));
    // The snapshot the preset must later restore.
    const QStringList saved = coveredState();

    // Opens the table with one new row whose name cell is already being edited.
    app->SaveSettingsAs();
    PresetList &list = *table().ListBoxPresets;
    EXPECT_TRUE(table().isVisible());
    ASSERT_EQ(list.ListCount(), 1);
    QLineEdit *editing = list.ActiveCell();
    ASSERT_NE(editing, nullptr);
    EXPECT_EQ(editing->text(), "New Preset");
    // The whole default name is selected, so typing replaces it.
    EXPECT_EQ(editing->selectedText(), "New Preset");
    // Close must take the text from the still-open editor, or the stored name would be "New
    // Preset".
    editing->setText("Holiday"); // typed, still open when Close is pressed
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 0); // nothing stored before Close
    table().PushButtonClose_Action();

    EXPECT_FALSE(table().isVisible());
    EXPECT_EQ(prefs().GetString("PresetName0", ""), "Holiday");
    EXPECT_EQ(prefs().GetString("PresetSettings0", ""), list.Cell(0, 1));
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 1);
    // "Default", the separator row as an empty string, then the preset names.
    EXPECT_EQ(rowsOf(presets()), (QStringList{"Default", "", "Holiday"}));
    // No row was selected: Close chose "Default", which applied the built-in values.
    EXPECT_EQ(presets().ListIndex(), 0);
    EXPECT_EQ(w.EditFieldPrefix->text(), "pre");
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(220, 40, 20));
    // Different from the snapshot, because choosing "Default" overwrote the edited controls.
    EXPECT_NE(coveredState(), saved);

    // Pop-up row 2 is the first preset, "Holiday".
    presets().setListIndex(2);
    EXPECT_EQ(coveredState(), saved);
    EXPECT_EQ(prefs().GetInteger("PopupMenuPresetsIndex", -1), 2);
    EXPECT_TRUE(w.PushButtonSaveSettings->isEnabled());
    EXPECT_EQ(prefs().GetString("CPrefix", ""), "a_");
    // Row 1 of the format pop-up is stored as its text, "PNG".
    EXPECT_EQ(prefs().GetString("SFormat", ""), "PNG");
    EXPECT_EQ(prefs().GetInteger("WatermarkPosition", -1), 5);
    // The swatch shows the preset's colour; the key keeps its own.
    EXPECT_EQ(prefs().GetString("WatermarkTextColor", ""), "DC2814");
}

TEST_F(PresetsTest, TheTableLoadsInStoredOrderAndThePopupListsTheSortedNames)
{
    restartWith([this] {
        // The stored order is zoo, an empty name, alpha; removing PresetName1 afterwards leaves
        // row 1 with no name key at all.
        storePresets({{"zoo", "1", "c", "w"}, {"", "2", "c", "w"}, {"alpha", "0", "c", "w"}});
        prefs().Remove("PresetName1"); // a missing key shows, and stores, "test"
    });
    EXPECT_EQ(prefs().GetString("PresetName1", "missing"), "test");
    // Building the pop-up sorted the table by name.
    EXPECT_EQ(rowsOf(presets()), (QStringList{"Default", "", "alpha", "test", "zoo"}));
    PresetList &list = *table().ListBoxPresets;
    // After the sort, row 0 holds alpha, whose settings string was "0".
    EXPECT_EQ(list.Cell(0, 1), "0");
    EXPECT_EQ(list.columnCount(), 4);
    // The table has four columns, and the first is headed "name".
    EXPECT_EQ(list.headerItem()->text(0), "name");
    EXPECT_FALSE(table().isVisible());
    // Delete stays disabled until a row is selected.
    EXPECT_FALSE(table().PushButtonDelete->isEnabled());
    list.setListIndex(1);
    EXPECT_TRUE(table().PushButtonDelete->isEnabled());

    // Deleting two of three and closing stores the one left under index 0; the others stay.
    table().PushButtonDelete_Action();
    list.setListIndex(1);
    table().PushButtonDelete_Action();
    ASSERT_EQ(list.ListCount(), 1);
    list.setListIndex(0);
    table().PushButtonClose_Action();
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 1);
    EXPECT_EQ(prefs().GetString("PresetName0", ""), "alpha");
    // PresetsCount of 1 means only index 0 is read, so this old key has no effect.
    EXPECT_EQ(prefs().GetString("PresetName2", ""), "alpha"); // left from before, never read
    EXPECT_EQ(rowsOf(presets()), (QStringList{"Default", "", "alpha"}));
    // Table row 0 maps to pop-up row 2, and choosing it applied alpha, whose format field "0"
    // selects format row 0.
    EXPECT_EQ(presets().ListIndex(), 2); // the selected row + 2, applied
    EXPECT_EQ(options().PopupMenuFormat->ListIndex(), 0);

    // Deleting all leaves "Default" alone.
    list.setListIndex(0);
    table().PushButtonDelete_Action();
    table().PushButtonClose_Action();
    EXPECT_EQ(rowsOf(presets()), QStringList{"Default"});
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 0);
    EXPECT_EQ(presets().ListIndex(), 0);
}

TEST_F(PresetsTest, TheStoredRowIsChosenAtStartAndSaveSettingsIsOfferedFromRowTwo)
{
    startJobs();
    // The first preset, named "b", captures the format row the start applied.
    app->SaveSettingsAs();
    table().ListBoxPresets->ActiveCell()->setText("b");
    options().PopupMenuFormat->setListIndex(2); // PSD
    // The second preset, named "a", captures PSD; sorting puts "a" first.
    app->SaveSettingsAs();
    table().ListBoxPresets->ActiveCell()->setText("a");
    table().PushButtonClose_Action();
    ASSERT_EQ(rowsOf(presets()), (QStringList{"Default", "", "a", "b"}));

    const struct {
        int row;
        bool enabled;
    } cases[] = {{2, true}, {0, false}, {3, true}};
    for (const auto &c : cases) {
        presets().setListIndex(c.row);
        EXPECT_EQ(options().PushButtonSaveSettings->isEnabled(), c.enabled) << c.row;
        EXPECT_EQ(prefs().GetInteger("PopupMenuPresetsIndex", -1), c.row);
    }

    // With row 2 stored, the next start applies the first preset of the sorted table.
    presets().setListIndex(2);
    app->prefs->Save();
    // Restarts with row 2 stored, so the start applies "a" and its PSD format reaches both the
    // control and the key.
    startJobs();
    EXPECT_EQ(presets().ListIndex(), 2);
    EXPECT_EQ(options().PopupMenuFormat->Text(), "PSD");
    EXPECT_EQ(prefs().GetString("SFormat", ""), "PSD");
    EXPECT_TRUE(options().PushButtonSaveSettings->isEnabled());

    // Save Settings on row 3 rewrites index 1 only and says so.
    presets().setListIndex(3);
    options().EditFieldPrefix->setText("changed");
    app->SaveSettings();
    // The prefix is a middle field of the custom string, so it sits between two bullets.
    EXPECT_TRUE(prefs().GetString("PresetCustom1", "").contains(Bullet + "changed" + Bullet));
    EXPECT_FALSE(prefs().GetString("PresetCustom0", "").contains("changed"));
    EXPECT_EQ(prefs().GetInteger("PresetsCount", -1), 2);
    EXPECT_EQ(jobs->messages, QStringList{"Settings Saved: b"});

    // On "Default" Save Settings does nothing; Default Settings applies the values again.
    presets().setListIndex(0);
    options().EditFieldPrefix->setText("mine");
    app->SaveSettings();
    // Still one message, so nothing was saved while "Default" was chosen.
    EXPECT_EQ(jobs->messages.size(), 1);
    // Applies the built-in values again, overwriting both the field and its key.
    app->DefaultSettings();
    EXPECT_EQ(options().EditFieldPrefix->text(), "pre");
    EXPECT_EQ(prefs().GetString("CPrefix", ""), "pre");
}

TEST_F(PresetsTest, AStoredIndexBeyondThePopupChoosesDefault)
{
    // The start stores 7, but the pop-up has only the "Default" row, so the choice falls back to
    // row 0 and 0 is stored.
    restartWith([this] { prefs().SetInteger("PopupMenuPresetsIndex", 7); });
    EXPECT_EQ(presets().ListIndex(), 0);
    EXPECT_EQ(prefs().GetInteger("PopupMenuPresetsIndex", -1), 0);
    EXPECT_FALSE(options().PushButtonSaveSettings->isEnabled());
}

TEST_F(PresetsTest, TheSeparatorRowStoredAsTheChoiceChoosesDefault)
{
    restartWith([this] {
        storePresets({{"one", "", "", ""}});
        // Row 1 is the separator row between "Default" and "one", so it cannot be applied as a
        // preset.
        prefs().SetInteger("PopupMenuPresetsIndex", 1);
    });
    EXPECT_EQ(presets().ListIndex(), 0);
    EXPECT_EQ(presets().Text(), "Default");
    EXPECT_EQ(prefs().GetInteger("PopupMenuPresetsIndex", -1), 0);
    EXPECT_FALSE(options().PushButtonSaveSettings->isEnabled());
}

TEST_F(PresetsTest, ACountBeyondTheStoredPresetsInventsNone)
{
    const struct {
        int count;
        QStringList names; // the rows the table loads, sorted as the table shows them
    } cases[] = {
        {2147483647, {"a", "c", "test"}}, // the gap in row 1 is kept; nothing after row 2
        {200000, {"a", "c", "test"}},
        {2, {"a", "test"}},               // a smaller count still limits the rows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        restartWith([&] {
            // Every case restarts with the same preferences file, so keys stored by the case
            // before are removed first.
            for (const char *key : {"PresetName", "PresetSettings", "PresetCustom", "PresetWatermark"})
                for (int row = 0; row < 3; ++row)
                    prefs().Remove(key + QString::number(row)); // what the case before stored
            storePresets({{"a", "", "", ""}, {}, {"c", "", "", ""}});
            // Overrides the count of 3 that storePresets just wrote.
            prefs().SetInteger("PresetsCount", c.count);
        });
        PresetList &list = *table().ListBoxPresets;
        QStringList names;
        for (int row = 0; row < list.ListCount(); ++row)
            names.append(list.Cell(row, 0));
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(PresetsTest, ADamagedPresetChangesOnlyWhatItNames)
{
    restartWith([this] {
        // "short" has only two settings fields, a single custom field and only the position as its
        // watermark field.
        storePresets({{"short", "1" + Bullet + "0", "test", "3"},
                      {"wild", QStringList({"99", "3", "-1"}).join(Bullet), "",
                       QStringList({"0", "t", "9999", "8", "300,0,0", ""}).join(Bullet)}});
    });
    WindowOptions &w = options();
    w.EditFieldPrefix->setText("kept");
    w.EditFieldWatermarkText->setText("kept too");

    presets().setListIndex(2); // "short"
    // Taken before "short" is chosen; "wild"'s -1 must leave this row unchanged.
    const int mode = w.PopupMenuSizeMode->ListIndex();
    EXPECT_EQ(w.PopupMenuFormat->Text(), "PNG");
    // Settings field "1" selects format row 1 and "0" selects size row 0; the rest of the string
    // is missing.
    EXPECT_EQ(w.PopupMenuSize->Text(), "Same as Original");
    EXPECT_EQ(w.EditFieldSizePixels->text(), "test"); // the one field it holds
    // Fields the preset does not hold keep the values typed before.
    EXPECT_EQ(w.EditFieldPrefix->text(), "kept");
    EXPECT_EQ(w.EditFieldWatermarkText->text(), "kept too");
    EXPECT_TRUE(w.positionButton(3)->isChecked());
    EXPECT_EQ(prefs().GetInteger("WatermarkPosition", -1), 3);

    w.PopupMenuFormat->setListIndex(1);
    // Gives the well a picture, so that a later null image shows the preset cleared it.
    w.ImageWellWatermarkImage->setImage(QImage(4, 4, QImage::Format_RGB32));
    const int font = w.PopupMenuWatermarkFont->ListIndex();
    // Format 99 and size mode -1 name no rows; position 0 names no button; font row 9999 names no
    // row; 300,0,0 is not a colour.
    presets().setListIndex(3); // "wild": values that name no row, button or colour
    EXPECT_EQ(w.PopupMenuFormat->ListIndex(), 1);
    // Settings field "3" selects size row 3, which is "640".
    EXPECT_EQ(w.PopupMenuSize->Text(), "640");
    EXPECT_EQ(w.PopupMenuSizeMode->ListIndex(), mode);
    EXPECT_EQ(w.EditFieldSizePixels->text(), ""); // an empty field is an empty text
    EXPECT_TRUE(w.positionButton(3)->isChecked());
    EXPECT_EQ(w.PopupMenuWatermarkFont->ListIndex(), font);
    // Only the size field, "8", is applied as given.
    EXPECT_EQ(w.EditFieldWatermarkSize->text(), "8");
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(220, 40, 20));
    EXPECT_TRUE(w.ImageWellWatermarkImage->Image().isNull()); // an empty path names nothing
}

// Closing the window without Close stores nothing, and the next table window loads only what is
// stored.
TEST_F(PresetsTest, ClosingThePresetsWindowDropsItsUnstoredRowsAndTheNextOneLoadsTheStore)
{
    startJobs();
    app->SaveSettingsAs();
    QPointer<WindowPresets> first = &table();
    first->close();
    // Waits until the first window has been deleted, so that table() returns a new one.
    EXPECT_TRUE(runUntil([&] { return first.isNull(); }));
    EXPECT_EQ(table().ListBoxPresets->ListCount(), 0);
    EXPECT_EQ(rowsOf(presets()), QStringList{"Default"});
}

TEST_F(PresetsTest, ABulletInTheWatermarkTextShiftsTheFieldsAfterIt)
{
    startJobs();
    WindowOptions &w = options();
    // The bullet inside the text makes the watermark string one field longer, and every later
    // field moves along by one.
    w.EditFieldWatermarkText->setText("left" + Bullet + "right");
    w.EditFieldWatermarkSize->setText("12");
    // A picture in the well shows that the shifted path field clears it.
    w.ImageWellWatermarkImage->setImage(QImage(4, 4, QImage::Format_RGB32));
    const QString fontRow = QString::number(w.PopupMenuWatermarkFont->ListIndex());
    app->SaveSettingsAs();
    table().PushButtonClose_Action();
    presets().setListIndex(2);

    EXPECT_EQ(w.EditFieldWatermarkText->text(), "left");
    // The font field reads "right", which gives row 0.
    EXPECT_EQ(w.PopupMenuWatermarkFont->ListIndex(), 0);                             // "right" reads as 0
    EXPECT_EQ(w.EditFieldWatermarkSize->text(), fontRow);                           // the font row
    // The size field reads "12", which is taken as the colour 12,0,0.
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(12, 0, 0));             // from the size text
    EXPECT_TRUE(w.ImageWellWatermarkImage->Image().isNull());                        // "220,40,20" names nothing
}
