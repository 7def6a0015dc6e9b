// The list box's column widths as the layouts give them: a column that never gets a width is
// hidden, and a column without a heading has none.
#include "ui/controls/ListBox.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(ListBox, ColumnsThatNeverGetAWidthAreHidden)
{
    const struct {
        const char *widths;
        int columns;
        QList<int> hidden;
    } cases[] = {
        {"70%, 0, 10%, 10%, 10%", 10, {1, 5, 6, 7, 8, 9}}, // a zero, and the rest shares nothing
        {"6%,40%,30%,24%", 5, {4}},
        {"102%", 4, {1, 2, 3}},
        {"40%, 0%", 3, {1}},                               // the third shares what is left
        {"50%, 100", 4, {}},                               // pixels: what is left depends on the width
        {"", 3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.widths);
        ListBox list(c.columns);
        list.resize(400, 200);
        list.setColumnWidths(QString::fromLatin1(c.widths));
        for (int column = 0; column < c.columns; ++column) {
            EXPECT_EQ(list.isColumnHidden(column), c.hidden.contains(column)) << column;
            if (!c.hidden.contains(column) && QString::fromLatin1(c.widths).contains('%'))
                EXPECT_GT(list.columnWidth(column), 0) << column;
        }
    }
}

TEST(ListBox, ColumnsWithoutAHeadingHaveNone)
{
    ListBox list(6);
    list.setHeaderLabels({QStringLiteral("name"), QStringLiteral("path")});
    const QAbstractItemModel *model = list.header()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "name");
    for (int column = 2; column < 6; ++column)
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), "") << column; // not its number
}

TEST(ListBox, SelectRowsAddsTheRowsInRangeInOneChange)
{
    const struct {
        int first, last;
        QList<int> selected;
        int changes;
    } cases[] = {
        {1, 3, {0, 1, 2, 3}, 1},
        {-5, 1, {0, 1}, 1},     // clamped to the list
        {3, 99, {0, 3, 4}, 1},
        {0, 0, {0}, 0},         // selected already: no change
        {4, 2, {0}, 0},         // an empty range
        {7, 9, {0}, 0},         // beyond the last row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        ListBox list(2);
        list.setAppendsBatched(true);
        for (int row = 0; row < 5; ++row)
            list.AddRow(QString::number(row)); // waiting to join the view: they join first
        list.setListIndex(0);
        QSignalSpy changes(&list, &ListBox::Change);
        list.selectRows(c.first, c.last);
        EXPECT_EQ(list.selectedRows(), c.selected);
        EXPECT_EQ(changes.count(), c.changes);
    }
}
