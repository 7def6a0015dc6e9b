#pragma once
// One row of the picture list as the pipeline receives it, and the row settings string.
#include "engine/OptionWords.h"

#include <QString>
#include <QStringList>

namespace Engine {

// The cells the pipeline reads: 0 name, 1 absolute path, 2 rotation ("-", "Left", "Right",
// "Flip", read into a Rotation), 3 brightness and 4 contrast as decimal text. The pipeline reads
// these cells themselves, so a "*" in a file name cannot shift a field.
struct RowCells {
    QString name;
    QString path;
    Rotation rotation = Rotation::None;
    QString brightness = QStringLiteral("0");
    QString contrast = QStringLiteral("0");

    // From a row's cells in column order; missing cells stay at their defaults.
    static RowCells fromCells(const QStringList &cells);

    bool operator==(const RowCells &) const = default;
};

// The row settings string: cells 0 to 9 (missing ones empty), each followed by "*", then one
// more empty field followed by "*". Nothing is escaped, exactly as the job keeps it.
QString rowSettingsString(const QStringList &cells);

// Field n (counted from 1) of a "*"-separated string; empty when there is none.
QString nthField(const QString &text, int n);

} // namespace Engine
