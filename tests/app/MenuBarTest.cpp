// The menu bar: every entry under its name in order with its caption and shortcut, the commands
// bound by name, and the enabling before a menu shows or a shortcut acts.
#include "support/AppFixture.h"

#include "app/MenuBar1.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"
#include "ui/options/WindowOptions.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QSet>
#include <QSignalBlocker>
#include <QTest>

#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// One line of the bar as walked: the object name, the caption or "-" for a separator, and the
// shortcut in portable form such as "Ctrl+O".
struct Shown {
    QString name;
    QString caption;
    QString shortcut;
};

// The bar as it is shown: each title, then its entries, a submenu's entries right after it.
void walk(const QList<QAction *> &actions, QList<Shown> &out)
{
    // Depth-first: a submenu's title comes before its entries, so Brightness is followed at once
    // by Increase and Reduce.
    for (QAction *action : actions) {
        out.append({action->objectName(), action->isSeparator() ? QStringLiteral("-") : action->text(),
                    action->shortcut().toString(QKeySequence::PortableText)});
        if (action->menu())
            walk(action->menu()->actions(), out);
    }
}

} // namespace

class MenuBarTest : public AppFixture {
protected:
    MenuBar1 &bar() { return app->MenuBar1(); }
    // Entries are looked up by object name, the same names the expected list below uses.
    QAction &entry(const char *name)
    {
        QAction *action = bar().item(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return *action;
    }
    ListBox &list() { return *app->mainWindow().ListBoxFiles; }
    // Row i comes from a picture written as in/p<i>.png, so two calls with the same count reuse
    // the same files.
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i)
            app->addFile(writePicture(QString("in/p%1.png").arg(i)));
    }
    // Opening a menu raises the enabling, as the menu bar does before it shows one.
    void enableFor(const char *title) { emit entry(title).menu()->aboutToShow(); }
    // Reads the state the last enabling left, so call enableFor first.
    bool enabled(const char *name) { return entry(name).isEnabled(); }
};

TEST_F(MenuBarTest, EveryEntryInOrderWithItsCaptionAndShortcut)
{
    startApp();
    // Entry names need not match the menu that holds them: FilePreferences sits under Edit, and
    // FileUpdate and FileAboutLumenCrafter sit under Help.
    const QList<Shown> expected = {
        {"FileMenu", "&File", ""},
        {"FileAddFilesandFolders", "Add Files and Folders…", "Ctrl+O"},
        {"FileRevealinFinder", "Show in File Manager", "Ctrl+R"},
        {"FileClearList", "Clear List", "Ctrl+L"},
        {"UntitledSeparator1", "-", ""},
        {"FileSaveAs", "Save As…", "Ctrl+S"},
        {"FileCoverttoClipboard", "Covert to Clipboard", "Ctrl+Alt+C"},
        {"FileSend", "Send", "Ctrl+G"},
        {"FileConvert", "Batch Convert", "Ctrl+K"},
        {"UntitledSeparator0", "-", ""},
        {"FileQuit", "Quit", "Ctrl+Q"},
        {"EditMenu", "&Edit", ""},
        {"EditUndo", "&Undo", "Ctrl+Z"},
        {"UntitledMenu1", "-", ""},
        {"EditCut", "Cut", "Ctrl+X"},
        {"EditCopy", "Copy", "Ctrl+C"},
        {"EditPaste", "Paste", "Ctrl+V"},
        {"EditClear", "Clear", ""},
        {"UntitledMenu0", "-", ""},
        {"EditSelectAll", "Select &All", "Ctrl+A"},
        {"FilePreferences", "Preferences…", "Ctrl+,"},
        {"ImageMenu", "Image", ""},
        {"ImageRotateLeft", "Rotate Left", "Ctrl+["},
        {"ImageRotateRight", "Rotate Right", "Ctrl+]"},
        {"UntitledSeparator5", "-", ""},
        {"ImageBrightness", "Brightness", ""},
        {"BrightnessIncrease", "Increase", "Ctrl+="},
        {"BrightnessReduce", "Reduce", "Ctrl+-"},
        {"ImageContrast", "Contrast", ""},
        {"ContrastIncrease", "Increase", "Ctrl+Shift+="},
        {"ContrastReduce", "Reduce", "Ctrl+Shift+-"},
        {"UntitledSeparator4", "-", ""},
        {"ImageReset", "Reset Image", "Ctrl+Shift+Z"},
        {"PresetsMenu", "Presets", ""},
        {"PresetsDefaultSettings", "Default Settings", "Ctrl+D"},
        {"UntitledSeparator2", "-", ""},
        {"PresetsSaveSettings", "Save Settings", "Ctrl+T"},
        {"PresetsSaveSettingsAs", "Save Settings As…", "Ctrl+Alt+T"},
        {"UntitledSeparator", "-", ""},
        {"PresetsEditPresets", "Edit Presets…", "Ctrl+E"},
        {"WindowMenu", "Window", ""},
        {"WindowZoom", "Zoom", ""},
        {"UntitledSeparator3", "-", ""},
        {"WindowOptionsMenu", "Options", "Ctrl+1"},
        {"HelpMenu", "Help", ""},
        {"HelpKorvidontheWeb", "Korvid on the Web", ""},
        {"HelpSendusanemail", "Send us an email", ""},
        {"UntitledSeparator6", "-", ""},
        {"HelpResetlumenCrafter", "Reset LumenCrafter…", ""},
        {"FileUpdate", "Check for Updates…", ""},
        {"FileAboutLumenCrafter", "About LumenCrafter…", ""},
    };
    QList<Shown> shown;
    walk(app->mainWindow().menuBar()->actions(), shown);
    // The sizes are compared first so the index loop stays within both lists.
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // A wrong name reports its index, and a wrong caption or shortcut reports the expected
        // name.
        EXPECT_EQ(shown[i].name, expected[i].name) << i;
        EXPECT_EQ(shown[i].caption, expected[i].caption) << expected[i].name.toStdString();
        EXPECT_EQ(shown[i].shortcut, expected[i].shortcut) << expected[i].name.toStdString();
    }
    // The main window shows the application's one bar; 28 entries have a handler.
    EXPECT_EQ(app->mainWindow().menuBar(), &bar());
    // 28 of the 33 commands counted in the next test have a handler; the other five are the Edit
    // entries that act on a focused text field.
    EXPECT_EQ(std::count_if(MenuBar1::entries().begin(), MenuBar1::entries().end(),
                            [](const MenuBar1::Entry &e) { return e.handler != nullptr; }),
              28);
}

TEST_F(MenuBarTest, AHeldKeyRepeatsOnlyTheSteppingCommands)
{
    startApp();
    // The stepping commands, and the Edit entries that edit a text field as its own keys do.
    const QSet<QString> repeating = {"ImageRotateLeft", "ImageRotateRight", "BrightnessIncrease", "BrightnessReduce",
                                     "ContrastIncrease", "ContrastReduce", "EditUndo", "EditCut", "EditCopy",
                                     "EditPaste", "EditClear"};
    int commands = 0;
    // Titles, submenus and separators are skipped, so only the entries that run a command are
    // counted.
    for (const MenuBar1::Entry &e : MenuBar1::entries()) {
        if (e.kind == MenuBar1::Kind::Title || e.kind == MenuBar1::Kind::Submenu || e.kind == MenuBar1::Kind::Separator)
            continue;
        ++commands;
        // Auto-repeat must be on exactly for the names in the set, and off for every other
        // command.
        EXPECT_EQ(entry(e.name).autoRepeat(), repeating.contains(e.name)) << e.name;
    }
    EXPECT_EQ(commands, 33);

    // A held key's repeated presses: Batch Convert once, Brightness Increase at each.
    addRows(1);
    // A selected row enables Brightness Increase; without one, the entry is disabled and its count
    // would be 0 whatever its repeat setting.
    list().setListIndex(0);
    WindowMain &main = app->mainWindow();
    main.activateWindow();
    // The shortcut only acts once the main window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const struct {
        const char *name;
        Qt::Key key;
        bool acts;
    } held[] = {{"FileConvert", Qt::Key_K, false}, {"BrightnessIncrease", Qt::Key_Equal, true}};
    for (const auto &h : held) {
        int triggered = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&entry(h.name), &QAction::triggered, [&] { ++triggered; });
        // The key goes in as a shortcut press marked as an auto-repeat, the way a held key's later
        // presses arrive.
        qt_sendShortcutOverrideEvent(&main, 0, h.key, Qt::ControlModifier, QString(), /*autorep=*/true);
        EXPECT_EQ(triggered, h.acts ? 1 : 0) << h.name;
        // The lambda holds this iteration's counter by reference, so its connection must not
        // outlive the iteration.
        QObject::disconnect(counting);
    }
}

TEST_F(MenuBarTest, EachIncreaseAndReduceReachesTheHandlerOfItsOwnName)
{
    startApp();
    addRows(1);
    list().setListIndex(0);
    const struct {
        const char *name;
        QString brightness, contrast;
    } cases[] = {
        {"BrightnessIncrease", "5", "0"},
        {"ContrastIncrease", "5", "5"},
        {"ContrastReduce", "5", "0"},
        {"BrightnessReduce", "0", "0"},
    };
    // The cases run in turn on one row, so the values build up: 0/0, then 5/0, then 5/5, then 5/0,
    // then 0/0. Each step changes only the column its own name names, so swapped bindings would
    // show.
    for (const auto &c : cases) {
        entry(c.name).trigger();
        // Column 3 is brightness and column 4 is contrast; the cells are polled because they need
        // not change at once.
        EXPECT_TRUE(runUntil([&] { return list().Cell(0, 3) == c.brightness && list().Cell(0, 4) == c.contrast; }))
            << c.name << ": " << list().Cell(0, 3).toStdString() << ", " << list().Cell(0, 4).toStdString();
    }
}

TEST_F(MenuBarTest, EnablingFollowsRowsSelectionAndDestination)
{
    startApp();
    const char *always[] = {"FileAddFilesandFolders", "FileAboutLumenCrafter", "FilePreferences", "FileUpdate",
                            "PresetsDefaultSettings", "PresetsSaveSettingsAs", "WindowZoom", "WindowOptionsMenu",
                            "HelpKorvidontheWeb", "HelpSendusanemail", "HelpResetlumenCrafter", "FileQuit"};
    const char *withRows[] = {"FileClearList", "FileConvert", "FileSend", "EditSelectAll"};
    const char *withSelection[] = {"FileSaveAs", "FileCoverttoClipboard", "ImageRotateLeft", "ImageRotateRight",
                                   "BrightnessIncrease", "BrightnessReduce", "ContrastIncrease", "ContrastReduce",
                                   "ImageReset"};
    // Reveal is off only for "Same as Original", in any letter case, with no row selected;
    // Default, Custom, or a selected row turns it on.
    const struct {
        int rows;
        int selected;
        const char *where;
        bool reveal;
    } states[] = {
        {0, -1, "Default", true},
        {0, -1, "same as original", false},
        {2, -1, "SAME AS ORIGINAL", false},
        {2, -1, "Custom", true},
        {2, 1, "Same as Original", true},
    };
    for (const auto &state : states) {
        // Each state starts from an empty list, so the row counts do not add up between states.
        list().DeleteAllRows();
        addRows(state.rows);
        // An index of -1 means that no row is selected.
        list().setListIndex(state.selected);
        app->prefs->root().SetString("SWhere", state.where);
        // Opening the File menu also sets the entries of the Image, Window and Help menus checked
        // below.
        enableFor("FileMenu");
        const std::string label = std::to_string(state.rows) + " rows, selected " + std::to_string(state.selected) + ", " + state.where;
        for (const char *name : always)
            EXPECT_TRUE(enabled(name)) << name << " with " << label;
        for (const char *name : withRows)
            EXPECT_EQ(enabled(name), state.rows >= 1) << name << " with " << label;
        for (const char *name : withSelection)
            EXPECT_EQ(enabled(name), state.selected >= 0) << name << " with " << label;
        EXPECT_EQ(enabled("FileRevealinFinder"), state.reveal) << label;
    }
}

TEST_F(MenuBarTest, NoStoredDestinationReadsDefaultAndStoresIt)
{
    startApp();
    // Without an SWhere key, the enabling reads Default, so Reveal is on, and it writes Default
    // back into the preferences.
    app->prefs->root().Remove("SWhere");
    enableFor("FileMenu");
    EXPECT_TRUE(enabled("FileRevealinFinder"));
    EXPECT_EQ(app->prefs->root().GetString("SWhere"), "Default");
}

TEST_F(MenuBarTest, SaveSettingsOnlyOnAStoredPresetAndEditPresetsOnlyWithOne)
{
    // One stored preset in the file the program starts from.
    writeFile(QDir(home()).relativeFilePath(configDir() + "/lumencrafter2.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n<dict>\n"
              "\t<key>PresetsCount</key>\n\t<integer>1</integer>\n"
              "\t<key>PresetName0</key>\n\t<string>Mine</string>\n"
              "</dict>\n</plist>\n");
    startApp();
    PopupMenu &presets = *app->mainWindow().PopupMenuPresets;
    {
        // Signals are blocked so that filling the popup and choosing its rows do not apply a
        // preset.
        const QSignalBlocker quiet(presets);
        presets.fill({"Default", "-", "Mine"});
    }
    const struct {
        int row;
        bool saveSettings;
    } rows[] = {{0, false}, {1, false}, {2, true}};
    for (const auto &r : rows) {
        {
            const QSignalBlocker quiet(presets);
            presets.setListIndex(r.row);
        }
        enableFor("PresetsMenu");
        EXPECT_EQ(enabled("PresetsSaveSettings"), r.saveSettings) << r.row;
        // Edit Presets stays on on every row, because one preset is stored.
        EXPECT_TRUE(enabled("PresetsEditPresets"));
        EXPECT_TRUE(enabled("PresetsSaveSettingsAs"));
        EXPECT_TRUE(enabled("PresetsDefaultSettings"));
    }
}

TEST_F(MenuBarTest, NoPresetLeavesEditPresetsDisabled)
{
    startApp();
    // A fresh start stores no preset, so both entries that need one stay off.
    enableFor("PresetsMenu");
    EXPECT_FALSE(enabled("PresetsEditPresets"));
    EXPECT_FALSE(enabled("PresetsSaveSettings"));
}

TEST_F(MenuBarTest, AShortcutActsOnTheStateOfItsMomentFromEveryWindow)
{
    startApp();
    WindowMain &main = app->mainWindow();
    enableFor("FileMenu"); // empty list: Clear List disabled
    ASSERT_FALSE(enabled("FileClearList"));
    addRows(2);            // no menu shown since
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, Waiting::Deadline));
    QTest::keyClick(&main, Qt::Key_L, Qt::ControlModifier);
    // The shortcut cleared the list anyway, so the enabling is redone when the shortcut acts, not
    // only when a menu opens.
    EXPECT_EQ(list().ListCount(), 0);

    // A disabled command's shortcut does nothing: no row selected, Rotate Right stays put.
    addRows(1);
    WindowOptions &options = app->optionsWindow();
    const int rotation = options.PopupMenuRotate->ListIndex();
    // The new row is not selected, so Rotate Right is off and its shortcut leaves the popup where
    // it was.
    QTest::keyClick(&main, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(options.PopupMenuRotate->ListIndex(), rotation);

    // With the options window in front the same command is reached.
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options, Waiting::Deadline));
    QTest::keyClick(&options, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(list().ListCount(), 0);
}

TEST_F(MenuBarTest, CtrlAInTheListReachesSelectAll)
{
    startApp();
    addRows(3);
    WindowMain &main = app->mainWindow();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, Waiting::Deadline));
    list().setFocus();
    int triggered = 0;
    QObject::connect(&entry("EditSelectAll"), &QAction::triggered, [&] { ++triggered; });
    // The key goes to the focused list, yet the menu's Select All must be the command that runs,
    // and it runs once.
    QTest::keyClick(&list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(triggered, 1);
    // Select All ends with the preview shown and all three rows selected.
    ASSERT_TRUE(runUntil([&] { return app->state().showsPreview() && list().selectedRows().size() == 3; }));
}

TEST_F(MenuBarTest, TheUnboundEditEntriesEditTheFocusedTextField)
{
    startApp();
    WindowOptions &options = app->optionsWindow();
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options, Waiting::Deadline));
    // With the options window active and no text field focused, all five Edit entries are off.
    enableFor("EditMenu"); // no text field focused
    for (const char *name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"})
        EXPECT_FALSE(enabled(name)) << name;

    QLineEdit *field = options.findChild<QLineEdit *>("EditFieldPrefix");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Focus can arrive after the call returns, so the test waits for it.
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == field; }));
    field->setText("abc");
    // Selecting the text is what enables Cut, Copy and Clear; Undo and Paste are not checked here.
    field->selectAll();
    enableFor("EditMenu");
    EXPECT_TRUE(enabled("EditCut"));
    EXPECT_TRUE(enabled("EditCopy"));
    EXPECT_TRUE(enabled("EditClear"));
    // Clear removes the selected text, which here is all of it.
    entry("EditClear").trigger();
    EXPECT_EQ(field->text(), "");
}

// Assistive technology's Press on a menu item returns before the command runs, which may ask a
// question that waits for the user; the command then runs once. A shortcut runs it at once.
TEST_F(MenuBarTest, PressOnAMenuItemReturnsAtOnceAndTheCommandRunsOnce)
{
    startApp();
    QAction &reset = entry("HelpResetlumenCrafter");
    // The Help menu's popup is a QMenu child of the bar, found by its object name.
    QMenu *help = app->MenuBar1().findChild<QMenu *>("HelpMenuPopup");
    ASSERT_NE(help, nullptr);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(help);
    // The accessible child at the action's index in the menu is taken as that item.
    QAccessibleInterface *item = menu->child(int(help->actions().indexOf(&reset)));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(QAccessible::Name), "Reset LumenCrafter…");
    ASSERT_NE(item->actionInterface(), nullptr);
    desktop->answer = 1; // not reset
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Right after Press returns, no question has been asked yet.
    EXPECT_TRUE(desktop->asked.isEmpty()) << "the question was asked before Press returned";
    ASSERT_TRUE(runUntil([&] { return desktop->asked.size() == 1; }));
    drain();
    // After drain the count is still one, so the command did not run a second time.
    EXPECT_EQ(desktop->asked.size(), 1);
}
