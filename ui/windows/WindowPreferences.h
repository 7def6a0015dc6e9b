#pragma once
// The Preferences window: six check boxes, each stored under its own boolean key the moment it
// changes, the program that receives mailed pictures with a chooser, and Done. While it is open
// the options window is hidden; closing it (Done, Ctrl+W, Escape or the close box) shows the options
// window again when it was visible before, without activating it, and activates the window that
// was active when the Preferences command opened it (else the main window).
#include "ui/controls/ReturnFocus.h"

#include <QRect>
#include <QWidget>
#include <vector>

class Hub;
class QCheckBox;
class QPushButton;
class StaticText;

class WindowPreferences : public QWidget {
    Q_OBJECT
public:
    // A window of its own that stays with the main window (transient for it) and is deleted
    // with it.
    WindowPreferences(Hub &hub, QWidget *mainWindow);

    QCheckBox *CheckBoxClearAtStartup = nullptr;      // ClearAtStartup
    QCheckBox *CheckBoxShowWhenDone = nullptr;      // ShowWhenDone
    QCheckBox *CheckBoxQuitWhenDone = nullptr;      // QuitWhenDone
    QPushButton *PushButtonDone = nullptr;  // Done
    QCheckBox *CheckBoxKeepTogether = nullptr;      // KeepTogether
    QCheckBox *CheckBoxShowOptions = nullptr;      // WindowOptionsVisible
    StaticText *StaticTextSendTo = nullptr;
    QPushButton *PushButtonChooseMail = nullptr;  // Choose…
    QCheckBox *CheckBoxAutoUpdates = nullptr;      // AutoUpdates

    // The check boxes with their keys and defaults, in creation order.
    struct Binding {
        const char *name;
        const char *caption;
        const char *key;
        bool byDefault;
    };
    static const std::vector<Binding> &bindings();

    // The window that was active when the Preferences command opened this one; the first counts.
    void returnFocusTo(QWidget *active) { returnFocus_.keep(active, this); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    QCheckBox *checkBox(const Binding &binding, QRect bounds);
    void CheckBoxKeepTogether_Action();
    void StaticTextSendTo_Open();
    void PushButtonChooseMail_Action();
    void Event_Open();

    Hub &hub_;
    ReturnFocus returnFocus_;
};
