#include "engine/RowCells.h"

namespace Engine {

RowCells RowCells::fromCells(const QStringList &cells)
{
    RowCells row;
    QString *const targets[] = {&row.name, &row.path, &row.rotation, &row.brightness, &row.contrast};
    for (int i = 0; i < 5 && i < cells.size(); ++i)
        *targets[i] = cells.at(i);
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
    return text.section(u'*', n - 1, n - 1);
}

} // namespace Engine
