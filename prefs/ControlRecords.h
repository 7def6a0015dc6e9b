#pragma once
// The state of interface controls as the preferences store keeps it, without the controls themselves.
// The GUI copies a control's state into one of these values and back.
#include <QList>
#include <QString>
#include <QStringList>

// An edit field (its text) or a static text (its caption), stored under the control's name.
struct TextControlRecord {
    QString name;
    QString text;
};

// A check box or a radio button (its value), stored under the control's name.
struct BoolControlRecord {
    QString name;
    bool value = false;
};

// A list box or a pop-up menu, stored under "name.index".
// For a pop-up menu, and for a list box of fewer than two columns, each row holds one cell.
struct ListControlRecord {
    QString name;
    int index = 0;            // index within its control array; 0 for a single control
    QString text;             // the control's current text (the selected row's text)
    int columnCount = 1;      // list boxes only
    QList<QStringList> rows;  // rows of cells, in row order
    int listIndex = -1;       // the selected row, -1 for none

    QString controlKey() const { return name + QLatin1Char('.') + QString::number(index); }
};
