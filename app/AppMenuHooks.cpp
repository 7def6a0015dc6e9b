// The menu commands' entry point into the presets.
#include "app/App.h"

#include "ui/windows/WindowPresets.h"
#include "ui/controls/ListBox.h"

int App::presetTableRows()
{
    return presetsWindow().ListBoxPresets->ListCount();
}
