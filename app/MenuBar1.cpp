/*
 * Builds the bar from the static table of entries() and routes choices to App. build makes, in
 * table order, a QMenu for each title and submenu, a separator, or a QAction for each other entry,
 * and gives every action the entry's name so that item() finds it through findChild. bindHandlers,
 * called after construction, connects every entry that has a handler to run(). Before a menu
 * opens, and before a shortcut is matched through the application-wide event filter, App's
 * enabling routine and enableStandardEditing refresh which entries are enabled. The Edit entries
 * without a handler act on the focused QLineEdit recorded in editTarget_.
 */
#include "app/MenuBar1.h"

#include "app/App.h"

#include <QApplication>
#include <QMetaObject>
#include <QEvent>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QMenu>

#include <functional>

namespace {

using Kind = MenuBar1::Kind;

// Key sequences are written as the modifier names and the key joined by "+": "Cmd" (the
// command key, Ctrl on this platform), "Shift" or "Option" (Alt), then the key.
QKeySequence keySequence(const char *text)
{
    // Only a modifier followed by "+" is renamed, so "Cmd+Option+C" becomes "Ctrl+Alt+C". An empty
    // text gives an empty sequence, which means no shortcut.
    QString sequence = QString::fromUtf8(text);
    sequence.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"));
    sequence.replace(QStringLiteral("Option+"), QStringLiteral("Alt+"));
    // PortableText reads the key names in English, whatever the user's locale.
    return QKeySequence(sequence, QKeySequence::PortableText);
}

// Only the three special kinds get a role. Every other kind gets NoRole, so Qt never moves an
// ordinary item by guessing from its caption.
QAction::MenuRole roleOf(Kind kind)
{
    switch (kind) {
    case Kind::AppleItem:
        return QAction::ApplicationSpecificRole;
    case Kind::PrefsItem:
        return QAction::PreferencesRole;
    case Kind::QuitItem:
        return QAction::QuitRole;
    default:
        return QAction::NoRole;
    }
}

// A held key repeats only the commands that step a value; every other command acts once per
// press, so that a held key starts one batch, one save, one window. (The Edit entries that no
// handler takes keep the text field's repeat.)
bool repeatsWhileHeld(const MenuBar1::Entry &entry)
{
    static const QSet<QString> stepping = {
        QStringLiteral("ImageRotateLeft"),    QStringLiteral("ImageRotateRight"), QStringLiteral("BrightnessIncrease"),
        QStringLiteral("BrightnessReduce"),   QStringLiteral("ContrastIncrease"), QStringLiteral("ContrastReduce"),
    };
    // Entries without a handler, the standard Edit ones, keep repeating. FileConvert has a handler
    // and is not in the set, so holding Cmd+K starts one batch, while holding Cmd+= steps
    // BrightnessIncrease once per repeat.
    return !entry.handler || stepping.contains(QLatin1String(entry.name));
}

// The Edit entries that no handler of the program takes: they edit the focused text field.
struct StandardEdit {
    // Matches the name of an Entry in the table, and build looks its action up by it.
    const char *name;
    // Decides, for the field that has focus now, whether the entry is enabled.
    std::function<bool(const QLineEdit &)> enabled;
    std::function<void(QLineEdit &)> act;
};

const std::vector<StandardEdit> &standardEdits()
{
    // Built once and never changed, so the lambdas in build can hold references to its elements
    // for the life of the program.
    static const std::vector<StandardEdit> edits = {
        {"EditUndo", [](const QLineEdit &f) { return !f.isReadOnly() && f.isUndoAvailable(); }, [](QLineEdit &f) { f.undo(); }},
        {"EditCut", [](const QLineEdit &f) { return !f.isReadOnly() && f.hasSelectedText(); }, [](QLineEdit &f) { f.cut(); }},
        {"EditCopy", [](const QLineEdit &f) { return f.hasSelectedText(); }, [](QLineEdit &f) { f.copy(); }},
        {"EditPaste", [](const QLineEdit &f) { return !f.isReadOnly(); }, [](QLineEdit &f) { f.paste(); }},
        {"EditClear", [](const QLineEdit &f) { return !f.isReadOnly() && f.hasSelectedText(); }, [](QLineEdit &f) { f.del(); }},
    };
    return edits;
}

} // namespace

// build looks each entry's menu up among the menus already made, so a title or submenu must come
// before every entry placed in it.
const std::vector<MenuBar1::Entry> &MenuBar1::entries()
{
    // A desktop without an application menu shows its entries in the menus of the bar: Quit
    // last in File, Preferences… at the end of Edit, Check for Updates… and About… at the end
    // of Help.
    static const std::vector<Entry> table = {
        {"", "FileMenu", Kind::Title, QStringLiteral("&File"), "", nullptr},
        {"FileMenu", "FileAddFilesandFolders", Kind::Item, QStringLiteral("Add Files and Folders…"), "Cmd+O", &App::FileAddFilesandFolders_Action},
        {"FileMenu", "FileRevealinFinder", Kind::Item, QStringLiteral("Show in File Manager"), "Cmd+R", &App::FileRevealinFinder_Action},
        {"FileMenu", "FileClearList", Kind::Item, QStringLiteral("Clear List"), "Cmd+L", &App::FileClearList_Action},
        {"FileMenu", "UntitledSeparator1", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"FileMenu", "FileSaveAs", Kind::Item, QStringLiteral("Save As…"), "Cmd+S", &App::FileSaveAs_Action},
        {"FileMenu", "FileCoverttoClipboard", Kind::Item, QStringLiteral("Covert to Clipboard"), "Cmd+Option+C", &App::FileCoverttoClipboard_Action},
        {"FileMenu", "FileSend", Kind::Item, QStringLiteral("Send"), "Cmd+G", &App::FileSend_Action},
        {"FileMenu", "FileConvert", Kind::Item, QStringLiteral("Batch Convert"), "Cmd+K", &App::FileConvert_Action},
        {"FileMenu", "UntitledSeparator0", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"FileMenu", "FileQuit", Kind::QuitItem, QStringLiteral("Quit"), "Cmd+Q", &App::FileQuit_Action},

        {"", "EditMenu", Kind::Title, QStringLiteral("&Edit"), "", nullptr},
        {"EditMenu", "EditUndo", Kind::Item, QStringLiteral("&Undo"), "Cmd+Z", nullptr},
        {"EditMenu", "UntitledMenu1", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"EditMenu", "EditCut", Kind::Item, QStringLiteral("Cut"), "Cmd+X", nullptr},
        {"EditMenu", "EditCopy", Kind::Item, QStringLiteral("Copy"), "Cmd+C", nullptr},
        {"EditMenu", "EditPaste", Kind::Item, QStringLiteral("Paste"), "Cmd+V", nullptr},
        {"EditMenu", "EditClear", Kind::Item, QStringLiteral("Clear"), "", nullptr},
        {"EditMenu", "UntitledMenu0", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"EditMenu", "EditSelectAll", Kind::Item, QStringLiteral("Select &All"), "Cmd+A", &App::EditSelectAll_Action},
        {"EditMenu", "FilePreferences", Kind::PrefsItem, QStringLiteral("Preferences…"), "Cmd+,", &App::FilePreferences_Action},

        {"", "ImageMenu", Kind::Title, QStringLiteral("Image"), "", nullptr},
        {"ImageMenu", "ImageRotateLeft", Kind::Item, QStringLiteral("Rotate Left"), "Cmd+[", &App::ImageRotateLeft_Action},
        {"ImageMenu", "ImageRotateRight", Kind::Item, QStringLiteral("Rotate Right"), "Cmd+]", &App::ImageRotateRight_Action},
        {"ImageMenu", "UntitledSeparator5", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"ImageMenu", "ImageBrightness", Kind::Submenu, QStringLiteral("Brightness"), "", nullptr},
        {"ImageBrightness", "BrightnessIncrease", Kind::Item, QStringLiteral("Increase"), "Cmd+=", &App::BrightnessIncrease_Action},
        {"ImageBrightness", "BrightnessReduce", Kind::Item, QStringLiteral("Reduce"), "Cmd+-", &App::BrightnessReduce_Action},
        {"ImageMenu", "ImageContrast", Kind::Submenu, QStringLiteral("Contrast"), "", nullptr},
        {"ImageContrast", "ContrastIncrease", Kind::Item, QStringLiteral("Increase"), "Cmd+Shift+=", &App::ContrastIncrease_Action},
        {"ImageContrast", "ContrastReduce", Kind::Item, QStringLiteral("Reduce"), "Cmd+Shift+-", &App::ContrastReduce_Action},
        {"ImageMenu", "UntitledSeparator4", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"ImageMenu", "ImageReset", Kind::Item, QStringLiteral("Reset Image"), "Cmd+Shift+Z", &App::ImageReset_Action},

        {"", "PresetsMenu", Kind::Title, QStringLiteral("Presets"), "", nullptr},
        {"PresetsMenu", "PresetsDefaultSettings", Kind::Item, QStringLiteral("Default Settings"), "Cmd+D", &App::PresetsDefaultSettings_Action},
        {"PresetsMenu", "UntitledSeparator2", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"PresetsMenu", "PresetsSaveSettings", Kind::Item, QStringLiteral("Save Settings"), "Cmd+T", &App::PresetsSaveSettings_Action},
        {"PresetsMenu", "PresetsSaveSettingsAs", Kind::Item, QStringLiteral("Save Settings As…"), "Cmd+Option+T", &App::PresetsSaveSettingsAs_Action},
        {"PresetsMenu", "UntitledSeparator", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"PresetsMenu", "PresetsEditPresets", Kind::Item, QStringLiteral("Edit Presets…"), "Cmd+E", &App::PresetsEditPresets_Action},

        {"", "WindowMenu", Kind::Title, QStringLiteral("Window"), "", nullptr},
        {"WindowMenu", "WindowZoom", Kind::Item, QStringLiteral("Zoom"), "", &App::WindowZoom_Action},
        {"WindowMenu", "UntitledSeparator3", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"WindowMenu", "WindowOptionsMenu", Kind::Item, QStringLiteral("Options"), "Cmd+1", &App::WindowOptionsMenu_Action},

        {"", "HelpMenu", Kind::Title, QStringLiteral("Help"), "", nullptr},
        {"HelpMenu", "HelpKorvidontheWeb", Kind::Item, QStringLiteral("Korvid on the Web"), "", &App::HelpKorvidontheWeb_Action},
        {"HelpMenu", "HelpSendusanemail", Kind::Item, QStringLiteral("Send us an email"), "", &App::HelpSendusanemail_Action},
        {"HelpMenu", "UntitledSeparator6", Kind::Separator, QStringLiteral("-"), "", nullptr},
        {"HelpMenu", "HelpResetlumenCrafter", Kind::Item, QStringLiteral("Reset LumenCrafter…"), "", &App::HelpResetlumenCrafter_Action},
        {"HelpMenu", "FileUpdate", Kind::AppleItem, QStringLiteral("Check for Updates…"), "", &App::FileUpdate_Action},
        {"HelpMenu", "FileAboutLumenCrafter", Kind::AppleItem, QStringLiteral("About LumenCrafter…"), "", &App::FileAboutLumenCrafter_Action},
    };
    return table;
}

// App must outlive the bar, since the menu lambdas and run() reach it through app_. bindHandlers
// still has to be called before any choice reaches App.
MenuBar1::MenuBar1(App &app)
    : app_(app)
{
    setObjectName(QStringLiteral("MenuBar1"));
    // build runs before the filter is installed, so every entry exists by the time the enabling
    // pass looks entries up.
    build();
    // Shortcuts are matched after the focused widget was offered the key: the enabling runs
    // then, so that a shortcut acts on the state of that moment.
    qApp->installEventFilter(this);
}

void MenuBar1::build()
{
    // Maps the name of each title and submenu to its QMenu, and is filled as the table is read.
    QHash<QString, QMenu *> menus;
    for (const Entry &entry : entries()) {
        const QString name = QLatin1String(entry.name);
        // Null for a title, whose menu is empty; titles do not use it.
        QMenu *parent = menus.value(QLatin1String(entry.menu));
        QAction *action = nullptr;
        switch (entry.kind) {
        case Kind::Title:
        case Kind::Submenu: {
            // Titles are owned by the bar and submenus by their parent menu, so each menu is
            // deleted with its owner.
            auto *menu = new QMenu(entry.caption, entry.kind == Kind::Title ? static_cast<QWidget *>(this) : parent);
            // The QMenu takes a "Popup" suffix, and the plain name goes to its menuAction below,
            // which is what item() returns.
            menu->setObjectName(name + QStringLiteral("Popup"));
            // Refreshed just before the menu appears. App's routine runs only once the preferences
            // exist, and the standard Edit entries are always refreshed.
            connect(menu, &QMenu::aboutToShow, this, [this] {
                if (app_.prefs)
                    app_.Event_EnableMenuItems();
                enableStandardEditing();
            });
            menus.insert(name, menu);
            action = menu->menuAction();
            if (entry.kind == Kind::Title)
                addMenu(menu);
            else
                parent->addMenu(menu);
            break;
        }
        case Kind::Separator:
            // Separators get the entry's name too, like every other action.
            action = parent->addSeparator();
            break;
        default:
            action = parent->addAction(entry.caption);
            action->setShortcut(keySequence(entry.shortcut));
            action->setShortcutContext(Qt::ApplicationShortcut); // from every window alike
            action->setMenuRole(roleOf(entry.kind));
            action->setAutoRepeat(repeatsWhileHeld(entry));
            break;
        }
        action->setObjectName(name);
    }
    // These entries have no handler, so bindHandlers leaves them alone. Here they act on the field
    // that the last enabling pass found.
    for (const StandardEdit &edit : standardEdits())
        connect(item(QLatin1String(edit.name)), &QAction::triggered, this, [this, &edit] {
            // editTarget_ is a QPointer, so a field deleted since that pass reads as null and the
            // choice does nothing.
            if (editTarget_)
                edit.act(*editTarget_);
        });
}

// findChild searches all descendants, so it also finds actions inside submenus, whose parents are
// menus below the bar.
QAction *MenuBar1::item(const QString &name) const { return findChild<QAction *>(name); }

// Each call adds another connection per entry, so it is called once; entries without a handler are
// skipped.
void MenuBar1::bindHandlers()
{
    for (const Entry &entry : entries()) {
        if (!entry.handler)
            continue;
        const Handler handler = entry.handler;
        QAction *action = item(QLatin1String(entry.name));
        // The connection uses App as its context, so it ends when App is destroyed. The handler
        // pointer is copied into the lambda.
        connect(action, &QAction::triggered, &app_, [this, action, handler] { run(*action, handler); });
    }
}

// eventFilter records the action that a Shortcut event is delivered to. std::exchange reads that
// value and clears it, so it can match only the trigger that follows that event. The bool the
// handler returns is not used.
void MenuBar1::run(QAction &action, Handler handler)
{
    // A shortcut acts on the state of its moment; a command chosen from its menu, by the mouse,
    // the keys or assistive technology's Press, runs once the choosing has returned: a Press
    // waits for its reply until then, and a command may ask a question that waits for the user.
    if (std::exchange(shortcutTo_, nullptr) == &action)
        (app_.*handler)();
    else
        QMetaObject::invokeMethod(&app_, [this, handler] { (app_.*handler)(); }, Qt::QueuedConnection);
}

bool MenuBar1::eventFilter(QObject *watched, QEvent *event)
{
    // QEvent::Shortcut is delivered to the action itself; for any other receiver qobject_cast
    // gives null, which matches no action.
    if (event->type() == QEvent::Shortcut)
        shortcutTo_ = qobject_cast<QAction *>(watched);
    // Only once a window shows the bar and the preferences exist.
    if (event->type() == QEvent::ShortcutOverride && parentWidget() && app_.prefs) {
        // ShortcutOverride reaches the focused widget before a shortcut is matched, so the matched
        // action is already enabled or disabled for the state of that moment.
        app_.Event_EnableMenuItems();
        enableStandardEditing();
    }
    // Every event is passed on, so the filter only observes and never consumes.
    return QMenuBar::eventFilter(watched, event);
}

void MenuBar1::enableStandardEditing()
{
    // Null unless a QLineEdit has focus, and then every standard Edit entry is disabled.
    editTarget_ = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // For a read-only field with a selection, only Copy is enabled. For an editable, empty field
    // with no undo, only Paste is enabled.
    for (const StandardEdit &edit : standardEdits())
        item(QLatin1String(edit.name))->setEnabled(editTarget_ && edit.enabled(*editTarget_));
}
