// The menu commands' entry points into the presets and the update check, in their plainest
// form: the preset table's size as stored, no Presets window and no update window yet.
// The presets and update work replace these bodies with their windows.
#include "app/App.h"

#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"

#include <algorithm>

int App::presetTableRows()
{
    return std::max(0, root().GetInteger(QLatin1String(PreferenceKeys::PresetsCount), 0));
}

void App::EditPresets() {}

void App::CheckForUpdates() {}
