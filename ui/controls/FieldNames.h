#pragma once
// Names for assistive technology: each text field is named by the caption of its row.
class QWidget;

// Makes the caption on the same row of each text field directly inside `page` its buddy, which
// names the field on the accessibility bus: the nearest caption on its left, else the nearest
// on its right. A field without a caption on its row is left as it is.
void nameFieldsByTheirCaptions(QWidget *page);
