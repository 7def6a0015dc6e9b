#pragma once
// The program's version text: "2.0.1 build 070827".
#include <QString>

namespace Version {

// The three version numbers joined by dots, " build " and the build number with at least six
// digits (zero-padded on the left).
QString text(int major, int minor, int bug, int build);

// The text of this build, from its build settings.
QString current();

} // namespace Version
