#pragma once
// Names for assistive technology: each text field is named by the caption of its row.
class QWidget;

// Names each text field directly inside `page` on the accessibility bus by a caption on the
// same row: a word before a sign (as ":" or "%"), then the nearest caption on its left before
// the nearest on its right. A field without a caption on its row is left as it is.
void nameFieldsByTheirCaptions(QWidget *page);
