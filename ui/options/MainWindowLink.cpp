// The two controls of the main window that the options window reads: the file list (the
// Image page edits its selected row) and the presets pop-up (Save Settings needs a preset).
#include "ui/options/WindowOptions.h"

#include "app/App.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/PopupMenu.h"
#include "ui/main/WindowMain.h"

ListBox *WindowOptions::filesList() const { return App::instance()->mainWindow().ListBoxFiles; }

int WindowOptions::presetsRow() const { return App::instance()->mainWindow().PopupMenuPresets->ListIndex(); }
