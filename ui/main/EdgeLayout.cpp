/*
 * Records each control with its design rectangle and locked edges. apply recomputes every
 * rectangle from the difference between the current area and the design area, one axis at a time.
 */
#include "ui/main/EdgeLayout.h"

#include <QWidget>

namespace {
// One axis: position and length for a grown (or shrunk) area.
std::pair<int, int> placeAxis(int position, int length, bool lowLocked, bool highLocked, int growth)
{
    // E.g. design width 600, area 800, a control at x 20 and 100 wide: locked Left and Right it
    // becomes x 20, width 300; locked Right only, x 220, width 100.
    if (lowLocked && highLocked)
        return {position, length + growth};
    if (highLocked)
        return {position + growth, length};
    // A control locked to the low edge only, or to neither edge, keeps its design place.
    return {position, length};
}
} // namespace

void EdgeLayout::add(QWidget *control, QRect design, unsigned edges)
{
    entries_.push_back({control, design, edges});
    // The control sits at its design rectangle until the first apply.
    control->setGeometry(design);
}

QRect EdgeLayout::place(QRect design, unsigned edges, QSize designArea, QSize area)
{
    const auto [x, w] = placeAxis(design.x(), design.width(), edges & Left, edges & Right,
                                  area.width() - designArea.width());
    const auto [y, h] = placeAxis(design.y(), design.height(), edges & Top, edges & Bottom,
                                  area.height() - designArea.height());
    return {x, y, w, h};
}

void EdgeLayout::apply(QSize area) const
{
    for (const Entry &entry : entries_) {
        entry.control->setGeometry(place(entry.design, entry.edges, design_, area));
    }
}
