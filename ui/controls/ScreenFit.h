#pragma once
// Keeping windows on the screen: a restored window that lies partly or wholly off the screens
// is moved onto the screen it overlaps most (the first screen when it overlaps none), and the
// options palette docks beside the main window only where it stays wholly visible.
// Every rectangle here is a window's frame: its title bar and borders included.
#include <QList>
#include <QRect>

#include <limits>

// The window's frame moved inside that screen's available area; a frame larger than the area
// is aligned to its left or top edge. With no screens the frame is returned unchanged.
QRect keptOnScreen(QRect frame, const QList<QRect> &screens);

// The same, with the frame first made no larger than that screen's available area below
// `lowestTop` (but not smaller than the minimum), so that a window restored at a larger scale or
// from a taller screen fits the screen; its top then stays at or below `lowestTop`. Only where
// the minimum is taller than the room below `lowestTop` does the frame rise above it, as far as
// keeps it on the screen; where the minimum is taller than the screen, its top is the screen's.
QRect fittedOnScreen(QRect frame, QSize minimum, const QList<QRect> &screens,
                     int lowestTop = std::numeric_limits<int>::min());

// The main window's frame moved left just enough that the palette docks at its right on its
// screen (see dockedBeside); unchanged when the palette fits there already, or when the two do
// not fit side by side on that screen.
QRect roomForPaletteAtRight(QRect mainFrame, QSize palette, const QList<QRect> &screens);

// The palette's frame docked beside the main window's frame, tops aligned frame to frame: at
// the main window's right (its left one pixel past the main frame's right edge) when it fits
// there on the main window's screen, else at the main window's left when it fits there, else
// the right-hand place moved to the nearest position wholly on that screen. The top is moved
// down or up only as far as keeps the palette on the screen. With no screens: the right-hand place.
QRect dockedBeside(QRect mainFrame, QSize palette, const QList<QRect> &screens);

// The available areas of the application's screens (without panels), in its coordinates.
QList<QRect> availableScreenAreas();
