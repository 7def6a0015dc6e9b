#include "ui/controls/ListBox.h"

#include "ui/controls/FrameInterval.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

using FrameInterval::kFrame;

namespace {
// One entry of a column-width list: pixels, or a percentage of the list's width.
struct ColumnWidth {
    double amount = 0;
    bool percent = false;
};

QList<ColumnWidth> columnWidths(const QString &widths)
{
    QList<ColumnWidth> result;
    for (const QString &part : widths.split(',', Qt::SkipEmptyParts)) {
        const QString width = part.trimmed();
        const bool percent = width.endsWith('%');
        result.append({percent ? width.chopped(1).toDouble() : double(width.toInt()), percent});
    }
    return result;
}
} // namespace

ListBox::ListBox(int columnCount, QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(columnCount);
    for (int column = 0; column < columnCount; ++column)
        headerItem()->setText(column, QString()); // no heading until one is given (Qt shows the number)
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ListBox::Change);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { emit DoubleClick(); });
    appendTimer_.setSingleShot(true);
    appendTimer_.setInterval(kFrame);
    connect(&appendTimer_, &QTimer::timeout, this, &ListBox::showAppended);
}

ListBox::~ListBox() = default;

void ListBox::setAppendsBatched(bool batched)
{
    showAppended();
    appendsBatched_ = batched;
}

QTreeWidgetItem *ListBox::item(int row) const
{
    const int shown = topLevelItemCount();
    if (row < shown)
        return topLevelItem(row); // none for a negative row
    return row - shown < int(appended_.size()) ? appended_[row - shown].get() : nullptr;
}

void ListBox::showAppended()
{
    appendTimer_.stop();
    if (appended_.empty())
        return;
    sinceShown_.start();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(appended_.size()));
    for (std::unique_ptr<QTreeWidgetItem> &item : appended_)
        items.append(item.release()); // owned by the tree from here on
    appended_.clear();
    insertTopLevelItems(topLevelItemCount(), items);
}

QRect ListBox::visualRect(const QModelIndex &index) const
{
    return isVisible() ? QTreeWidget::visualRect(index) : QRect();
}

int ListBox::ListIndex() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

void ListBox::setListIndex(int row)
{
    if (row >= topLevelItemCount())
        showAppended(); // a waiting row is selected: it joins the view first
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
    auto item = std::make_unique<QTreeWidgetItem>();
    item->setText(0, cell0);
    if (checkBoxColumn_ >= 0) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checkBoxColumn_, Qt::Unchecked);
        item->setData(checkBoxColumn_, Qt::AccessibleTextRole, checkBoxName_);
    }
    row = std::clamp(row, 0, ListCount());
    lastIndex_ = row;
    if (appendsBatched_ && row == ListCount()) {
        appended_.push_back(std::move(item));
        if (!appendTimer_.isActive())
            appendTimer_.start();
        return;
    }
    showAppended();
    insertTopLevelItem(row, item.release()); // owned by the tree from here on
}

void ListBox::RemoveRow(int row)
{
    showAppended();
    delete takeTopLevelItem(row); // a row out of range gives none: nothing to delete
    if (lastIndex_ >= ListCount())
        lastIndex_ = ListCount() - 1;
}

void ListBox::DeleteAllRows()
{
    appendTimer_.stop();
    appended_.clear();
    clear();
    lastIndex_ = -1;
}

QString ListBox::Cell(int row, int column) const
{
    const QTreeWidgetItem *cell = item(row);
    return cell ? cell->text(column) : QString();
}

void ListBox::setCell(int row, int column, const QString &text)
{
    if (QTreeWidgetItem *cell = item(row); cell && column >= 0 && column < columnCount())
        cell->setText(column, text);
}

bool ListBox::Selected(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row); // a waiting row is never selected
    return item && item->isSelected();
}

void ListBox::setSelected(int row, bool selected)
{
    showAppended();
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setSelected(selected);
}

void ListBox::selectRows(int first, int last)
{
    showAppended();
    first = std::max(first, 0);
    last = std::min(last, topLevelItemCount() - 1);
    if (first > last)
        return;
    const QItemSelection rows(model()->index(first, 0), model()->index(last, 0));
    selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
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

void ListBox::setCheckBoxColumn(int column, const QString &name)
{
    checkBoxColumn_ = column;
    checkBoxName_ = name;
    headerItem()->setData(column, Qt::AccessibleTextRole, name);
    connect(this, &QTreeWidget::itemChanged, this, &ListBox::announceCheck, Qt::UniqueConnection);
}

void ListBox::announceCheck(QTreeWidgetItem *changed, int column)
{
    if (column != checkBoxColumn_ || !QAccessible::isActive())
        return;
    const int row = indexOfTopLevelItem(changed);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *box = table && row >= 0 ? table->cellAt(row, column) : nullptr;
    if (!box)
        return;
    QAccessible::State checked;
    checked.checked = true;
    QAccessibleStateChangeEvent event(box, checked);
    QAccessible::updateAccessibility(&event);
}

bool ListBox::CellCheck(int row, int column) const
{
    const QTreeWidgetItem *cell = item(row);
    return cell && column == checkBoxColumn_ && cell->checkState(column) == Qt::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    if (QTreeWidgetItem *cell = item(row); cell && column == checkBoxColumn_)
        cell->setCheckState(column, checked ? Qt::Checked : Qt::Unchecked);
}

void ListBox::setColumnWidths(const QString &widths)
{
    widths_ = widths;
    hideColumnsWithoutWidth();
    applyColumnWidths();
}

// A column given no width ("0"), or left to share what percentages that fill the list leave,
// is never seen at any size: hidden, so that the view (and assistive technology) skips it.
void ListBox::hideColumnsWithoutWidth()
{
    const QList<ColumnWidth> given = columnWidths(widths_);
    double percent = 0;
    for (const ColumnWidth &width : given)
        percent += width.percent ? width.amount : 0;
    const bool nothingLeft = percent >= 100; // whatever pixels are given besides
    for (int column = 0; column < columnCount(); ++column)
        if (column < given.size() ? given[column].amount == 0 : nothingLeft)
            setColumnHidden(column, true);
}

namespace {
// A key that moves the current row, without the modifier that moves it alone.
bool movesSelection(const QKeyEvent &event)
{
    if (event.modifiers() & Qt::ControlModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}
} // namespace

void ListBox::keyPressEvent(QKeyEvent *event)
{
    showAppended(); // the keys act on every row
    bool handled = false;
    emit KeyDown(event->key(), event->text(), handled);
    if (handled) {
        event->accept(); // taken: it goes no further
        return;
    }
    QTreeWidget::keyPressEvent(event);
    // A key that could not move the current row (the only row, the first or last one) still
    // selects it, so that a keyboard selects what the mouse would.
    if (movesSelection(*event) && selectedRows().isEmpty() && currentItem())
        setCurrentItem(currentItem(), 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ListBox::viewportEvent(QEvent *event)
{
    // What is drawn holds every row, unless rows joined the view less than a frame ago: those
    // waiting now follow within the frame, so a stream of rows is drawn once a frame.
    if (event->type() == QEvent::Paint && !appended_.empty()
        && (!sinceShown_.isValid() || sinceShown_.hasExpired(kFrame.count())))
        showAppended();
    return QTreeWidget::viewportEvent(event);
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
    const QList<ColumnWidth> given = columnWidths(widths_);
    int used = 0;
    int unspecified = columnCount() - int(given.size());
    for (int column = 0; column < columnCount(); ++column) {
        int width = 0;
        if (column < given.size()) {
            const ColumnWidth &part = given[column];
            width = part.percent ? int(total * part.amount / 100.0) : int(part.amount);
            used += width;
        }
        setColumnWidth(column, width);
    }
    // Columns without a width share what is left (none when the given widths fill the list).
    if (unspecified > 0) {
        const int share = std::max(0, total - used) / unspecified;
        for (int column = int(given.size()); column < columnCount(); ++column)
            setColumnWidth(column, share);
    }
}
