#pragma once
// Names for assistive technology: each control without a text of its own (a field, pop-up,
// slider, colour swatch or picture well) is named by the caption of its row.
class QWidget;

// Names each such control directly inside `page` that has no name yet by a caption on the same
// row (a caption whose middle lies within the control's height): a word before a sign (as ":"
// or "%"), then the nearest caption on its left before the nearest on its right. The caption
// becomes the control's label (its buddy), so the name follows the caption's text; a caption
// that already labels another control names this one by its present text. A control without a
// caption on its row is left as it is.
void nameControlsByTheirCaptions(QWidget *page);
