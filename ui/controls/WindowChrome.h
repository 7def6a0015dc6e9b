#pragma once
// What the window manager shows of the secondary windows: their title in taskbars and window
// switchers, a close box as their only button (a minimised one could not be found again), and
// where a new window first appears.
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <Qt>

namespace WindowChrome {

// The program's name as windows show it.
inline QString programName() { return QStringLiteral("LumenCrafter 2"); }

// "<name> — LumenCrafter 2".
inline QString title(const QString &name) { return name + QStringLiteral(" — ") + programName(); }

// The flags of a secondary window of that type: title bar and close box, no minimise or
// maximise button.
inline Qt::WindowFlags closeOnly(Qt::WindowType type = Qt::Window)
{
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

// The platform's default place for a new window: centred on the primary screen.
inline void centreOnScreen(QWidget &window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace WindowChrome
