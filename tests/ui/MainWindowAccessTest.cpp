// What assistive technology reads of the main window: its name, the presets pop-up by its
// caption, the file list by what it holds, and of it only the columns it shows; the scroll bars
// by the way they scroll.
#include "support/AppFixture.h"

#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"

#include <QScrollBar>

#include <QAccessible>

class MainWindowAccessTest : public AppFixture {};

TEST_F(MainWindowAccessTest, TheWindowThePresetsPopUpAndTheFileListAreNamed)
{
    startApp();
    WindowMain &w = app->mainWindow();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&w)->text(QAccessible::Name), "LumenCrafter 2");
    QAccessibleInterface *presets = QAccessible::queryAccessibleInterface(w.PopupMenuPresets);
    EXPECT_EQ(presets->text(QAccessible::Name), "presets");
    EXPECT_EQ(presets->text(QAccessible::Value), w.PopupMenuPresets->Text());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ListBoxFiles)->text(QAccessible::Name), "Pictures to convert");
    // Assistive technology is told no orientation of a scroll bar: the name says it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ScrollBarH)->text(QAccessible::Name), "Horizontal scroll bar");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.ScrollBarV)->text(QAccessible::Name), "Vertical scroll bar");
}

// Qt's table interface reports every column of the list's model: the columns the list never
// shows are hidden, so their cells are reported as not on screen, and have no made-up headings.
TEST_F(MainWindowAccessTest, TheFileListShowsItsColumnsOnly)
{
    startApp();
    WindowMain &w = app->mainWindow();
    w.show();
    app->addFile(writePicture(QStringLiteral("beach.png")));
    w.ListBoxFiles->setListIndex(0); // the row joins the view
    drain();
    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(w.ListBoxFiles)->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->columnCount(), 10); // the list's cells 0 to 9, as the program reads them
    const QStringList headings{"name", "path", "rotate", "b", "c", "", "", "", "", ""};
    const QList<int> shown{0, 2, 3, 4};
    for (int column = 0; column < 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(table->columnDescription(column), headings[column]);
        EXPECT_EQ(w.ListBoxFiles->isColumnHidden(column), !shown.contains(column));
        EXPECT_EQ(table->cellAt(0, column)->state().invisible, !shown.contains(column));
    }
    EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), w.ListBoxFiles->Cell(0, 1)); // the path, kept in its cell
}
