#pragma once
// Whether a property-list text is laid out so that the line reader reads it as an XML parser
// does: the top dictionary's "<dict>" on a line of its own after header lines that hold no
// element, and one element on each line after it, as the store and most tools write (a key may
// stand before its value on the same line; a value holding line breaks goes on over the lines
// that follow). Other layouts of well-formed property lists are read wrong line by line: a whole
// file on one line, a dictionary or array opened and closed on one line, text ending in ">",
// CDATA sections, tags with blanks in them. The store reads those through libplist.
//
// Lines that hold no element, or only broken ones (damaged text), do not count against the layout:
// the line reader reads around them as it always has.
#include <QString>

namespace PlistLayout {

bool suitsLineReader(const QString &text);

} // namespace PlistLayout
