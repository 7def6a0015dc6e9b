#include "ui/controls/ListBox.h"

#include <QHeaderView>
#include <QKeyEvent>

ListBox::ListBox(int columnCount, QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(columnCount);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ListBox::Change);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit DoubleClick(); });
}

int ListBox::ListIndex() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void ListBox::setListIndex(int row)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item) {
        clearSelection();
        return;
    }
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListBox::AddRow(const QString &cell0)
{
    InsertRow(ListCount(), cell0);
}

void ListBox::InsertRow(int row, const QString &cell0)
{
    auto *item = new QTreeWidgetItem; // owned by the tree once inserted
    item->setText(0, cell0);
    if (checkBoxColumn_ >= 0) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checkBoxColumn_, Qt::Unchecked);
    }
    row = std::clamp(row, 0, ListCount());
    insertTopLevelItem(row, item);
    lastIndex_ = row;
}

void ListBox::RemoveRow(int row)
{
    delete takeTopLevelItem(row); // a row out of range gives none: nothing to delete
    if (lastIndex_ >= ListCount())
        lastIndex_ = ListCount() - 1;
}

void ListBox::DeleteAllRows()
{
    clear();
    lastIndex_ = -1;
}

QString ListBox::Cell(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void ListBox::setCell(int row, int column, const QString &text)
{
    if (QTreeWidgetItem *item = topLevelItem(row); item && column >= 0 && column < columnCount())
        item->setText(column, text);
}

bool ListBox::Selected(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && item->isSelected();
}

void ListBox::setSelected(int row, bool selected)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setSelected(selected);
}

QList<int> ListBox::selectedRows() const
{
    QList<int> rows;
    const QModelIndexList indexes = selectionModel()->selectedRows();
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListBox::setCheckBoxColumn(int column) { checkBoxColumn_ = column; }

bool ListBox::CellCheck(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && column == checkBoxColumn_ && item->checkState(column) == Qt::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    if (QTreeWidgetItem *item = topLevelItem(row); item && column == checkBoxColumn_)
        item->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}

void ListBox::setColumnWidths(const QString &widths)
{
    widths_ = widths;
    applyColumnWidths();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    emit KeyDown(event->key(), event->text(), handled);
    if (!handled)
        QTreeWidget::keyPressEvent(event);
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    applyColumnWidths();
}

void ListBox::applyColumnWidths()
{
    if (widths_.isEmpty())
        return;
    const int total = viewport()->width();
    const QStringList parts = widths_.split(',', Qt::SkipEmptyParts);
    int used = 0;
    int unspecified = columnCount() - int(parts.size());
    for (int column = 0; column < columnCount(); ++column) {
        int width = 0;
        if (column < parts.size()) {
            const QString part = parts[column].trimmed();
            width = part.endsWith('%') ? int(total * part.chopped(1).toDouble() / 100.0) : part.toInt();
            used += width;
        }
        setColumnWidth(column, width);
    }
    // Columns without a width share what is left (none when the given widths fill the list).
    if (unspecified > 0) {
        const int share = std::max(0, total - used) / unspecified;
        for (int column = int(parts.size()); column < columnCount(); ++column)
            setColumnWidth(column, share);
    }
}
