#pragma once
// Conversion between binary and XML property lists in memory, through libplist.
#include <QByteArray>

#include <optional>

namespace BinaryPlist {

// The XML form of a binary property list; nothing when the bytes are no binary property list.
std::optional<QByteArray> toXml(const QByteArray &binary);
// The binary form of an XML property list; nothing when libplist cannot read the text.
std::optional<QByteArray> toBinary(const QByteArray &xml);

} // namespace BinaryPlist
