#include "ui/windows/WindowPresets.h"

#include "ui/hub/Hub.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/FileListDelegate.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace Keys = PreferenceKeys;

namespace {
QFont systemFont()
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(11);
    return font;
}

// The four key families of a preset row, in cell order.
constexpr const char *rowKeys[] = {Keys::PresetName, Keys::PresetSettings, Keys::PresetCustom, Keys::PresetWatermark};
// One more than the highest row any stored preset key names ("PresetName2" names row 2).
int storedRows(const plistDict &root)
{
    int rows = 0;
    for (const QString &key : root.keys()) {
        for (const char *prefix : rowKeys) {
            const QLatin1String name(prefix);
            if (!key.startsWith(name, Qt::CaseInsensitive))
                continue;
            const QStringView digits = QStringView(key).mid(name.size());
            bool ok = !digits.isEmpty();
            for (QChar c : digits)
                ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            const int row = ok ? digits.toInt(&ok) : -1;
            if (ok && row >= 0 && row < std::numeric_limits<int>::max())
                rows = std::max(rows, row + 1);
        }
    }
    return rows;
}
} // namespace

// ---- The table's list -----------------------------------------------------------------------------

PresetList::PresetList(QWidget *parent)
    : ListBox(4, parent)
{
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
}

void PresetList::EditCell(int row, int column)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item)
        return;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const QModelIndex cell = indexFromItem(item, column);
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate); // the selection stays
    edit(cell);
    if (QLineEdit *field = ActiveCell())
        field->selectAll();
}

QLineEdit *PresetList::ActiveCell() const
{
    return state() == QAbstractItemView::EditingState ? qobject_cast<QLineEdit *>(indexWidget(currentIndex())) : nullptr;
}

void PresetList::commitEdit()
{
    if (QLineEdit *field = ActiveCell()) {
        commitData(field);
        closeEditor(field, QAbstractItemDelegate::NoHint);
    }
}

// ---- The window -----------------------------------------------------------------------------------

WindowPresets::WindowPresets(Hub &hub, QWidget *parent)
    : QDialog(parent)
    , hub_(hub)
{
    Layout();
    CreateControls();
    // The controls' Open handlers in creation order: the table is loaded before Delete is set up.
    ListBoxPresets_Open();
    PushButtonDelete_Open();
}

void WindowPresets::Layout()
{
    setObjectName(QStringLiteral("WindowPresets"));
    setWindowTitle(QStringLiteral("Presets"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal); // a movable modal dialog
    setAttribute(Qt::WA_DeleteOnClose);       // closed rather than hidden: the accessor makes a new one
    setFixedSize(300, 200);
    setFont(systemFont());
}

void WindowPresets::CreateControls()
{
    ListBoxPresets = new PresetList(this);
    ListBoxPresets->setObjectName(QStringLiteral("ListBox1"));
    ListBoxPresets->setAccessibleName(QStringLiteral("Presets")); // what a screen reader names it
    ListBoxPresets->setGeometry(10, 10, 280, 140);
    ListBoxPresets->setHeaderLabels({QStringLiteral("name")});
    ListBoxPresets->setColumnWidths(QStringLiteral("102%")); // the three strings get no visible width
    ListBoxPresets->header()->setSectionResizeMode(QHeaderView::Fixed);
    ListBoxPresets->setSortingEnabled(false);
    ListBoxPresets->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxPresets->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBoxPresets->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBoxPresets->setDragDropMode(QAbstractItemView::NoDragDrop);
    ListBoxPresets->setItemDelegate(new FileListDelegate(ListBoxPresets)); // even rows light blue, selected blue with white text
    connect(ListBoxPresets, &ListBox::Change, this, &WindowPresets::ListBoxPresets_Change);

    PushButtonDelete = new QPushButton(QStringLiteral("Delete"), this);
    PushButtonDelete->setObjectName(QStringLiteral("PushButtonDelete"));
    PushButtonDelete->setGeometry(20, 165, 60, 20);
    PushButtonDelete->setAutoDefault(false);
    connect(PushButtonDelete, &QPushButton::clicked, this, &WindowPresets::PushButtonDelete_Action);

    PushButtonClose = new QPushButton(QStringLiteral("Close"), this);
    PushButtonClose->setObjectName(QStringLiteral("PushButtonClose"));
    PushButtonClose->setGeometry(220, 165, 60, 20);
    PushButtonClose->setDefault(true);
    connect(PushButtonClose, &QPushButton::clicked, this, &WindowPresets::PushButtonClose_Action);

    setTabOrder(ListBoxPresets, PushButtonDelete);
    setTabOrder(PushButtonDelete, PushButtonClose);
}

void WindowPresets::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close(); // as the close box: the window and its unstored changes go
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Handlers -------------------------------------------------------------------------------------

void WindowPresets::ListBoxPresets_Open()
{
    plistDict &root = hub_.root();
    const QString count = QLatin1String(Keys::PresetsCount);
    // The count is read again before every row. Rows beyond the last one stored are not made up,
    // however large the count.
    const int stored = storedRows(root);
    for (int row = 0; row <= root.GetInteger(count, 0) - 1 && row < stored; ++row) {
        ListBoxPresets->AddRow(QString());
        QTreeWidgetItem *item = ListBoxPresets->topLevelItem(row);
        item->setFlags(item->flags() | Qt::ItemIsEditable); // the name column is edited in place
        for (int column = 0; column < 4; ++column) {
            const QString key = Keys::presetKey(rowKeys[column], row);
            ListBoxPresets->setCell(row, column, root.GetString(key, Keys::defaultString(key)));
        }
    }
}

void WindowPresets::ListBoxPresets_Change() { PushButtonDelete->setEnabled(ListBoxPresets->ListIndex() >= 0); }

void WindowPresets::PushButtonDelete_Open() { ListBoxPresets_Change(); }

void WindowPresets::PushButtonDelete_Action()
{
    // Nothing is stored: the removal reaches the store at the next Close.
    if (const int row = ListBoxPresets->ListIndex(); row >= 0)
        ListBoxPresets->RemoveRow(row);
}

void WindowPresets::storeRow(int row)
{
    plistDict &root = hub_.root();
    for (int column = 0; column < 4; ++column)
        root.SetString(Keys::presetKey(rowKeys[column], row), ListBoxPresets->Cell(row, column));
}

void WindowPresets::PushButtonClose_Action()
{
    ListBoxPresets->commitEdit(); // the name being typed counts
    ListBoxPresets->sortItems(0, Qt::AscendingOrder);
    for (int row = 0; row <= ListBoxPresets->ListCount() - 1; ++row)
        storeRow(row);

    const int selected = ListBoxPresets->ListIndex();
    hub_.reloadPresets(selected >= 0 ? selected + 2 : 0);

    hub_.root().SetInteger(QLatin1String(Keys::PresetsCount), ListBoxPresets->ListCount());
    hide();
}
