#pragma once
// Captions laid out for another platform's narrower system font must still show in full.
#include <QWidget>

// Widens the control, its left edge kept, to the width its caption needs (sizeHint) when its
// design width is short of it.
inline void widenToCaption(QWidget *control)
{
    if (const int needed = control->sizeHint().width(); needed > control->width())
        control->resize(needed, control->height());
}
