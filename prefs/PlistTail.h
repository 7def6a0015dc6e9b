#pragma once
// What a property-list text holds after its top dictionary's end. A file whose top dictionary ends
// before more entries (a stray end tag half-way, on a line of its own or not) is read only as far
// as that end, by the line reader and by libplist alike; a save would drop the rest. After the
// top dictionary only end tags that close nothing, white space and comments may stand before
// "</plist>"; what follows "</plist>" is no part of the document.
#include <QStringView>

namespace PlistTail {

// Whether `rest`, the text after the top dictionary's end, holds more than that.
bool holdsMore(QStringView rest);

// Whether the text, read as an XML parser reads it, holds more after its top dictionary's end than
// that, or its top dictionary never ends.
bool holdsMoreAfterTop(QStringView text);

} // namespace PlistTail
