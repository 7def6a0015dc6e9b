// The option fields and pop-ups: minimums applied when a field is left, the summary labels,
// the size mode chosen by the crop box, the page range kept in order, and stored captions in
// another letter case.
#include "OptionsFixture.h"

#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"

#include <QTest>

using Field = EditField *WindowOptions::*;
using Popup = PopupMenu *WindowOptions::*;
using Label = StaticText *WindowOptions::*;

TEST_F(OptionsTest, FieldsRaiseTheirMinimumWhenLeftAndStoreEveryKeystroke)
{
    // Each case types text into a field, checks the stored integer, leaves the field, then checks
    // what is shown and stored.
    struct Case {
        Field field;
        const char *key;
        const char *typed;
        int storedWhileTyping;
        const char *shownAfterLeaving;
        int storedAfterLeaving;
    };
    // The minimums seen here are 32 for pixel size and crop sides, 8 for the target, 4 for
    // watermark size, and 1 for ratios and the first PDF page. Percentage has none. Typed text is
    // stored as is, with empty stored as 0 and "0012" as 12, and only leaving raises it.
    const Case cases[] = {
        {&WindowOptions::EditFieldSizePixels, "CSizePixels", "12", 12, "32", 32},
        {&WindowOptions::EditFieldSizePixels, "CSizePixels", "", 0, "32", 32},
        {&WindowOptions::EditFieldSizePixels, "CSizePixels", "32", 32, "32", 32},
        {&WindowOptions::EditFieldSizeTarget, "CTarget", "7", 7, "8", 8},
        {&WindowOptions::EditFieldSizeTarget, "CTarget", "", 0, "8", 8},
        {&WindowOptions::EditFieldSizeTarget, "CTarget", "99", 99, "99", 99},
        {&WindowOptions::EditFieldWatermarkSize, "WatermarkSize", "3", 3, "4", 4},
        {&WindowOptions::EditFieldWatermarkSize, "WatermarkSize", "", 0, "4", 4},
        {&WindowOptions::EditFieldCropWidth, "CCropWidth", "31", 31, "32", 32},
        {&WindowOptions::EditFieldCropHeight, "CCropHeight", "", 0, "32", 32},
        {&WindowOptions::EditFieldCropHeight, "CCropHeight", "1500", 1500, "1500", 1500},
        {&WindowOptions::EditFieldCropRatio1, "CCropRatio1", "0", 0, "1", 1},
        {&WindowOptions::EditFieldCropRatio2, "CCropRatio2", "", 0, "1", 1},
        {&WindowOptions::EditFieldCropRatio2, "CCropRatio2", "16", 16, "16", 16},
        {&WindowOptions::EditFieldPDFfrom, "CPDFfrom", "0", 0, "1", 1},
        {&WindowOptions::EditFieldSizePercentage, "CPercentage", "0", 0, "0", 0}, // no minimum
        {&WindowOptions::EditFieldSizePixels, "CSizePixels", "0012", 12, "32", 32},
    };
    WindowOptions &w = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " typed '" + c.typed + "'");
        // Pointer-to-member access picks the field that this case names.
        EditField *field = w.*c.field;
        field->setText(c.typed);
        // Default -1 tells an absent key apart from a stored 0.
        EXPECT_EQ(root().GetInteger(c.key, -1), c.storedWhileTyping);
        leave(field);
        EXPECT_EQ(field->text(), c.shownAfterLeaving);
        EXPECT_EQ(root().GetInteger(c.key, -1), c.storedAfterLeaving);
        field->setText("55"); // back to a value no case starts from
    }
}

TEST_F(OptionsTest, TypingThroughTheMaskStoresDigitsOnly)
{
    WindowOptions &w = open();
    w.EditFieldCropRatio1->clear();
    QTest::keyClicks(w.EditFieldCropRatio1, "4x56");
    // The mask drops the letter and takes no third digit, so "4x56" keeps only "45".
    EXPECT_EQ(w.EditFieldCropRatio1->text(), "45");
    EXPECT_EQ(root().GetInteger("CCropRatio1", -1), 45);
}

TEST_F(OptionsTest, SummaryLabelsShowTheValuesBehindTheChoices)
{
    // Each case acts on a new window and names a summary label, the text it should show and
    // whether it is shown.
    struct Case {
        const char *what;
        std::function<void(WindowOptions &)> act;
        Label label;
        QString text;
        bool shown;
    };
    // Hidden labels keep their last text, such as the defaults "640 pixels", "400 x 400", "page 1
    // - 1" and "50 kb". Text typed into a field shows as typed ("05 kb"). The crop label is
    // written "WxH" after the width field changes and "W x H" after the height field changes. A
    // field that belongs to another mode leaves the label unchanged ("tmb", "400 x 400").
    const Case cases[] = {
        {"custom size", [](WindowOptions &w) { w.PopupMenuSize->selectCaption("Custom"); w.EditFieldSizePixels->setText("800"); },
         &WindowOptions::StaticTextSize, "800 pixels", true},
        {"percentage", [](WindowOptions &w) { w.PopupMenuSize->selectCaption("Percentage"); w.EditFieldSizePercentage->setText("75"); },
         &WindowOptions::StaticTextPercentage, "75%", true},
        {"percentage caption", [](WindowOptions &w) { w.PopupMenuSize->selectCaption("Percentage"); },
         &WindowOptions::StaticTextSizeText, "scale", true},
        {"fixed size hides the size summary", [](WindowOptions &w) { w.PopupMenuSize->selectCaption("Custom"); w.PopupMenuSize->selectCaption("800"); },
         &WindowOptions::StaticTextSize, "640 pixels", false},
        {"mode row 0", [](WindowOptions &w) { w.PopupMenuSize->selectCaption("800"); w.PopupMenuSizeMode->setListIndex(0); },
         &WindowOptions::StaticTextSizeText, "max. width", true},
        {"mode row 1", [](WindowOptions &w) { w.PopupMenuSizeMode->setListIndex(1); },
         &WindowOptions::StaticTextSizeText, "max. height", true},
        {"same as original sets max. width", [](WindowOptions &w) { w.PopupMenuSize->setListIndex(0); },
         &WindowOptions::StaticTextSizeText, "max. width", true},
        {"crop by size", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); },
         &WindowOptions::StaticTextCrop, "400 x 400", true},
        {"crop width typed", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); w.EditFieldCropHeight->setText("480"); w.EditFieldCropWidth->setText("64"); },
         &WindowOptions::StaticTextCrop, "64x480", true},
        {"crop height typed", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); w.EditFieldCropWidth->setText("640"); w.EditFieldCropHeight->setText("48"); },
         &WindowOptions::StaticTextCrop, "640 x 48", true},
        {"crop width emptied", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); w.EditFieldCropHeight->setText("480"); w.EditFieldCropWidth->setText(""); },
         &WindowOptions::StaticTextCrop, "0x480", true},
        {"ratio typed in size mode leaves the size", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); w.EditFieldCropRatio1->setText("4"); },
         &WindowOptions::StaticTextCrop, "400 x 400", true},
        {"crop by ratio", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(3); w.EditFieldCropRatio1->setText("4"); w.EditFieldCropRatio2->setText("3"); },
         &WindowOptions::StaticTextCrop, "4 : 3", true},
        {"no cropping hides", [](WindowOptions &w) { w.PopupMenuCrop->setListIndex(2); w.PopupMenuCrop->setListIndex(0); },
         &WindowOptions::StaticTextCrop, "400 x 400", false},
        {"pdf range", [](WindowOptions &w) { w.PopupMenuPDF->selectCaption("Custom"); w.EditFieldPDFfrom->setText("3"); w.EditFieldPDFto->setText("7"); },
         &WindowOptions::StaticTextPDF, "page 3-7", true},
        {"pdf range of 007", [](WindowOptions &w) { w.PopupMenuPDF->selectCaption("Custom"); w.EditFieldPDFto->setText("007"); },
         &WindowOptions::StaticTextPDF, "page 1-7", true},
        {"all pages hides", [](WindowOptions &w) { w.PopupMenuPDF->selectCaption("Custom"); w.PopupMenuPDF->selectCaption("All Pages"); },
         &WindowOptions::StaticTextPDF, "page 1 - 1", false},
        {"prefix and suffix", [](WindowOptions &w) { w.EditFieldPrefix->setText("pre"); w.EditFieldSuffix->setText("thm"); w.PopupMenuRename->setListIndex(4); },
         &WindowOptions::StaticTextRename, "pre, thm", true},
        {"prefix", [](WindowOptions &w) { w.EditFieldPrefix->setText("pre"); w.PopupMenuRename->setListIndex(2); },
         &WindowOptions::StaticTextRename, "pre", true},
        {"suffix", [](WindowOptions &w) { w.EditFieldSuffix->setText("thm"); w.PopupMenuRename->setListIndex(3); },
         &WindowOptions::StaticTextRename, "thm", true},
        {"empty prefix", [](WindowOptions &w) { w.PopupMenuRename->setListIndex(4); w.EditFieldSuffix->setText("thm"); w.EditFieldPrefix->setText(""); },
         &WindowOptions::StaticTextRename, ", thm", true},
        {"prefix typed in suffix mode", [](WindowOptions &w) { w.PopupMenuRename->setListIndex(3); w.EditFieldPrefix->setText("abc"); },
         &WindowOptions::StaticTextRename, "tmb", true},
        {"same as original hides", [](WindowOptions &w) { w.PopupMenuRename->setListIndex(2); w.PopupMenuRename->setListIndex(0); },
         &WindowOptions::StaticTextRename, "tmb", false},
        {"target size", [](WindowOptions &w) { w.PopupMenuQuality->selectCaption("Target Size"); w.EditFieldSizeTarget->setText("64"); },
         &WindowOptions::StaticTextTarget, "64 kb", true},
        {"target emptied", [](WindowOptions &w) { w.PopupMenuQuality->selectCaption("Target Size"); w.EditFieldSizeTarget->setText(""); },
         &WindowOptions::StaticTextTarget, " kb", true},
        {"target as typed", [](WindowOptions &w) { w.PopupMenuQuality->selectCaption("Target Size"); w.EditFieldSizeTarget->setText("05"); },
         &WindowOptions::StaticTextTarget, "05 kb", true},
        {"another quality hides", [](WindowOptions &w) { w.PopupMenuQuality->selectCaption("Target Size"); w.PopupMenuQuality->selectCaption("Low"); },
         &WindowOptions::StaticTextTarget, "50 kb", false},
        {"default destination", [](WindowOptions &w) { w.PopupMenuWhere->setListIndex(1); w.PopupMenuWhere->setListIndex(0); },
         &WindowOptions::StaticTextWhere, "LumenCrafter Pictures", true},
        {"same as original destination", [](WindowOptions &w) { w.PopupMenuWhere->setListIndex(1); },
         &WindowOptions::StaticTextWhereNote, "'Save As…' only", true},
        {"note cleared", [](WindowOptions &w) { w.PopupMenuWhere->setListIndex(1); w.PopupMenuWhere->setListIndex(3); },
         &WindowOptions::StaticTextWhereNote, "", true},
        {"custom destination", [](WindowOptions &w) { w.PopupMenuWhere->setListIndex(3); },
         &WindowOptions::StaticTextWhere, "Desktop", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new window and, at the end of each case, a new store keep one case's stored choices
        // out of the next.
        WindowOptions &w = open();
        c.act(w);
        EXPECT_EQ((w.*c.label)->text(), c.text);
        // The window is never shown, so isVisible() would be false for every label. isHidden()
        // reads the label's own hidden flag.
        EXPECT_EQ(!(w.*c.label)->isHidden(), c.shown);
        closeWindow();
        freshStore("fresh.plist"); // every case from the defaults
    }
}

TEST_F(OptionsTest, SizeChoicesEnableTheModeAndCropDisablesBothSizePopups)
{
    WindowOptions &w = open();
    // Row 0, "Same as Original", stores "Max. Width" as the mode and disables the mode pop-up.
    // "Percentage" disables it too, and "Custom" enables it.
    w.PopupMenuSize->setListIndex(0);
    EXPECT_EQ(root().GetString("SSizeMode", ""), "Max. Width");
    EXPECT_FALSE(w.PopupMenuSizeMode->isEnabled());
    w.PopupMenuSize->selectCaption("Percentage");
    EXPECT_FALSE(w.PopupMenuSizeMode->isEnabled());
    w.PopupMenuSize->selectCaption("Custom");
    EXPECT_TRUE(w.PopupMenuSizeMode->isEnabled());
    // Crop by ratio disables both size pop-ups.
    w.PopupMenuCrop->setListIndex(3);
    EXPECT_FALSE(w.PopupMenuSize->isEnabled());
    EXPECT_FALSE(w.PopupMenuSizeMode->isEnabled());
    EXPECT_EQ(root().GetString("SCrop", ""), "Crop by Ratio");
    // Re-enabled by hand so row 0 can be chosen. That shows the crop choice enabling the mode even
    // where row 0 alone would disable it.
    w.PopupMenuSize->setEnabled(true);
    w.PopupMenuSize->setListIndex(0);
    w.PopupMenuCrop->setListIndex(0); // "No cropping" enables both, whatever the size row
    EXPECT_TRUE(w.PopupMenuSize->isEnabled());
    EXPECT_TRUE(w.PopupMenuSizeMode->isEnabled());
    EXPECT_EQ(root().GetString("SCrop", ""), "No cropping");
}

TEST_F(OptionsTest, LeavingACropSizeFieldChoosesTheSizeModeByTheLongerSide)
{
    struct Case {
        const char *width, *height;
        bool leaveWidth;
        int modeRow;
    };
    const Case cases[] = {
        {"400", "400", true, 1},  {"400", "400", false, 0}, {"640", "480", true, 0}, {"640", "480", false, 0},
        {"480", "640", true, 1},  {"480", "640", false, 1}, {"10", "480", true, 1}, // 10 is raised to 32 first
    };
    WindowOptions &w = open();
    const QString modes[] = {"Max. Width", "Max. Height"};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + (c.leaveWidth ? " width" : " height"));
        w.PopupMenuSizeMode->setListIndex(2); // "Max. Size" chosen before: replaced, also under "No cropping"
        w.EditFieldCropWidth->setText(c.width);
        w.EditFieldCropHeight->setText(c.height);
        resetCounts();
        leave(c.leaveWidth ? w.EditFieldCropWidth : w.EditFieldCropHeight);
        EXPECT_EQ(w.PopupMenuSizeMode->ListIndex(), c.modeRow);
        EXPECT_EQ(root().GetString("SSizeMode", ""), modes[c.modeRow]);
        EXPECT_EQ(previews_, 2); // the mode's change and the field's own request
    }
}

TEST_F(OptionsTest, LeavingAPageFieldKeepsTheRangeInOrder)
{
    struct Case {
        const char *from, *to;
        bool leaveFrom;
        const char *fromAfter, *toAfter;
    };
    // When from > to, leaving "from" lowers it to "to", and leaving "to" raises it to "from".
    // Examples: 5–3 becomes 3–3 or 5–5. An empty "from" becomes the minimum 1. An empty "to" takes
    // the value of "from".
    const Case cases[] = {
        {"5", "3", true, "3", "3"}, {"5", "3", false, "5", "5"}, {"", "4", true, "1", "4"},
        {"3", "", false, "3", "3"}, {"2", "9", true, "2", "9"},   {"200", "300", false, "200", "300"},
        {"4", "4", true, "4", "4"},
    };
    WindowOptions &w = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to + (c.leaveFrom ? " from" : " to"));
        w.EditFieldPDFfrom->setText(c.from);
        w.EditFieldPDFto->setText(c.to);
        resetCounts();
        leave(c.leaveFrom ? w.EditFieldPDFfrom : w.EditFieldPDFto);
        EXPECT_EQ(w.EditFieldPDFfrom->text(), c.fromAfter);
        EXPECT_EQ(w.EditFieldPDFto->text(), c.toAfter);
        EXPECT_EQ(root().GetInteger("CPDFfrom", -1), QString(c.fromAfter).toInt());
        EXPECT_EQ(root().GetInteger("CPDFto", -1), QString(c.toAfter).toInt());
        // Keeping the page range in order requests no preview.
        EXPECT_EQ(previews_, 0);
    }
}

TEST_F(OptionsTest, StoredCaptionsInAnotherCaseSelectTheirRowAndAreRewritten)
{
    // A stored caption that differs only in letter case selects its row, and the key is rewritten
    // to the row's own caption. With no match, the row is -1 and the key is left untouched.
    struct Case {
        Popup popup;
        const char *key;
        const char *stored;
        int row;            // -1: no row
        const char *after;  // the key afterwards
    };
    const Case cases[] = {
        {&WindowOptions::PopupMenuFormat, "SFormat", "png", 1, "PNG"},
        {&WindowOptions::PopupMenuFormat, "SFormat", "TIFF", -1, "TIFF"},
        {&WindowOptions::PopupMenuQuality, "SQuality", "target size", 5, "Target Size"},
        {&WindowOptions::PopupMenuQuality, "SQuality", "TARGET SIZE", 5, "Target Size"},
        {&WindowOptions::PopupMenuQuality, "SQuality", "Best", -1, "Best"},
        {&WindowOptions::PopupMenuPDF, "SPDF", "custom", 2, "Custom"},
        {&WindowOptions::PopupMenuRename, "SRename", "prefix and suffix", 4, "Prefix and Suffix"},
        {&WindowOptions::PopupMenuWatermark, "SWatermark", "image", 8, "Image"},
        {&WindowOptions::PopupMenuWatermark, "SWatermark", "Logo", -1, "Logo"},
        {&WindowOptions::PopupMenuWhere, "SWhere", "same as original", 1, "Same as Original"},
        {&WindowOptions::PopupMenuWhere, "SWhere", "CUSTOM", 3, "Custom"},
        {&WindowOptions::PopupMenuSize, "SSize", "percentage", 10, "Percentage"},
        {&WindowOptions::PopupMenuSize, "SSize", "same as original", 0, "Same as Original"},
        {&WindowOptions::PopupMenuSizeMode, "SSizeMode", "max. height", 1, "Max. Height"},
        {&WindowOptions::PopupMenuSizeMode, "SSizeMode", "Auto", 2, "Auto"}, // already row 2: no change
        {&WindowOptions::PopupMenuCrop, "SCrop", "crop by size", 2, "Crop by Size"},
        {&WindowOptions::PopupMenuCrop, "SCrop", "No Cropping", 0, "No Cropping"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // The window reads the store when it opens, so each case starts a new store and writes its
        // key before open().
        freshStore("case.plist");
        root().SetString(c.key, c.stored);
        WindowOptions &w = open();
        EXPECT_EQ((w.*c.popup)->ListIndex(), c.row);
        EXPECT_EQ(root().GetString(c.key, ""), c.after);
        closeWindow();
    }
}

TEST_F(OptionsTest, ANoMatchLeavesTheSummaryHidden)
{
    // Values that match no row, so the summaries that depend on them have nothing to show.
    root().SetString("SQuality", "Best");
    root().SetString("SPDF", "Odd");
    root().SetString("SRename", "Mixed");
    WindowOptions &w = open();
    EXPECT_TRUE(w.StaticTextTarget->isHidden());
    EXPECT_TRUE(w.StaticTextPDF->isHidden());
    EXPECT_TRUE(w.StaticTextRename->isHidden());
}

TEST_F(OptionsTest, SummaryLabelClicksLeadToTheirFieldOnTheCustomPage)
{
    struct Case {
        Label label;
        Field focus; // null: the focus stays
    };
    // A click on each summary label switches to the page at index 1 and focuses the field behind
    // the label. The destination label switches the page but moves no focus.
    const Case cases[] = {
        {&WindowOptions::StaticTextSize, &WindowOptions::EditFieldSizePixels},
        {&WindowOptions::StaticTextPercentage, &WindowOptions::EditFieldSizePercentage},
        {&WindowOptions::StaticTextTarget, &WindowOptions::EditFieldSizeTarget},
        {&WindowOptions::StaticTextPDF, &WindowOptions::EditFieldPDFfrom},
        {&WindowOptions::StaticTextRename, &WindowOptions::EditFieldPrefix},
        {&WindowOptions::StaticTextWhere, nullptr},
    };
    for (const Case &c : cases) {
        WindowOptions &w = open();
        // Shown and activated, so the click reaches a visible window and focus can move within it.
        w.show();
        w.activateWindow();
        QTest::mouseClick(w.*c.label, Qt::LeftButton);
        EXPECT_EQ(w.TabPanelPages->Value(), 1) << (w.*c.label)->objectName().toStdString();
        if (c.focus) {
            EXPECT_EQ(w.focusWidget(), w.*c.focus) << (w.*c.label)->objectName().toStdString();
        }
        closeWindow();
    }
}

TEST_F(OptionsTest, ClickingTheCropSummaryTurnsTheRatioRoundWithOnePreview)
{
    WindowOptions &w = open();
    // Crop by ratio with 4:3, so the click can be seen turning the ratio round to 3:4.
    w.PopupMenuCrop->setListIndex(3);
    w.EditFieldCropRatio1->setText("4");
    w.EditFieldCropRatio2->setText("3");
    resetCounts();
    QTest::mouseClick(w.StaticTextCrop, Qt::LeftButton);
    EXPECT_EQ(w.StaticTextCrop->text(), "3 : 4");
    EXPECT_EQ(root().GetInteger("CCropRatio1", -1), 3);
    EXPECT_EQ(root().GetInteger("CCropRatio2", -1), 4);
    EXPECT_TRUE(app_->state().showsPreview());
    // Swapping both ratio fields asks for a single preview, not one for each field.
    EXPECT_EQ(openGatePreviews_, 1);
    EXPECT_EQ(w.TabPanelPages->Value(), 1);

    // In size mode the ratio still turns round while the label keeps the size.
    w.PopupMenuCrop->setListIndex(2);
    QTest::mouseClick(w.StaticTextCrop, Qt::LeftButton);
    EXPECT_EQ(w.StaticTextCrop->text(), "400 x 400");
    EXPECT_EQ(root().GetInteger("CCropRatio1", -1), 4);
}

TEST_F(OptionsTest, AContextMenuOfAFieldIsNoLeaving)
{
    WindowOptions &w = open();
    w.EditFieldSizePixels->setText("5");
    // Focus going out with PopupFocusReason, as when a field's context menu opens, does not count
    // as leaving. The minimum is not applied until a real leave.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(w.EditFieldSizePixels, &out);
    EXPECT_EQ(w.EditFieldSizePixels->text(), "5");
    leave(w.EditFieldSizePixels);
    EXPECT_EQ(w.EditFieldSizePixels->text(), "32");
}
