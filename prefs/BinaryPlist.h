#pragma once
// Conversion between binary and XML property lists in memory, through libplist.
#include "prefs/PlistLines.h"

#include <QByteArray>

#include <optional>

namespace BinaryPlist {

// The XML form of a binary property list; nothing when the bytes are no binary property list or
// nest dictionaries and arrays deeper than `maxNesting` levels (the top object is level 1).
std::optional<QByteArray> toXml(const QByteArray &binary, int maxNesting = PlistLines::MaxNesting);
// True when the binary property list's objects are well linked (every reference inside the
// file, no object inside itself) and nest no deeper than `maxNesting` levels. Reads the object
// table without building objects, in time and memory linear in the file's size.
bool nestsWithin(const QByteArray &binary, int maxNesting);
// The binary form of an XML property list; nothing when libplist cannot read the text.
std::optional<QByteArray> toBinary(const QByteArray &xml);

} // namespace BinaryPlist
