#include "ui/main/ScreenFit.h"

#include <algorithm>

namespace {
// The frame moved into one screen as far as needed.
QRect movedInto(QRect frame, QRect screen, int reach)
{
    const int needed = std::min(reach, frame.width());
    const int left = std::clamp(frame.left(), screen.left() - frame.width() + needed, screen.right() + 1 - needed);
    const int top = std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - 40));
    frame.moveTo(left, top);
    return frame;
}

int distance(QRect a, QRect b)
{
    return std::abs(a.left() - b.left()) + std::abs(a.top() - b.top());
}
} // namespace

QRect keptOnScreen(QRect frame, const QList<QRect> &screens, int reach)
{
    if (screens.isEmpty())
        return frame;
    QRect best = movedInto(frame, screens.first(), reach);
    for (const QRect &screen : screens) {
        const QRect moved = movedInto(frame, screen, reach);
        if (moved == frame)
            return frame;
        if (distance(moved, frame) < distance(best, frame))
            best = moved;
    }
    return best;
}
