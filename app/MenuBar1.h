#pragma once
// The application's one menu bar: File, Edit, Image (with the Brightness and Contrast submenus),
// Presets, Window and Help. Every entry is a QAction (a QMenu's action for titles and submenus)
// whose objectName is the entry's name; the program finds entries by that name only. Commands
// are bound to App's handlers by name, and their shortcuts act from every window of the program;
// a held shortcut repeats only the commands that step a value (rotation, brightness, contrast).
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <vector>

class App;
class QAction;
class QLineEdit;

class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    enum class Kind { Title, Item, Submenu, Separator, AppleItem, PrefsItem, QuitItem };
    using Handler = bool (App::*)();

    // One entry of the bar. `menu` names the title or submenu the entry is appended to (empty
    // for a title, which goes on the bar).
    struct Entry {
        const char *menu;
        const char *name;
        Kind kind;
        QString caption;
        const char *shortcut;   // the platform's key sequence text; empty for none
        Handler handler;        // null: the program has no handler for the entry
    };

    // Every entry of the bar, in the order this desktop shows them.
    static const std::vector<Entry> &entries();

    explicit MenuBar1(App &app);

    // The entry of that name anywhere in the bar (menus and submenus alike); null when none.
    QAction *item(const QString &name) const;

    // Makes choosing an entry, from its menu or by its shortcut, call its App handler.
    void bindHandlers();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void enableStandardEditing();
    void standardEdit(const char *slot);
    void run(QAction &action, Handler handler);

    App &app_;
    QPointer<QLineEdit> editTarget_;   // the focused text field the Edit entries act on
    QAction *shortcutTo_ = nullptr;    // the action a shortcut event is being delivered to
};
