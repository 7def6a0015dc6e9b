// Reaching the options window's controls by keyboard, mouse and assistive technology: Ctrl+W
// from an open pop-up, every way into a field selecting all of it, and the names on the
// accessibility bus.
#include "OptionsFixture.h"

#include "ui/controls/PopupMenu.h"
#include "ui/controls/TabPanel.h"
#include "ui/options/RadioButtonPosition.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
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
    // Each field by the caption of its row: a word before a sign, the left before the right.
    const struct {
        EditField *field;
        const char *caption;
    } fields[] = {
        {w.EditFieldSizePixels, "size"},    {w.EditFieldSizeTarget, "target"},
        {w.EditFieldPDFfrom, "pdf"},        {w.EditFieldPDFto, "to"},
        {w.EditFieldCropWidth, "crop"},     {w.EditFieldCropHeight, "crop"},
        {w.EditFieldCropRatio1, "ratio"},   {w.EditFieldSizePercentage, "%"},
        {w.EditFieldPrefix, "prefix"},      {w.EditFieldSuffix, "suffix"},
        {w.EditFieldWatermarkText, "text"}, {w.EditFieldWatermarkSize, "size"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(name(f.field), f.caption) << f.field->objectName().toStdString();
    for (EditField *field : w.findChildren<EditField *>())
        EXPECT_FALSE(name(field).isEmpty()) << field->objectName().toStdString();
}
