#pragma once
// What the window manager shows of the secondary windows: their title in taskbars and window
// switchers, and a close box as their only button (a minimised one could not be found again).
#include <QString>
#include <Qt>

namespace WindowChrome {

// "<name> — LumenCrafter 2".
inline QString title(const QString &name) { return name + QStringLiteral(" — LumenCrafter 2"); }

// The flags of a secondary window of that type: title bar and close box, no minimise or
// maximise button.
inline Qt::WindowFlags closeOnly(Qt::WindowType type = Qt::Window)
{
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

} // namespace WindowChrome
