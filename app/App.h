#pragma once
// The application object: the one object that lives for the whole run, owns the preferences
// store, the windows and the running jobs, and offers the services the windows call.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class plist;
class plistDict;
class Desktop;
class ExportFile;
class ScanFolder;
class WindowMain;
class WindowOptions;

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

    // Dialogs and desktop services; tests replace them.
    Desktop &desktop();
    void setDesktop(std::unique_ptr<Desktop> desktop);

    // ---- Start-up and events ----------------------------------------------------------------
    void start(const QStringList &documents);   // Event_Open, the default window, open requests
    void Event_Open();
    void Event_OpenDocument(const QString &path);

    // ---- Services ---------------------------------------------------------------------------
    void addFile(const QString &path);     // empty path: select the row added last
    void ExportFile();
    void ShowPreview();
    void CheckItems();
    void CountItems();
    void ShowFinder();
    void SaveSettings();
    void SaveSettingsAs();
    void OpenWithMail();

private:
    QPointer<WindowMain> main_;
    QPointer<WindowOptions> options_;
    std::unique_ptr<Desktop> desktop_;
};
