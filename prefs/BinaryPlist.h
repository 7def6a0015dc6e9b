#pragma once
// Property lists converted in memory through libplist: binary to XML and back, and XML text in
// any layout to XML in the standard layout (one element a line, indented by tabs).
#include "prefs/PlistLines.h"

#include <QByteArray>

#include <optional>

namespace BinaryPlist {

// The XML form of a binary property list; nothing when the bytes are no binary property list, its
// top object is no dictionary, or it nests dictionaries and arrays deeper than `maxNesting` levels
// (the top object is level 1).
std::optional<QByteArray> toXml(const QByteArray &binary, int maxNesting = PlistLines::MaxNesting);
// True when the binary property list's objects are well linked (every reference inside the
// file, no object inside itself) and nest no deeper than `maxNesting` levels. Reads the object
// table without building objects, in time and memory linear in the file's size.
bool nestsWithin(const QByteArray &binary, int maxNesting);
// The binary form of an XML property list; nothing when libplist cannot read the text.
std::optional<QByteArray> toBinary(const QByteArray &xml);
// An XML property list of any layout, written again in the standard layout; nothing when libplist
// cannot read it, its top object is no dictionary, or it nests dictionaries and arrays deeper
// than `maxNesting` levels.
std::optional<QByteArray> relaidXml(const QByteArray &xml, int maxNesting = PlistLines::MaxNesting);
// True when the XML text's dictionaries and arrays nest no deeper than `maxNesting` levels, as
// an XML parser finds them (comments, CDATA sections, processing instructions and the document
// type hold none). Linear in the text's size; libplist reads each level by recursion.
bool xmlNestsWithin(const QByteArray &xml, int maxNesting);

} // namespace BinaryPlist
