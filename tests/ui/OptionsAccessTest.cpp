// Reaching the options window's controls by keyboard, mouse and assistive technology: Ctrl+W
// from an open pop-up, every way into a field selecting all of it, and the names and values
// assistive technology reads.
#include "OptionsFixture.h"

#include "ui/controls/ColorSwatch.h"
#include "ui/controls/ImageWell.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>

TEST_F(OptionsTest, CtrlWClosesTheWindowFromAnOpenPopUp)
{
    for (const auto modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        WindowOptions &w = open();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
        w.PopupMenuFormat->setFocus();
        w.PopupMenuFormat->showPopup();
        QWidget *popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QWidget *target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, Qt::Key_W, modifiers);
        ASSERT_TRUE(runUntilIdle()); // the close, the deletion and whatever they asked for
        EXPECT_TRUE(window_.isNull()) << int(modifiers);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(app_->hasOptionsWindow());
    }
}

TEST_F(OptionsTest, EveryWayIntoAFieldSelectsAllOfIt)
{
    WindowOptions &w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    w.TabPanelPages->setValue(1);
    const struct {
        const char *how;
        std::function<void(EditField *)> enter;
    } ways[] = {
        {"click", [](EditField *f) { QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(f->width() - 4, f->height() / 2)); }},
        {"focus from code", [](EditField *f) { f->setFocus(Qt::OtherFocusReason); }},
        {"Tab", [&](EditField *f) {
             w.EditFieldSizePixels->setFocus();
             QTest::keyClick(w.EditFieldSizePixels, Qt::Key_Tab);
             ASSERT_EQ(QApplication::focusWidget(), f);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        EditField *field = w.EditFieldSizePercentage;
        w.PushButtonWhere->setFocus(); // away from the field
        ASSERT_TRUE(runUntilIdle());
        field->setText("400");
        way.enter(field);
        ASSERT_TRUE(runUntilIdle()); // a click places the cursor after the focus came
        ASSERT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), "400");
        QTest::keyClick(field, Qt::Key_5);
        EXPECT_EQ(field->text(), "5"); // typing replaces the number
    }
}

TEST_F(OptionsTest, ControlsAreNamedForAssistiveTechnology)
{
    WindowOptions &w = open();
    const auto name = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    const char *places[] = {"Top Left",    "Top Center",    "Top Right",    "Middle Left", "Center",
                            "Middle Right", "Bottom Left", "Bottom Center", "Bottom Right"};
    for (int index = 1; index <= 9; ++index)
        EXPECT_EQ(name(w.positionButton(index)), places[index - 1]) << index;
    // Each control by the caption of its row (a word before a sign, the left before the right);
    // the fields of a pair and the well without a caption by what they hold.
    const struct {
        QWidget *control;
        const char *name;
    } controls[] = {
        {w.PopupMenuFormat, "format"},          {w.PopupMenuSize, "max. size"},
        {w.PopupMenuSizeMode, "mode"},          {w.PopupMenuCrop, "crop"},
        {w.PopupMenuQuality, "quality"},        {w.PopupMenuPDF, "pdf"},
        {w.PopupMenuRename, "rename"},          {w.PopupMenuWatermark, "watermark"},
        {w.PopupMenuWhere, "where"},            {w.EditFieldSizePixels, "size"},
        {w.EditFieldSizePercentage, "Percentage"}, {w.EditFieldCropWidth, "Crop width"},
        {w.EditFieldCropHeight, "Crop height"}, {w.EditFieldCropRatio1, "Crop ratio width"},
        {w.EditFieldCropRatio2, "Crop ratio height"}, {w.EditFieldSizeTarget, "target"},
        {w.EditFieldPDFfrom, "PDF first page"}, {w.EditFieldPDFto, "PDF last page"},
        {w.EditFieldPrefix, "prefix"},          {w.EditFieldSuffix, "suffix"},
        {w.EditFieldWatermarkText, "text"},     {w.PopupMenuWatermarkFont, "font"},
        {w.EditFieldWatermarkSize, "size"},     {w.RectangleWatermarkColor, "color"},
        {w.ImageWellWatermarkImage, "image"},   {w.PopupMenuRotate, "rotate"},
        {w.SliderBrightness, "brightness"},     {w.SliderContrast, "contrast"},
        {w.PopupMenuMediaPath, "where"},        {w.ImageWellMedia, "Preview"},
        {w.ListBoxMedia, "Folder contents"},
    };
    for (const auto &c : controls)
        EXPECT_EQ(name(c.control), c.name) << c.control->objectName().toStdString();
    // Every control of every page has a name of its own on that page (captions are what they
    // show).
    for (int page = 0; page < 5; ++page) {
        QSet<QString> names;
        for (QWidget *control : w.TabPanelPages->page(page)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QLabel *>(control))
                continue;
            const QString own = name(control);
            EXPECT_FALSE(own.isEmpty()) << control->objectName().toStdString();
            EXPECT_FALSE(names.contains(own)) << control->objectName().toStdString() << " shares " << own.toStdString();
            names.insert(own);
        }
    }
}

TEST_F(OptionsTest, PopUpsAreHeardByTheirCaptionWithTheChoiceAsValue)
{
    WindowOptions &w = open();
    const auto popups = w.findChildren<PopupMenu *>();
    EXPECT_EQ(popups.size(), 12); // nine on Settings, the font, the rotation, the Media folder
    for (PopupMenu *popup : popups) {
        SCOPED_TRACE(popup->objectName().toStdString());
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(popup);
        EXPECT_EQ(heard->role(), QAccessible::ComboBox);
        EXPECT_FALSE(heard->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(heard->text(QAccessible::Value), popup->Text());
        ASSERT_NE(heard->textInterface(), nullptr); // where a screen reader reads a pop-up's value
        EXPECT_EQ(heard->textInterface()->text(0, -1), popup->Text());
        ASSERT_EQ(heard->childCount(), 1);
        EXPECT_EQ(heard->child(0)->object(), popup->view()); // its rows
        EXPECT_EQ(heard->indexOfChild(heard->child(0)), 0);
    }
    QAccessibleInterface *format = QAccessible::queryAccessibleInterface(w.PopupMenuFormat);
    w.PopupMenuFormat->selectCaption("PNG");
    EXPECT_EQ(format->text(QAccessible::Name), "format");
    EXPECT_EQ(format->text(QAccessible::Value), "PNG");
    // The name follows its caption, which the size mode rewrites.
    QAccessibleInterface *size = QAccessible::queryAccessibleInterface(w.PopupMenuSize);
    w.PopupMenuSizeMode->selectCaption("Max. Width");
    EXPECT_EQ(size->text(QAccessible::Name), w.StaticTextSizeText->text());
    EXPECT_NE(size->text(QAccessible::Name), "max. size");
    // Its action opens the list and closes it again, as a click does.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QAccessibleActionInterface *action = format->actionInterface();
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    action->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(w.PopupMenuFormat->view()->isVisible());
    action->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_FALSE(w.PopupMenuFormat->view()->isVisible());
}

// The wells are graphics named by what they show; the colour swatch is a button that takes the
// focus, and its press action runs what a click runs.
TEST_F(OptionsTest, WellsAreGraphicsAndTheSwatchIsAButton)
{
    WindowOptions &w = open();
    for (const auto &[well, name] : {std::pair<ImageWell *, QString>{w.ImageWellWatermarkImage, "image"},
                                     std::pair<ImageWell *, QString>{w.ImageWellMedia, "Preview"}}) {
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(well);
        EXPECT_EQ(heard->role(), QAccessible::Graphic) << name.toStdString();
        EXPECT_EQ(heard->text(QAccessible::Name), name);
    }
    QAccessibleInterface *swatch = QAccessible::queryAccessibleInterface(w.RectangleWatermarkColor);
    EXPECT_EQ(swatch->role(), QAccessible::Button);
    EXPECT_EQ(swatch->text(QAccessible::Name), "color");
    EXPECT_TRUE(swatch->state().focusable);
    ASSERT_NE(swatch->actionInterface(), nullptr);
    ASSERT_TRUE(swatch->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    desktop_->colorAnswer = QColor(1, 2, 3);
    resetCounts();
    swatch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(runUntil([&] { return !desktop_->titles.isEmpty(); })); // once the request has returned
    EXPECT_EQ(desktop_->titles, QStringList{"Select your favorite color"});
    EXPECT_EQ(w.RectangleWatermarkColor->FillColor(), QColor(1, 2, 3));
    EXPECT_EQ(previews_, 1);
}

// Tab goes through each page in the layout's order, the controls it does not list after it in
// creation order: on the Watermark page the colour swatch after the font pop-up. (The well
// takes no focus; a group of position buttons is one stop, its arrows move within it.)
TEST_F(OptionsTest, TabFollowsTheLayoutsOrderWithTheSwatchAfterIt)
{
    WindowOptions &w = open();
    w.showPalette();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    const auto stops = [&](int page) {
        w.TabPanelPages->setValue(page);
        w.TabPanelPages->tabBar()->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (QWidget *at = QApplication::focusWidget(); names.size() < 30; at = QApplication::focusWidget()) {
            QTest::keyClick(at, Qt::Key_Tab);
            if (QApplication::focusWidget() == w.TabPanelPages->tabBar())
                break;
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    const QString save = "PushButtonSaveSettingsAs"; // Save Settings is off with "Default" chosen
    EXPECT_EQ(stops(1), (QStringList{"EditFieldSizePixels", "EditFieldSizePercentage", "EditFieldCropWidth",
                                     "EditFieldCropHeight", "EditFieldCropRatio1", "EditFieldCropRatio2",
                                     "EditFieldSizeTarget", "EditFieldPDFfrom", "EditFieldPDFto", "EditFieldPrefix",
                                     "EditFieldSuffix", "PushButtonWhere", "CheckBoxCropScale", save}));
    EXPECT_EQ(stops(2), (QStringList{"RadioButtonPosition", "EditFieldWatermarkText", "EditFieldWatermarkSize",
                                     "PushButtonWatermarkSelectImage", "PopupMenuWatermarkFont",
                                     "RectangleWatermarkColor", save}));
    EXPECT_EQ(stops(0), (QStringList{"PopupMenuFormat", "PopupMenuSize", "PopupMenuQuality", "PopupMenuPDF",
                                     "PopupMenuRename", "PopupMenuWatermark", "PopupMenuWhere", "PopupMenuSizeMode",
                                     "PopupMenuCrop", save}));
}

// A picture of the Watermark page with the colour swatch reached by Tab, for a person to look
// at. Run on demand:
//   LC_SCREENSHOTS=/some/folder test_ui --gtest_also_run_disabled_tests --gtest_filter='*FocusedSwatch*'
TEST_F(OptionsTest, DISABLED_ScreenshotOfTheFocusedSwatch)
{
    const QString folder = qEnvironmentVariable("LC_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "LC_SCREENSHOTS names no folder";
    QDir().mkpath(folder);
    WindowOptions &w = open();
    w.showPalette();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, Waiting::Deadline));
    w.TabPanelPages->setValue(2);
    w.PopupMenuWatermarkFont->setFocus();
    QTest::keyClick(w.PopupMenuWatermarkFont, Qt::Key_Tab);
    ASSERT_TRUE(w.RectangleWatermarkColor->hasFocus());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(w.grab().save(folder + "/options-swatch-focused.png"));
    const QRect around = w.RectangleWatermarkColor->geometry().adjusted(-6, -6, 6, 6); // with its ground
    const QImage near = w.TabPanelPages->page(2)->grab(around).toImage();
    EXPECT_TRUE(near.scaled(near.size() * 6).save(folder + "/options-swatch-focused-x6.png"));
    w.EditFieldWatermarkText->setFocus();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_TRUE(w.grab().save(folder + "/options-swatch-unfocused.png"));
}
