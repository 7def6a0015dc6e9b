/*
 * Reads a list row's cells into RowCells and builds or splits the "*"-separated row settings
 * string.
 */
#include "engine/RowCells.h"

namespace Engine {

RowCells RowCells::fromCells(const QStringList &cells)
{
    RowCells row;
    row.name = cells.value(0);
    row.path = cells.value(1);
    // A missing rotation cell reads as "-".
    row.rotation = rotationOf(cells.value(2, QStringLiteral("-")));
    // A missing brightness or contrast cell keeps the struct's "0", passed as the fallback.
    row.brightness = cells.value(3, row.brightness);
    row.contrast = cells.value(4, row.contrast);
    return row;
}

QString rowSettingsString(const QStringList &cells)
{
    QString settings;
    for (int column = 0; column < 10; ++column) {
        settings += cells.value(column);
        settings += u'*';
    }
    settings += u'*';
    return settings;
}

QString nthField(const QString &text, int n)
{
    if (n < 1)
        return {};
    // Fields count from 1, so field n is section n - 1.
    return text.section(u'*', n - 1, n - 1);
}

} // namespace Engine
