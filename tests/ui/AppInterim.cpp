// Stand-ins for the App services the options window calls, until the application shell lands.
#include "app/App.h"
#include "prefs/plist.h"

plistDict &App::root() { return prefs->root(); }
void App::ShowPreview() { WhatAction = QStringLiteral("ShowPreview"); }
void App::SaveSettings() {}
void App::SaveSettingsAs() {}
