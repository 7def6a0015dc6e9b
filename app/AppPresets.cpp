// The presets services of App: the Presets window, saving the options into the chosen preset
// or into a new one, and the Edit Presets and Default Settings commands.
#include "app/App.h"

#include "ui/windows/WindowPresets.h"
#include "desktop/Desktop.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"

#include <QLineEdit>

WindowPresets &App::presetsWindow()
{
    if (!presets_)
        presets_ = new WindowPresets(*this, &mainWindow()); // owned by the main window; deletes itself when closed
    return *presets_;
}

void App::SaveSettings()
{
    WindowMain &main = mainWindow();
    const int row = main.PopupMenuPresets->ListIndex() - 2;
    if (row < 0)
        return; // "Default" or the separator: no stored preset to save into
    WindowPresets &presets = presetsWindow();
    if (row >= presets.ListBoxPresets->ListCount())
        return;
    main.savesettings();
    PresetList &table = *presets.ListBoxPresets;
    table.setCell(row, 1, main.settingsString);
    table.setCell(row, 2, main.customString);
    table.setCell(row, 3, main.watermarkString);
    presets.storeRow(row);
    desktop().message(&main, QStringLiteral("Settings Saved: ") + main.PopupMenuPresets->Text());
}

void App::SaveSettingsAs()
{
    WindowPresets &presets = presetsWindow();
    presets.show();
    PresetList &table = *presets.ListBoxPresets;
    table.commitEdit(); // a name still being typed is kept
    table.AddRow(QString());
    const int row = table.LastIndex();
    table.setCell(row, 0, QStringLiteral("New Preset"));
    table.EditCell(row, 0); // typing replaces "New Preset"
    WindowMain &main = mainWindow();
    main.savesettings();
    table.setCell(row, 1, main.settingsString);
    table.setCell(row, 2, main.customString);
    table.setCell(row, 3, main.watermarkString);
}

void App::EditPresets()
{
    WindowPresets &presets = presetsWindow();
    presets.show();
    presets.raise();
    presets.activateWindow();
}

void App::DefaultSettings() { mainWindow().choosePreset(0); }
