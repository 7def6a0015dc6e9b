// The options window's frame: creation invisible with every control by name and place, the
// creation sequence, the window record, Ctrl+W, and re-creation with every option restored.
#include "OptionsFixture.h"

#include "platform/SpecialFolders.h"
#include "prefs/PreferenceKeys.h"
#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"
#include "ui/main/WindowMain.h"
#include "ui/options/RadioButtonPosition.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTest>
#include <QPushButton>
#include <QSlider>

namespace {

// One expected control of the layout. The name is looked up with findChild. The page is an index
// into TabPanelPages, with -1 meaning a direct child of the window. The bounds are compared
// against the control's place mapped into window coordinates, so nesting inside pages does not
// matter.
struct Placement {
    const char *name;
    int page;     // tab value, -1 on the window
    QRect bounds; // window coordinates
};

// Every control of the layout except the position buttons, with its page and bounds.
const Placement kLayout[] = {
    {"TabPanel1", -1, {10, 5, 380, 390}},
    {"EditFieldSizePixels", 1, {135, 40, 130, 20}},
    {"EditFieldSizePercentage", 1, {135, 68, 130, 20}},
    {"EditFieldCropWidth", 1, {135, 100, 55, 20}},
    {"EditFieldCropRatio1", 1, {135, 130, 55, 20}},
    {"EditFieldCropRatio2", 1, {210, 130, 55, 20}},
    {"EditFieldSizeTarget", 1, {135, 190, 130, 20}},
    {"EditFieldPDFfrom", 1, {135, 220, 55, 20}},
    {"EditFieldPDFto", 1, {210, 220, 55, 20}},
    {"EditFieldPrefix", 1, {135, 250, 130, 20}},
    {"EditFieldSuffix", 1, {135, 280, 130, 20}},
    {"PushButtonWhere", 1, {135, 310, 130, 20}},
    {"StaticText1", 1, {50, 280, 70, 20}},
    {"StaticText2", 1, {50, 310, 70, 20}},
    {"StaticText3", 1, {50, 40, 70, 20}},
    {"StaticText6", 1, {50, 220, 70, 20}},
    {"StaticText7", 1, {50, 250, 70, 20}},
    {"StaticText8", 1, {280, 40, 60, 20}},
    {"StaticText11", 1, {190, 220, 20, 20}},
    {"StaticText12", 1, {280, 220, 60, 20}},
    {"StaticTextWhereValue", 1, {135, 343, 245, 50}},
    {"StaticText13", 2, {50, 40, 70, 20}},
    {"StaticText16", 2, {50, 120, 70, 20}},
    {"EditFieldWatermarkText", 2, {135, 120, 130, 20}},
    {"EditFieldWatermarkSize", 2, {135, 180, 130, 20}},
    {"RectangleWatermarkColor", 2, {135, 210, 130, 20}},
    {"StaticText17", 2, {50, 240, 70, 20}},
    {"ImageWellWatermarkImage", 2, {135, 240, 130, 100}},
    {"PushButtonWatermarkSelectImage", 2, {135, 350, 130, 20}},
    {"StaticText19", 2, {280, 150, 60, 20}},
    {"StaticText20", 2, {280, 210, 60, 20}},
    {"PopupMenuWatermarkFont", 2, {135, 150, 130, 20}},
    {"StaticText22", 1, {280, 190, 60, 20}},
    {"StaticText23", 1, {50, 190, 70, 20}},
    {"StaticText24", 3, {50, 70, 70, 20}},
    {"StaticTextBrightness", 3, {280, 70, 60, 20}},
    {"StaticText26", 3, {50, 100, 70, 20}},
    {"StaticTextContrast", 3, {280, 100, 60, 20}},
    {"PopupMenuRotate", 3, {135, 40, 130, 20}},
    {"StaticTextImage", 2, {280, 240, 100, 20}},
    {"StaticText27", 2, {280, 180, 60, 20}},
    {"PushButtonReset", 3, {135, 350, 130, 20}},
    {"StaticText28", 0, {50, 250, 70, 20}},
    {"StaticText29", 0, {50, 280, 70, 20}},
    {"StaticTextSize", 0, {280, 70, 76, 20}},
    {"StaticTextPDF", 0, {280, 190, 100, 20}},
    {"StaticTextRename", 0, {280, 220, 100, 20}},
    {"StaticTextWhere", 0, {135, 313, 245, 40}},
    {"StaticText30", 0, {50, 40, 70, 20}},
    {"StaticTextSizeText", 0, {20, 70, 100, 20}},
    {"StaticText32", 0, {50, 160, 70, 20}},
    {"PopupMenuFormat", 0, {135, 40, 130, 20}},
    {"StaticText33", 0, {50, 190, 70, 20}},
    {"StaticText34", 0, {50, 220, 70, 20}},
    {"StaticTextTarget", 0, {280, 160, 100, 20}},
    {"PopupMenuSize", 0, {135, 70, 130, 20}},
    {"PopupMenuQuality", 0, {135, 160, 130, 20}},
    {"PopupMenuPDF", 0, {135, 190, 130, 20}},
    {"PopupMenuRename", 0, {135, 220, 130, 20}},
    {"PopupMenuWatermark", 0, {135, 250, 130, 20}},
    {"PopupMenuWhere", 0, {135, 280, 130, 20}},
    {"StaticTextPercentage", 0, {280, 70, 70, 20}}, // moved from 318 by its Open
    {"PopupMenuSizeMode", 0, {135, 100, 130, 20}},
    {"StaticText38", 0, {50, 100, 70, 20}},
    {"StaticText41", 3, {50, 40, 70, 20}},
    {"SliderContrast", 3, {135, 105, 130, 16}},
    {"SliderBrightness", 3, {135, 75, 130, 16}},
    {"StaticText44", 0, {50, 130, 70, 20}},
    {"StaticTextCrop", 0, {280, 130, 100, 20}},
    {"StaticText4", 1, {50, 100, 70, 20}},
    {"StaticText42", 1, {280, 130, 60, 20}},
    {"StaticText45", 1, {190, 130, 20, 20}},
    {"StaticText9", 1, {280, 68, 60, 20}},
    {"PopupMenuCrop", 0, {135, 130, 130, 20}},
    {"ListBoxMedia", 4, {25, 70, 345, 190}},
    {"PushButtonMediaAdd", 4, {60, 280, 130, 20}},
    {"PushButtonMediaSelectAll", 4, {60, 340, 130, 20}},
    {"ImageWellMedia", 4, {210, 270, 130, 100}},
    {"StaticText46", 4, {50, 40, 70, 20}},
    {"PopupMenuMediaPath", 4, {135, 40, 130, 20}},
    {"PushButtonMediaAddSelected", 4, {60, 308, 130, 20}},
    {"CheckBoxCropScale", 1, {135, 160, 205, 20}},
    {"EditFieldCropHeight", 1, {210, 100, 55, 20}},
    {"StaticText47", 1, {190, 100, 20, 20}},
    {"StaticText43", 1, {280, 100, 60, 20}},
    {"CheckBoxMedia", 4, {100, 370, 200, 20}},
    {"StaticTextWhereNote", 0, {280, 280, 100, 20}},
    {"PushButtonSaveSettingsAs", -1, {60, 405, 130, 20}},
    {"PushButtonSaveSettings", -1, {210, 405, 130, 20}},
};

// Maps the control's own origin into the window's coordinates and pairs it with the control's
// size, so the result does not depend on how deeply it is nested. For example, a control at (5, 5)
// inside a page whose origin lies at (130, 35) in the window gives a rect starting at (135, 40).
QRect boundsInWindow(const QWidget *control, const QWidget *window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

} // namespace

// The test stores WindowOptionsVisible false before open(), so the window is created but stays
// hidden. Its size, title, every control in kLayout and the nine position buttons are then checked
// offscreen.
TEST_F(OptionsTest, CreatedInvisibleWithEveryControlByNameOnItsPageAndPlace)
{
    root().SetBoolean("WindowOptionsVisible", false); // the main window then leaves it hidden
    WindowOptions &w = open();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(400, 435));
    EXPECT_EQ(w.windowTitle(), "Options — LumenCrafter 2");
    // kLayout plus the nine position buttons must make 98 controls, so the table holds 89 entries.
    // Adding or removing a table row without adjusting this count fails here first.
    EXPECT_EQ(std::size(kLayout) + 9, 98u);
    for (const Placement &p : kLayout) {
        SCOPED_TRACE(p.name);
        // findChild searches recursively, so controls inside tab pages are found too. An ASSERT
        // inside the loop returns from the whole test body, not just this iteration.
        const auto *control = w.findChild<QWidget *>(QString::fromLatin1(p.name));
        ASSERT_NE(control, nullptr);
        // A check box is wider than its design width where its caption needs it, no more.
        QRect expected = p.bounds;
        // For example, CheckBoxCropScale has a design width of 205. If its sizeHint is 230 wide,
        // 230 is expected; if the hint is 180, 205 stays.
        if (qobject_cast<const QCheckBox *>(control))
            expected.setWidth(std::max(expected.width(), control->sizeHint().width()));
        EXPECT_EQ(boundsInWindow(control, &w), expected);
        // isAncestorOf accepts any depth below the page widget. Entries with page -1 must instead
        // be direct children of the window itself.
        if (p.page >= 0)
            EXPECT_TRUE(w.TabPanelPages->page(p.page)->isAncestorOf(control));
        else
            EXPECT_EQ(control->parentWidget(), &w);
    }
    // All nine buttons share the object name RadioButtonPosition, so this count is what proves
    // there are exactly nine. The index accessor below tells them apart.
    const QList<RadioButtonPosition *> buttons = w.findChildren<RadioButtonPosition *>("RadioButtonPosition");
    ASSERT_EQ(buttons.size(), 9);
    // Indices 1 to 9 run row by row over a 3 by 3 grid.
    for (int index = 1; index <= 9; ++index) {
        const RadioButtonPosition *button = w.positionButton(index);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->index(), index);
        // The rows are not evenly spaced (40, 61, 81). For example, index 6 gives row 1 and column
        // 2, so the button is expected at x 170 + 40 = 210, y 61, 20 by 20.
        const int row = (index - 1) / 3, column = (index - 1) % 3;
        EXPECT_EQ(boundsInWindow(button, &w), QRect(170 + 20 * column, (const int[]){40, 61, 81}[row], 20, 20));
    }
    // Indices outside 1 to 9 give no button rather than a wrapped or clamped one.
    EXPECT_EQ(w.positionButton(0), nullptr);
    EXPECT_EQ(w.positionButton(10), nullptr);
    // The members are the named controls.
    EXPECT_EQ(w.PopupMenuCrop->objectName(), "PopupMenuCrop");
    EXPECT_EQ(w.EditFieldPrefix->objectName(), "EditFieldPrefix");
}

// Checks values that come from the controls' design rather than from any stored key: tab page,
// menu rows, slider ranges, hidden labels and the field masks.
TEST_F(OptionsTest, DesignValuesOfANewWindow)
{
    WindowOptions &w = open();
    EXPECT_EQ(w.TabPanelPages->Value(), 0);
    // Rows 2 and 3 of the crop menu are checked by index, so reordering its rows breaks this test.
    EXPECT_EQ(w.PopupMenuCrop->ListCount(), 4);
    EXPECT_EQ(w.PopupMenuCrop->List(2), "Crop by Size");
    EXPECT_EQ(w.PopupMenuCrop->List(3), "Crop by Ratio");
    EXPECT_EQ(w.PopupMenuRotate->ListIndex(), 0);
    EXPECT_FALSE(w.CheckBoxMedia->isChecked());
    EXPECT_FALSE(w.PushButtonMediaAdd->isEnabled());
    EXPECT_FALSE(w.PushButtonReset->isEnabled());
    EXPECT_EQ(w.SliderBrightness->minimum(), -50);
    EXPECT_EQ(w.SliderBrightness->maximum(), 50);
    EXPECT_EQ(w.SliderContrast->pageStep(), 20);
    // With tracking off, a QSlider emits valueChanged only when the handle is released, not while
    // it is dragged.
    EXPECT_FALSE(w.SliderContrast->hasTracking());
    // After open() these summary labels stay hidden for the restored default rows.
    for (QWidget *label : {static_cast<QWidget *>(w.StaticTextSize), static_cast<QWidget *>(w.StaticTextPercentage),
                           static_cast<QWidget *>(w.StaticTextCrop), static_cast<QWidget *>(w.StaticTextTarget),
                           static_cast<QWidget *>(w.StaticTextPDF), static_cast<QWidget *>(w.StaticTextRename)})
        EXPECT_TRUE(label->isHidden()) << label->objectName().toStdString();
    // The masks admit digits only, up to the mask's length.
    for (auto [field, digits] : {std::pair{w.EditFieldSizePixels, 4}, {w.EditFieldCropRatio1, 2}, {w.EditFieldPDFto, 3},
                                 {w.EditFieldWatermarkSize, 2}}) {
        // validate may change both text and cursor position, so text is set afresh before each
        // call.
        int pos = 0;
        // For example, with 4 digits "9999" is Acceptable, "99999" is Invalid for being one digit
        // too long, and "1a" is Invalid for the letter.
        QString text = QString(digits, '9');
        EXPECT_EQ(field->validator()->validate(text, pos), QValidator::Acceptable);
        text = QString(digits + 1, '9');
        EXPECT_EQ(field->validator()->validate(text, pos), QValidator::Invalid);
        text = "1a";
        EXPECT_EQ(field->validator()->validate(text, pos), QValidator::Invalid);
    }
    // The prefix field takes any text, since it has no validator.
    EXPECT_EQ(w.EditFieldPrefix->validator(), nullptr);
}

// Only constructs a window without calling open(). The constructor alone must write no key and
// leave the state's action unchanged.
TEST_F(OptionsTest, BuildingTheControlsStoresNothingAndRequestsNoPreview)
{
    // A fresh store is needed, because the start-up store already holds keys and its count could
    // not show writes.
    freshStore("empty.plist");
    // The action is cleared, so that any value appearing in it afterwards would show up in the
    // check below.
    app_->state().setAction(QString());
    // This stack window is destroyed at the end of the test body, before TearDown ends the App.
    WindowOptions unopened(*app_);
    EXPECT_EQ(root().count(), 0);
    EXPECT_EQ(app_->state().action(), QString());
}

// After a first open() every option key holds its default. The fallbacks ("missing", -99, false,
// black) differ from all the defaults, so a key that was never written fails the check.
TEST_F(OptionsTest, FirstCreationStoresEveryOptionWithItsDefault)
{
    open();
    const QString desktop = SpecialFolders::Desktop();
    const std::pair<const char *, QString> strings[] = {
        {"SSize", "640"},           {"SSizeMode", "Auto"},          {"SFormat", "JPG"},       {"SQuality", "High"},
        {"SPDF", "All Pages"},      {"SRename", "Same as Original"}, {"SWatermark", "None"},   {"SWhere", "Default"},
        {"SCrop", "No Cropping"},   {"CPrefix", "tmb"},              {"CSuffix", "tmb"},       {"Where", desktop},
        {"WatermarkFont", "Helvetica"}, {"WatermarkImage", SpecialFolders::System()},
        {"WatermarkText", WindowOptions::defaultWatermarkText()},
    };
    for (const auto &[key, value] : strings)
        EXPECT_EQ(root().GetString(key, "missing"), value) << key;
    const std::pair<const char *, int> integers[] = {
        {"CSizePixels", 640}, {"CPercentage", 50}, {"CTarget", 50},     {"CPDFfrom", 1},          {"CPDFto", 1},
        {"CCropWidth", 400},  {"CCropHeight", 400}, {"CCropRatio1", 1}, {"CCropRatio2", 1},       {"WatermarkSize", 10},
        {"WatermarkPosition", 9}, {"IBrightness", 0}, {"IContrast", 0},
    };
    for (const auto &[key, value] : integers)
        EXPECT_EQ(root().GetInteger(key, -99), value) << key;
    EXPECT_TRUE(root().GetBoolean("CropScale", false));
    EXPECT_EQ(root().GetColor("WatermarkTextColor", Qt::black), QColor(220, 40, 20));
    // The record is prefilled with values unlike any expected ones, so GetWindow has to overwrite
    // them. Only title, width and height are checked; left and top are not.
    WindowRecord record{"none", 1, 2, 3, 4};
    root().GetWindow("WindowOptions", record);
    EXPECT_EQ(record.title, "Options — LumenCrafter 2");
    EXPECT_EQ(record.width, 400);
    EXPECT_EQ(record.height, 435);
}

// The stored defaults SSize "640" and SSizeMode "Auto" come back as rows 3 and 2 of their menus.
TEST_F(OptionsTest, FirstCreationShowsTheDefaults)
{
    WindowOptions &w = open();
    EXPECT_EQ(w.PopupMenuSize->ListIndex(), 3);
    EXPECT_EQ(w.PopupMenuSizeMode->ListIndex(), 2);
    EXPECT_EQ(w.StaticTextSizeText->text(), "max. size");
    EXPECT_EQ(w.PopupMenuFormat->Text(), "JPG");
    EXPECT_EQ(w.PopupMenuQuality->Text(), "High");
    EXPECT_EQ(w.PopupMenuPDF->ListIndex(), 0);
    EXPECT_EQ(w.PopupMenuRename->ListIndex(), 0);
    EXPECT_EQ(w.PopupMenuWatermark->ListIndex(), 0);
    EXPECT_EQ(w.PopupMenuWhere->ListIndex(), 0);
    EXPECT_EQ(w.PopupMenuCrop->ListIndex(), 0);
    EXPECT_EQ(w.EditFieldSizePixels->text(), "640");
    EXPECT_EQ(w.StaticTextSize->text(), "640 pixels");
    EXPECT_EQ(w.StaticTextPercentage->text(), "50%");
    EXPECT_EQ(w.StaticTextTarget->text(), "50 kb");
    EXPECT_EQ(w.StaticTextPDF->text(), "page 1 - 1");
    // With rename "Same as Original" the rename summary stays hidden.
    EXPECT_TRUE(w.StaticTextRename->isHidden());
    EXPECT_EQ(w.EditFieldPrefix->text(), "tmb");
    // The label shows the Where row's caption, while StaticTextWhereValue shows the stored Where
    // folder, the desktop.
    EXPECT_EQ(w.StaticTextWhere->text(), "LumenCrafter Pictures");
    EXPECT_EQ(w.StaticTextWhereNote->text(), "");
    EXPECT_EQ(w.StaticTextWhereValue->text(), SpecialFolders::Desktop());
    EXPECT_TRUE(w.positionButton(9)->isChecked());
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(220, 40, 20));
    EXPECT_TRUE(w.ImageWellWatermarkImage->Image().isNull());
    EXPECT_EQ(w.StaticTextImage->text(), "");
    EXPECT_EQ(w.StaticTextBrightness->text(), "0");
    EXPECT_EQ(w.StaticTextContrast->text(), "0");
    // Only a non-empty font list is required, not particular entries.
    EXPECT_GT(w.PopupMenuWatermarkFont->ListCount(), 0);
}

// Each case opens a window and sends the key press straight to it. In every case the event must
// come back unaccepted, and the window must be gone only for Ctrl+W with or without Shift.
TEST_F(OptionsTest, CtrlWClosesAndTheKeyIsNotConsumed)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        bool closes;
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::Key_W, true},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, true},
        {Qt::NoModifier, Qt::Key_W, false},
        {Qt::ControlModifier, Qt::Key_J, false}, // a Ctrl key that is no menu shortcut
    };
    for (const Case &c : cases) {
        // Every case starts with a newly created window, since any window left open is closed at
        // the end of the iteration.
        open();
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(window_, &event);
        // The press stays unaccepted even when it closes the window.
        EXPECT_FALSE(event.isAccepted()) << int(c.key) << " " << int(c.modifiers);
        // The deferred delete is flushed so that the QPointer window_ reads null once a closing
        // window has been deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window_.isNull(), c.closes) << int(c.key) << " " << int(c.modifiers);
        EXPECT_EQ(app_->hasOptionsWindow(), !c.closes);
        // A QPointer converts to false after its object is deleted, so this closes only a window
        // that survived the key.
        if (window_)
            closeWindow();
    }
}

// Changes are made through the controls on one window, which is then closed and deleted. A second
// window must restore each option from its stored key. The tab page and CheckBoxMedia are the
// exceptions: they come back at their design values.
TEST_F(OptionsTest, ReCreatedAfterACloseWithEveryOptionRestoredFromItsKey)
{
    WindowOptions &first = open();
    // Change options through the controls, as a user would.
    first.PopupMenuSize->setListIndex(12);
    first.PopupMenuSizeMode->setListIndex(1);
    first.PopupMenuFormat->setListIndex(1);
    first.PopupMenuQuality->setListIndex(5);
    first.PopupMenuPDF->setListIndex(2);
    first.PopupMenuRename->setListIndex(4);
    first.PopupMenuWatermark->setListIndex(7);
    first.PopupMenuWhere->setListIndex(1);
    first.PopupMenuCrop->setListIndex(3);
    first.EditFieldSizePixels->setText("1200");
    first.EditFieldSizePercentage->setText("75");
    first.EditFieldCropWidth->setText("300");
    first.EditFieldCropHeight->setText("200");
    first.EditFieldCropRatio1->setText("16");
    first.EditFieldCropRatio2->setText("9");
    first.EditFieldSizeTarget->setText("20");
    first.EditFieldPDFfrom->setText("2");
    first.EditFieldPDFto->setText("5");
    first.EditFieldPrefix->setText("pre_");
    first.EditFieldSuffix->setText("_suf");
    first.EditFieldWatermarkText->setText("mine");
    first.EditFieldWatermarkSize->setText("24");
    // click() acts like a press by the user, so button 4 becomes the checked position and button 9
    // is unchecked.
    first.positionButton(4)->click();
    first.CheckBoxCropScale->setChecked(false);
    first.CheckBoxMedia->setChecked(true);
    // Page 2 is chosen so that a restored page would show up: the new window is expected back on
    // page 0.
    first.TabPanelPages->setValue(2);
    // closeWindow flushes the deferred delete, so App has no options window and the next open()
    // builds a new one.
    closeWindow();
    ASSERT_TRUE(window_.isNull());

    WindowOptions &w = open();
    EXPECT_EQ(w.TabPanelPages->Value(), 0);
    // Row 12 of the size menu reads "Custom", with the typed 1200 kept in EditFieldSizePixels.
    EXPECT_EQ(w.PopupMenuSize->Text(), "Custom");
    EXPECT_EQ(w.PopupMenuSizeMode->ListIndex(), 1);
    EXPECT_EQ(w.PopupMenuFormat->Text(), "PNG");
    EXPECT_EQ(w.PopupMenuQuality->Text(), "Target Size");
    EXPECT_EQ(w.PopupMenuPDF->Text(), "Custom");
    EXPECT_EQ(w.PopupMenuRename->Text(), "Prefix and Suffix");
    EXPECT_EQ(w.PopupMenuWatermark->Text(), "Text");
    EXPECT_EQ(w.PopupMenuWhere->Text(), "Same as Original");
    EXPECT_EQ(w.PopupMenuCrop->Text(), "Crop by Ratio"); // restored from SCrop as well
    // PopupMenuSize must come back disabled after the restore.
    EXPECT_FALSE(w.PopupMenuSize->isEnabled());
    // The crop summary joins the two ratio fields with " : ", as 16 and 9 give "16 : 9".
    EXPECT_EQ(w.StaticTextCrop->text(), "16 : 9");
    EXPECT_EQ(w.EditFieldSizePixels->text(), "1200");
    EXPECT_EQ(w.EditFieldSizePercentage->text(), "75");
    EXPECT_EQ(w.EditFieldCropWidth->text(), "300");
    EXPECT_EQ(w.EditFieldCropHeight->text(), "200");
    EXPECT_EQ(w.EditFieldCropRatio1->text(), "16");
    EXPECT_EQ(w.EditFieldCropRatio2->text(), "9");
    EXPECT_EQ(w.EditFieldSizeTarget->text(), "20");
    EXPECT_EQ(w.EditFieldPDFfrom->text(), "2");
    EXPECT_EQ(w.EditFieldPDFto->text(), "5");
    EXPECT_EQ(w.EditFieldPrefix->text(), "pre_");
    EXPECT_EQ(w.EditFieldSuffix->text(), "_suf");
    // The rename summary joins prefix and suffix with ", ".
    EXPECT_EQ(w.StaticTextRename->text(), "pre_, _suf");
    EXPECT_EQ(w.EditFieldWatermarkText->text(), "mine");
    EXPECT_EQ(w.EditFieldWatermarkSize->text(), "24");
    EXPECT_TRUE(w.positionButton(4)->isChecked());
    EXPECT_FALSE(w.positionButton(9)->isChecked());
    EXPECT_FALSE(w.CheckBoxCropScale->isChecked());
    EXPECT_FALSE(w.CheckBoxMedia->isChecked()); // no stored option: the design value
}

// With KeepTogether false the stored record is used as the window's geometry. A move must then
// write the new position back under the same key.
TEST_F(OptionsTest, WindowRecordRestoredAndWrittenWhenMoved)
{
    root().SetBoolean("KeepTogether", false); // no docking at the main window
    root().SetWindow("WindowOptions", WindowRecord{"   ", 120, 90, 400, 435});
    WindowOptions &w = open();
    EXPECT_EQ(w.geometry(), QRect(120, 90, 400, 435));
    w.move(w.pos() + QPoint(30, 20));
    // The move event is sent by hand, so the record is written at once without running the event
    // loop. 120 + 30 and 90 + 20 give the expected 150 and 110.
    QMoveEvent moved(w.pos(), w.pos() - QPoint(30, 20));
    QCoreApplication::sendEvent(&w, &moved);
    WindowRecord record;
    root().GetWindow("WindowOptions", record);
    EXPECT_EQ(QRect(record.left, record.top, record.width, record.height), QRect(150, 110, 400, 435));
}

// A record far off screen, only 10 wide and 2000 tall, must still give the 400 by 435 design size
// and a window lying wholly inside the primary screen's available area.
TEST_F(OptionsTest, RestoredBoundsStayOnTheScreenAndWithinTheSizeLimits)
{
    root().SetBoolean("KeepTogether", false);
    root().SetWindow("WindowOptions", WindowRecord{"   ", -5000, 90000, 10, 2000});
    WindowOptions &w = open();
    EXPECT_EQ(w.size(), QSize(400, 435));
    const QScreen *screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->availableGeometry().contains(w.geometry()));
}

TEST_F(OptionsTest, CtrlWInAFieldClosesTheWindowToo)
{
    WindowOptions &w = open();
    // keyClick sends press and release to the focused-on field itself. The shortcut must still
    // close the whole window rather than stay in the field.
    QTest::keyClick(w.EditFieldPrefix, Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_.isNull());
    EXPECT_FALSE(app_->hasOptionsWindow());
}

// A first window is opened and closed, so the store already holds every default. The window made
// by hand is then connected before its open() runs, so previews raised by the Open handlers are
// counted. Only the three rows whose selection changes may raise one.
TEST_F(OptionsTest, CreationRaisesOnlyTheChangesOfTheRowsItSelects)
{
    open();
    closeWindow();
    // A window made by hand, watched from before its Open handlers run.
    QPointer<WindowOptions> watched = new WindowOptions(*app_);
    int previews = 0;
    QObject::connect(watched, &WindowOptions::previewRequested, watched, [&previews] { ++previews; });
    watched->open();
    // The size row "640", position button 9 and the kind "None"; the mode row ("Auto" is the
    // design row), the crop row ("No cropping") and the missing font raise nothing.
    EXPECT_EQ(previews, 3);
    // Reselecting the design row "Auto" leaves the stored mode as it was.
    EXPECT_EQ(root().GetString("SSizeMode", ""), "Auto");
    // The hand-made window is not App's, so the test deletes it itself.
    delete watched.data();
}

// With the "Default" preset the save button is disabled. Once a stored preset is selected in the
// main window, a newly created options window enables it.
TEST_F(OptionsTest, SaveSettingsIsEnabledForAStoredPresetOnly)
{
    WindowOptions &w = open();
    EXPECT_FALSE(w.PushButtonSaveSettings->isEnabled()); // "Default"
    closeWindow();
    PopupMenu &presets = *app_->mainWindow().PopupMenuPresets;
    presets.AddSeparator();
    presets.AddRow("Holiday");
    // Blocking the menu's signals keeps the main window's change handler from running. The new
    // options window sees the selection only when it is created.
    const QSignalBlocker quiet(&presets);
    presets.setListIndex(presets.ListCount() - 1);
    WindowOptions &again = open();
    EXPECT_TRUE(again.PushButtonSaveSettings->isEnabled());
}
