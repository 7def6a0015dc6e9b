#pragma once
// The three preset strings are lists of fields joined by "•" (U+2022). Nothing is escaped:
// a "•" inside a captured text splits it when the string is read back.
#include <QString>
#include <QStringList>
#include <optional>

namespace PresetFields {

inline constexpr QChar Separator{0x2022};

// The fields joined by the separator, none before the first or after the last.
QString join(const QStringList &fields);

// Field n (counted from 1) of a text split by the separator; none when the text has fewer
// fields (a damaged store), so the caller leaves that control as it is.
std::optional<QString> field(const QString &text, int n, QChar separator = Separator);

} // namespace PresetFields
