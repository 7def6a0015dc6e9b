/*
 * Rectangle arithmetic on window frames against the screens' available areas. Each public function
 * picks the area the frame overlaps most and then clamps the frame inside it. availableScreenAreas
 * supplies those areas from Qt. With no areas, each function returns its frame without clamping.
 */
#include "ui/controls/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {
long long overlap(QRect a, QRect b)
{
    const QRect common = a.intersected(b);
    // The product is taken in long long so that a large width times height cannot overflow int.
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

// The available area the frame overlaps most; the first one when it overlaps none.
QRect screenOf(QRect frame, const QList<QRect> &screens)
{
    // max_element keeps the first of equal maxima, so a frame that overlaps no area gets the first
    // one; callers must pass a non-empty list.
    return *std::max_element(screens.begin(), screens.end(),
                             [&](QRect a, QRect b) { return overlap(frame, a) < overlap(frame, b); });
}

QRect movedInside(QRect frame, QRect area)
{
    // The upper bound is the left at which the frame's right edge meets the area's; std::max stops
    // the clamp's bounds from crossing, so a frame wider than the area is aligned left. E.g. area
    // 0..1919, frame 800 wide at x 1500: moved to 1120.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame;
}

bool fitsAcross(QRect frame, QRect area) { return frame.left() >= area.left() && frame.right() <= area.right(); }
} // namespace

QRect keptOnScreen(QRect frame, const QList<QRect> &screens)
{
    return screens.isEmpty() ? frame : movedInside(frame, screenOf(frame, screens));
}

QRect fittedOnScreen(QRect frame, QSize minimum, const QList<QRect> &screens, int lowestTop)
{
    if (screens.isEmpty())
        return frame;
    const QRect area = screenOf(frame, screens);
    QRect room = area;
    // Keeps the room inside the area; the default lowest int gives the area's own top.
    room.setTop(std::clamp(lowestTop, area.top(), area.bottom()));
    // The minimum wins over the room's size where the two conflict.
    frame.setSize(frame.size().boundedTo(room.size()).expandedTo(minimum));
    // The inner move keeps the top at or below lowestTop; the outer move lifts a frame taller than
    // the room back onto the area.
    return movedInside(movedInside(frame, room), area);
}

QRect roomForPaletteAtRight(QRect mainFrame, QSize palette, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return mainFrame;
    const QRect area = screenOf(mainFrame, screens);
    // The palette docked at the right spans from one pixel past the main frame to this edge.
    const int shortBy = mainFrame.right() + 1 + palette.width() - area.right();
    // There is no move when the palette fits already, or when moving would push the main frame
    // past the area's left edge.
    if (shortBy <= 0 || shortBy > mainFrame.left() - area.left())
        return mainFrame;
    return mainFrame.translated(-shortBy, 0);
}

QRect dockedBeside(QRect mainFrame, QSize palette, const QList<QRect> &screens)
{
    const QRect right(QPoint(mainFrame.left() + mainFrame.width() + 1, mainFrame.top()), palette);
    if (screens.isEmpty())
        return right;
    const QRect area = screenOf(mainFrame, screens);
    const QRect left(QPoint(mainFrame.left() - 1 - palette.width(), mainFrame.top()), palette);
    // Right is tried before left. Only the horizontal fit is tested; the top is clamped afterwards
    // by movedInside.
    for (const QRect &place : {right, left})
        if (fitsAcross(place, area))
            return movedInside(place, area);
    return movedInside(right, area);
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
