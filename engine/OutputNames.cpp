/*
 * Builds output file names from a picture's display name and the naming options, checks them, and
 * joins them to the destination folder.
 */
#include "engine/OutputNames.h"

#include "engine/ExportFormat.h"
#include "engine/Words.h"

namespace Engine {

QString baseName(const QString &n)
{
    // Positions count from 1; the search starts at length - 3 (a start below 1 counts as 1).
    const qsizetype start = std::max<qsizetype>(n.size() - 3, 1);
    // photo.jpg has size 9, so start is 6 and the search from index 5 finds the dot there, giving
    // photo. photo.jpeg searches from 6 and finds no dot. .jpg finds index 0, which is not cut.
    const qsizetype found = n.indexOf(u'.', start - 1);   // 0-based
    if (found > 0)
        return n.left(found);
    return n;
}

QString getName(const QString &displayName, const NameOptions &naming, const QString &format,
                std::optional<PageTag> tag)
{
    QString name = baseName(displayName);
    // The page tag comes before the prefix and suffix, so a suffix "_s" follows it: "photo
    // [2|5]_s".
    if (tag)
        name += QStringLiteral(" [") + QString::number(tag->page) + u'|' + QString::number(tag->pages) + u']';
    const Rename rename = naming.rename;
    if (rename == Rename::Prefix || rename == Rename::PrefixAndSuffix)
        name.prepend(naming.prefix);
    if (rename == Rename::Suffix || rename == Rename::PrefixAndSuffix)
        name += naming.suffix;
    return name + formatExtension(format);
}

bool isSafeFileName(const QString &name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
}

QString fileInFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace Engine
