// The two controls of the main window that the options window reads: the file list (the
// Image page edits its selected row) and the presets pop-up (Save Settings needs a preset).
#include "ui/options/WindowOptions.h"

#include "ui/hub/Hub.h"

ListBox *WindowOptions::filesList() const { return &hub_.fileList(); }

int WindowOptions::presetsRow() const { return hub_.chosenPresetRow(); }
