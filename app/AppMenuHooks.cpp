// The menu commands' entry points into the presets and the update check.
#include "app/App.h"

#include "app/WindowPresets.h"
#include "ui/controls/ListBox.h"

int App::presetTableRows()
{
    return presetsWindow().ListBox1->ListCount();
}

void App::CheckForUpdates() {}
