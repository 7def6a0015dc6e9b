#pragma once
// The special folders of this platform. Paths are absolute, without a trailing separator
// (except the System folder, which is "/").
#include <QString>

namespace SpecialFolders {

QString Preferences();  // $XDG_CONFIG_HOME, default ~/.config
QString Pictures();     // the user's Pictures folder (XDG user dirs, default ~/Pictures)
QString Desktop();      // the user's Desktop folder (XDG user dirs, default ~/Desktop)
QString Home();         // the user's home folder
QString System();       // "/"
QString Application();  // the folder that holds the running program

} // namespace SpecialFolders
