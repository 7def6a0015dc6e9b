/*
 * Wraps QComboBox so that each change of the current index raises Change, except while rows are
 * built. AddRow, AddSeparator, DeleteAllRows and fill block signals, so only setListIndex,
 * selectCaption and the user's own choices raise Change.
 */
#include "ui/controls/PopupMenu.h"

#include "ui/controls/PopupMenuAccessible.h"

#include <QSignalBlocker>

PopupMenu::PopupMenu(QWidget *parent)
    : QComboBox(parent)
{
    installPopupMenuAccessible();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Change(); });
}

void PopupMenu::setListIndex(int row)
{
    // A row out of range, such as 5 in a menu of three rows, clears the choice to -1 instead of
    // keeping the old one.
    setCurrentIndex(row >= 0 && row < count() ? row : -1);
}

QString PopupMenu::Text() const
{
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void PopupMenu::AddRow(const QString &caption)
{
    const QSignalBlocker blocker(this);
    const int chosen = currentIndex();
    addItem(caption);
    setCurrentIndex(chosen); // adding the first row must not choose it
}

void PopupMenu::AddSeparator()
{
    const QSignalBlocker blocker(this);
    insertSeparator(count());
}

void PopupMenu::DeleteAllRows()
{
    const QSignalBlocker blocker(this);
    clear();
}

void PopupMenu::fill(const QStringList &rows)
{
    const QSignalBlocker blocker(this);
    clear();
    for (const QString &row : rows) {
        // Only a row whose text is exactly "-" becomes a separator.
        if (row == QLatin1String("-"))
            insertSeparator(count());
        else
            addItem(row);
    }
    setCurrentIndex(-1);
}

int PopupMenu::findCaption(const QString &caption) const
{
    // The match ignores case, and the first matching row wins. A row with empty text, such as a
    // separator, is never found.
    for (int row = 0; row < count(); ++row)
        if (itemText(row).compare(caption, Qt::CaseInsensitive) == 0 && !itemText(row).isEmpty())
            return row;
    return -1;
}

bool PopupMenu::selectCaption(const QString &caption)
{
    const int row = findCaption(caption);
    if (row < 0)
        return false;
    setCurrentIndex(row);
    return true;
}
