#pragma once
// Keeping a window within reach: a restored window whose top strip lies off every screen is moved
// back onto the nearest screen, so that its title bar can be grabbed.
#include <QList>
#include <QRect>

// The window's frame moved so that at least `reach` pixels of its width (all of it when narrower)
// and its top edge lie inside one of the screens' available areas; unchanged when they do.
// With no screens the frame is returned unchanged.
QRect keptOnScreen(QRect frame, const QList<QRect> &screens, int reach = 100);
