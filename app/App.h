#pragma once
// The application object: the one object that lives for the whole run, owns the preferences
// store, the windows and the running jobs, and offers the services the windows call.
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class plist;
class plistDict;
class Desktop;
class ExportFile;
class ScanFolder;
class WindowMain;
class WindowOptions;
class WindowPresets;

class App : public QObject {
    Q_OBJECT
public:
    App();
    ~App() override;

    // The global accessor: the one application object, null before it is made and after it ends.
    static App *instance();

    // ---- Shared state -----------------------------------------------------------------------
    std::unique_ptr<plist> prefs;          // created by Event_Open, never replaced
    std::shared_ptr<ScanFolder> fs;        // the latest folder scan; earlier ones run on
    bool ShowThumb = false;                // the preview gate
    std::shared_ptr<::ExportFile> exp;     // the latest job; earlier ones run on
    std::weak_ptr<::ExportFile> latestPreview; // only its picture reaches the canvas
    QString WhatAction;                    // "ConvertFiles", "MailFiles" or "ShowPreview"
    bool ConvertProgress = false;          // a batch is running; Cancel clears it
    QString theFolder;                     // the folder most recently handed to a scan
    QString WhatSettings;
    QString CurrentVersion;                // "2.0.1 build 070827"

    plistDict &root();                     // prefs->root()

    // ---- Windows (each created on first use; the options window again after a close) ------
    WindowMain &mainWindow();
    WindowOptions &optionsWindow();        // created invisible when none exists
    bool hasOptionsWindow() const;
    WindowPresets &presetsWindow();        // created invisible on first use, which loads the presets

    // Dialogs and desktop services; tests replace them.
    Desktop &desktop();
    void setDesktop(std::unique_ptr<Desktop> desktop);

    // ---- Start-up and events ----------------------------------------------------------------
    void start(const QStringList &documents);   // Event_Open, the default window, open requests
    void Event_Open();
    void Event_OpenDocument(const QString &path);
    // An error that no handler caught. A NilObjectException deletes the preferences file (which
    // is then not saved again), shows the support message and quits; returns true for it.
    // Any other error is left to the default handling: returns false.
    bool Event_UnhandledException(std::exception_ptr error);

    // Ends the run with an exit status; by default QCoreApplication::exit. Tests replace it.
    void Quit(int status = 0);
    void setQuitHandler(std::function<void(int)> handler);
    bool preferencesDeleted() const { return preferencesDeleted_; }  // after a nil-object error

    // ---- Names fixed by the program -----------------------------------------------------------
    static QString PreferencesFile();      // "lumencrafter2.plist" in the Preferences folder
    static QString DefaultOutputFolder();  // "LumenCrafter Pictures" in the Pictures folder
    static QString UnhandledErrorMessage();

    // ---- Menu commands built so far ----------------------------------------------------------
    bool _FileAddFilesandFolders_Action();

    // ---- Services ---------------------------------------------------------------------------
    void addFile(const QString &path);     // empty path: select the row added last
    void ExportFile();
    void ShowPreview();
    void CheckItems();
    void CountItems();
    void ShowFinder();
    void SaveSettings();                   // the options into the preset chosen in the pop-up
    void SaveSettingsAs();                 // a new preset "New Preset", named in the Presets window
    void EditPresets();                    // the Edit Presets command: the Presets window, modal
    void DefaultSettings();                // the Default Settings command: "Default" chosen and applied
    void OpenWithMail();
    void prepareMailFolder();              // Send: the staging folder made and emptied

private:
    void deleteOptionsWindow();

    QPointer<WindowMain> main_;
    QPointer<WindowOptions> options_;
    QPointer<WindowPresets> presets_;
    std::unique_ptr<Desktop> desktop_;
    std::function<void(int)> quit_;
    bool preferencesDeleted_ = false;
};
