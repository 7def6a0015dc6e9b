/*
 * Joins and splits the preset strings by the bullet separator; field counts from 1, so
 * field("a•b", 2) gives "b".
 */
#include "ui/main/PresetFields.h"

namespace PresetFields {

QString join(const QStringList &fields) { return fields.join(Separator); }

std::optional<QString> field(const QString &text, int n, QChar separator)
{
    const QStringList parts = text.split(separator);
    if (n < 1 || n > parts.size())
        return std::nullopt;
    return parts[n - 1];
}

} // namespace PresetFields
