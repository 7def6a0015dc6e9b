#pragma once
// What assistive technology is told of a pop-up menu. Qt's own combo-box interface names a
// pop-up by its chosen row on Linux; this one names it as any other control is named (its
// accessible name, else the caption whose buddy it is) and gives the chosen row as its value
// and as its read-only text (where screen readers look for a pop-up's value), so a screen
// reader says "format, combo box, JPG".

// Makes the interface the one of every PopupMenu; once is enough, more calls do nothing.
// PopupMenu's constructor calls it, before anything can ask for the interface.
void installPopupMenuAccessible();
