#pragma once
// Keeping a restored window on the screen: a window that lies partly or wholly off the screens
// is moved onto the screen it overlaps most (the first screen when it overlaps none).
#include <QList>
#include <QRect>

// The window's frame moved inside that screen's available area; a frame larger than the area
// is aligned to its left or top edge. With no screens the frame is returned unchanged.
QRect keptOnScreen(QRect frame, const QList<QRect> &screens);
