#pragma once
// The text of a property-list file, decoded as its byte order mark or else its XML declaration
// says (UTF-8 when neither names an encoding). The store saves in UTF-8, so a declaration that
// names another encoding is changed to name UTF-8. Characters that XML cannot hold are dropped.
#include <QByteArray>
#include <QString>

#include <optional>

namespace PlistEncoding {

// Nothing when the declaration names an encoding that no converter knows.
std::optional<QString> decode(const QByteArray &bytes);

} // namespace PlistEncoding
