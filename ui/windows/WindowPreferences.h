#pragma once
// The Preferences window: six check boxes, each stored under its own boolean key the moment it
// changes, the program that receives mailed pictures with a chooser, and Done. While it is open
// the options window is hidden; closing it (Done, Ctrl+W or the close box) shows the options
// window again when it was visible before.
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
    explicit WindowPreferences(Hub &app);

    QCheckBox *CheckBox1 = nullptr;      // ClearAtStartup
    QCheckBox *CheckBox2 = nullptr;      // ShowWhenDone
    QCheckBox *CheckBox3 = nullptr;      // QuitWhenDone
    QPushButton *PushButton1 = nullptr;  // Done
    QCheckBox *CheckBox5 = nullptr;      // KeepTogether
    QCheckBox *CheckBox6 = nullptr;      // WindowOptionsVisible
    StaticText *StaticTextSendTo = nullptr;
    QPushButton *PushButton2 = nullptr;  // Choose…
    QCheckBox *CheckBox7 = nullptr;      // AutoUpdates

    // The check boxes with their keys and defaults, in creation order.
    struct Binding {
        const char *name;
        const char *caption;
        const char *key;
        bool byDefault;
    };
    static const std::vector<Binding> &bindings();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    void CreateControls();
    QCheckBox *checkBox(const Binding &binding, QRect bounds);
    void CheckBox5_Action();
    void StaticTextSendTo_Open();
    void PushButton2_Action();
    void Event_Open();

    Hub &app_;
};
