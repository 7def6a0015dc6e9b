#pragma once
// The update window: the running and the latest version, links to the newer version's download
// page, the news page and the maker's site, and the switch of the check at start-up. It fetches
// the version file itself when it is created and looks for it every half second. While it is
// open the options window is hidden; closing it shows the options window again when it was
// visible before, without activating it, and activates the window that was active when it was
// made (else the main window). One instance at a time, made by App's accessor; closing ends it.
#include "ui/controls/ReturnFocus.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPushButton;
class QTimer;
class ProgressWheel;
class StaticText;
class URLAccess;
class Hub;

class WindowUpdate : public QDialog {
    Q_OBJECT
public:
    // Creates the window, invisible, as a dialog of `mainWindow`, makes it the single instance
    // held in `instance`, then runs its controls' Open handlers and its own Open.
    static WindowUpdate *create(QPointer<WindowUpdate> &instance, QWidget *mainWindow, Hub &hub);
    ~WindowUpdate() override;

    // ---- Fields -------------------------------------------------------------------------------
    URLAccess *versionDownload = nullptr;       // this window's download of the version file
    bool optionsWereOpen = false;     // the options window was visible when this window opened

    // ---- Controls, in the order of creation -------------------------------------------------------
    QPushButton *PushButtonClose = nullptr;
    StaticText *LabelYourVersion = nullptr;
    StaticText *StaticTextCurrent = nullptr;
    StaticText *LabelLatestVersion = nullptr;
    StaticText *StaticTextLatest = nullptr;
    ProgressWheel *ProgressWheel1 = nullptr;
    QPushButton *PushButtonDownload = nullptr;
    QTimer *TimerPoll = nullptr;
    QPushButton *PushButtonNews = nullptr;
    QPushButton *PushButtonNews1 = nullptr;
    QCheckBox *CheckBoxAtStartup = nullptr;

    // Shown blocking only its main window (this platform's sheet), or by itself.
    void ShowWithin();
    void Show();

    // ---- Handlers (public so that tests drive them as the events do) -----------------------------
    void PushButtonClose_Action();
    void PushButtonDownload_Action();
    void PushButtonNews_Action();
    void PushButtonNews1_Action();
    void TimerPoll_Action();

    // Every way of closing (the buttons, Escape, the window's close box) ends here once.
    void done(int result) override;
    void reject() override;

private:
    WindowUpdate(QWidget *mainWindow, Hub &hub);
    void Layout();
    void CreateControls();
    void Open();
    void StaticTextCurrent_Open();
    void CheckBoxAtStartup_Open();
    void CheckBoxAtStartup_Action();
    void Event_Open();
    void Event_Close();

    bool closed_ = false;
    Hub &hub_;
    ReturnFocus returnFocus_;
    QPointer<QObject> hubAlive_;  // null once the application has ended
};
