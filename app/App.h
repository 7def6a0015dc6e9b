#pragma once
// The application object and composition root: the one object that lives for the whole run. It
// owns the preferences store, the run state, the windows, the running jobs and the memory budget
// of their pixel work, and hands itself to each job as its JobHost and to each window as its Hub.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include "jobs/Budget.h"
#include "jobs/Jobs.h"
#include "jobs/Pools.h"
#include "jobs/RunState.h"
#include "ui/hub/Hub.h"
#include "update/UpdatePlaces.h"

class plist;
class plistDict;
class Desktop;
class ExportFile;
class ScanFolder;
class MenuBar1;
class WindowAbout;
class WindowMain;
class WindowOptions;
class WindowPresets;
class WindowPreferences;
class WindowUpdate;

class App : public QObject, public Hub {
    Q_OBJECT
public:
    App();
    ~App() override;

    // ---- Shared state -----------------------------------------------------------------------
    std::unique_ptr<plist> prefs;          // created by Event_Open, never replaced
    QString CurrentVersion;                // "2.0.1 build 070827"
    UpdatePlaces updatePlaces = UpdatePlaces::fromBuild(); // the update check's addresses

    plistDict &root() override;            // prefs->root()
    RunState &state() override { return state_; }
    const RunState &state() const { return state_; }
    Lookahead::Budget &budget() override { return budget_; }
    Jobs::Pools &pools() override { return pools_; }
    QObject &context() override { return *this; }
    Jobs::Tracker &jobs() override { return jobs_; }

    // ---- Windows (each created on first use; the options window again after a close) ------
    WindowMain &mainWindow();
    WindowOptions &optionsWindow() override; // created invisible when none exists
    bool hasOptionsWindow() const;
    WindowPresets &presetsWindow() override; // created invisible on first use, which loads the presets
    WindowAbout &aboutWindow();            // created (and shown) when none exists
    WindowPreferences &preferencesWindow(); // created (and shown) when none exists
    bool hasAboutWindow() const;
    bool hasPreferencesWindow() const;
    WindowUpdate &updateWindow() override; // created invisible when none exists
    bool hasUpdateWindow() const;

    // ---- Menu bar -----------------------------------------------------------------------------
    // The one menu bar, made on first use; the main window shows it and takes it over.
    ::MenuBar1 &MenuBar1();
    void ApplicationAddMenuHandlers();    // binds every command to its entry by name
    // Enables and disables the entries before a menu shows or a shortcut acts.
    void Event_EnableMenuItems();

    // Dialogs and desktop services; tests replace them.
    Desktop &desktop() override;
    void setDesktop(std::unique_ptr<Desktop> desktop);

    // ---- Start-up and events ----------------------------------------------------------------
    void start(const QStringList &documents);   // Event_Open, the default window, open requests
    void Event_Open();
    void Event_OpenDocument(const QString &path);
    void openDocuments(const QStringList &paths);   // Event_OpenDocument for each, in order
    // The session ends: a running batch stops as with Cancel, open dialogs and menus go as with
    // Escape, and the main window closes as Quit closes it, once no dialog's loop runs any more.
    void EndSession();
    // An error that no handler caught. A NilObjectException deletes the preferences file (which
    // is then not saved again), shows the support message and quits; returns true for it.
    // Any other error is left to the default handling: returns false.
    bool Event_UnhandledException(std::exception_ptr error);

    // Ends the run with an exit status; by default QCoreApplication::exit. Tests replace it.
    void Quit(int status = 0) override;
    // Whether work still runs that the end of App, or Qt's own end, would wait for: a decode, a
    // page, a file being written, a task of Qt's own pool. Once the event loop has ended, nobody
    // will use what it makes.
    bool workRuns() const;
    // Leaves that work as it is, for a program that ends at once (_exit) rather than wait for it:
    // the renderers end, and no temporary file of the program keeps a name.
    void abandonWork();
    // The same, for any thread, also once App has gone (an end at once while the window's thread
    // is stuck).
    std::function<void()> abandoning() const;
    void setQuitHandler(std::function<void(int)> handler);
    bool preferencesDeleted() const override { return preferencesDeleted_; }  // after a nil-object error

    // ---- Names fixed by the program -----------------------------------------------------------
    static QString PreferencesFile();      // "lumencrafter2.plist" in the Preferences folder
    static QString DefaultOutputFolder();  // "LumenCrafter Pictures" in the Pictures folder
    static QString UnhandledErrorMessage();

    // ---- Menu commands: each returns false ------------------------------------------------------
    bool EditSelectAll_Action();
    bool FileClearList_Action();
    bool FileAddFilesandFolders_Action();
    bool FileAboutLumenCrafter_Action();
    bool FilePreferences_Action();
    bool PresetsEditPresets_Action();
    bool PresetsDefaultSettings_Action();
    bool PresetsSaveSettingsAs_Action();
    bool PresetsSaveSettings_Action();
    bool FileRevealinFinder_Action();
    bool WindowOptionsMenu_Action();
    bool WindowZoom_Action();
    bool HelpKorvidontheWeb_Action();
    bool HelpSendusanemail_Action();
    bool ImageRotateLeft_Action();
    bool ImageRotateRight_Action();
    bool BrightnessIncrease_Action();
    bool BrightnessReduce_Action();
    bool ContrastIncrease_Action();
    bool ContrastReduce_Action();
    bool ImageReset_Action();
    bool FileUpdate_Action();
    bool HelpResetlumenCrafter_Action();
    bool FileQuit_Action();
    bool FileSaveAs_Action();
    bool FileConvert_Action();
    bool FileCoverttoClipboard_Action();
    bool FileSend_Action();

    // Select All's work: every row selected with the preview gate closed, a turn after each.
    QCoro::Task<> selectAllRows();

    // ---- Entry points of the menu commands into the presets and the update check -------------
    int presetTableRows();                 // rows of the preset table
    void CheckForUpdates();                // the update window as a sheet of the main window

    // ---- Services ---------------------------------------------------------------------------
    void addFile(const QString &path) override; // empty path: select the row added last
    void ExportFile() override;
    void ShowPreview() override;
    void CheckItems() override;
    void CountItems() override;
    void ShowFinder();
    void SaveSettings() override;          // the options into the preset chosen in the pop-up
    void SaveSettingsAs() override;        // a new preset "New Preset", named in the Presets window
    void EditPresets();                    // the Edit Presets command: the Presets window, modal
    void DefaultSettings();                // the Default Settings command: "Default" chosen and applied
    void OpenWithMail() override;
    void prepareMailFolder() override;     // Send: the staging folder made and emptied

    // ---- What the jobs and the windows reach through their interfaces (AppHost.cpp) ----------
    int rowCount() const override;
    QString cell(int row, int column) const override;
    void removeRow(int row) override;
    int selectedRow() const override;
    void clearSelection() override;
    void showInfo(const QString &info) override;
    void showPicture(const QImage &picture, const QString &settings) override;
    void showItemCounter(const QString &text) override;
    void openProgress(std::function<void()> cancelled) override;
    void showProgressFile(const QString &name) override;
    void showProgressRow(int done) override;
    void closeProgress() override;
    OptionsFields readOptionsFields() override;
    void repairCropFields() override;
    void openFolder(const QString &folder) override;
    void closeMainWindow() override;
    QMenuBar &menuBar() override;
    ListBox &fileList() override;
    int chosenPresetRow() override;
    void dockOptionsWindow() override;
    void reloadPresets(int chosenRow) override;
    const UpdatePlaces &updateAddresses() const override { return updatePlaces; }
    QString currentVersion() const override { return CurrentVersion; }
    void savePreferences() override;

private:
    void deleteOptionsWindow();

    // Ends after the budget and the run state: once the workers have ended and the windows have
    // gone, every job ends with it.
    Jobs::Tracker jobs_;
    Jobs::Pools pools_;
    // With it go the work of every batch and the temporary files that work made, whatever a
    // job still waits on.
    Lookahead::Budget budget_;
    RunState state_;
    QPointer<WindowMain> main_;
    QPointer<WindowOptions> options_;
    QPointer<WindowPresets> presets_;
    QPointer<WindowAbout> about_;
    QPointer<WindowPreferences> preferences_;
    QPointer<::MenuBar1> menuBar_;
    QPointer<WindowUpdate> update_;
    std::unique_ptr<Desktop> desktop_;
    std::function<void(int)> quit_;
    bool preferencesDeleted_ = false;
};
