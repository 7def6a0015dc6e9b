#pragma once
// What the windows need of the application: the jobs' host (the list, the store, the run state)
// and, beyond it, the other windows, the desktop's services, the commands a window starts and the
// hold on the user's input while a walk over a list's selection runs.
// App implements it and hands it to every window it makes; no window includes app/.
#include "jobs/JobHost.h"
#include "ui/controls/InputHold.h"

#include <QString>

class Desktop;
class ListBox;
class QMenuBar;
class WindowOptions;
class WindowPresets;
class WindowUpdate;
struct UpdatePlaces;

class Hub : public JobHost {
public:
    // ---- Other windows (each made on first use) -------------------------------------------------
    virtual WindowOptions &optionsWindow() = 0;
    virtual WindowPresets &presetsWindow() = 0;
    virtual WindowUpdate &updateWindow() = 0;
    virtual QMenuBar &menuBar() = 0;               // the one menu bar, taken over by the main window
    virtual ListBox &fileList() = 0;               // the main window's picture list
    virtual int chosenPresetRow() = 0;             // the main window's presets pop-up row
    virtual void dockOptionsWindow() = 0;          // beside the main window, when they keep together
    // The presets pop-up made anew from the table and the row chosen in it.
    virtual void reloadPresets(int chosenRow) = 0;

    // ---- Services ---------------------------------------------------------------------------------
    virtual Desktop &desktop() = 0;
    virtual const UpdatePlaces &updateAddresses() const = 0;
    virtual QString currentVersion() const = 0;    // "2.0.1 build 070827"

    // ---- Commands a window starts -----------------------------------------------------------------
    virtual void ShowPreview() = 0;                // a preview job for the selected row
    virtual void ExportFile() = 0;                 // a job with the run state's action word
    virtual void prepareMailFolder() = 0;
    virtual void SaveSettings() = 0;
    virtual void SaveSettingsAs() = 0;

    // ---- The end of the run -------------------------------------------------------------------------
    virtual bool preferencesDeleted() const = 0;
    virtual void savePreferences() = 0;
    virtual void Quit(int status) = 0;

    // ---- Input --------------------------------------------------------------------------------------
    // The user's input waits while a walk over a list's selection runs (the hold of the one program).
    InputHold &inputHold() { return inputHold_; }

private:
    InputHold inputHold_;
};
