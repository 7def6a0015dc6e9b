/*
 * Builds the single "any file" type. With no extensions its filter falls back to "*", giving "any
 * file (*)".
 */
#include "app/FileTypes.h"

namespace FileTypes {

QString FileType::filter() const
{
    const QStringList patterns = Extensions.isEmpty() ? QStringList{QStringLiteral("*")} : Extensions;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

const FileType &AnyFile()
{
    static const FileType type{QStringLiteral("any file"), {}, QStringLiteral("????"), QStringLiteral("????")};
    return type;
}

} // namespace FileTypes
