#pragma once
// A pop-up menu with the framework's row operations over QComboBox. A separator is a row of its
// own ("-" in fill lists). Qt selects row 0 and signals when the first item is added, so filling
// happens with signals blocked and selects nothing; Change is raised only by a real change of
// the chosen row, whether the user or the code made it. Assistive technology hears it by its
// name (or caption) with the chosen row as its value (PopupMenuAccessible.h).
#include <QComboBox>

class PopupMenu : public QComboBox {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget *parent = nullptr);

    int ListCount() const { return count(); }
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int row);                 // -1 chooses nothing
    QString Text() const;                       // caption of the chosen row, empty when none
    QString List(int row) const { return itemText(row); }

    void AddRow(const QString &caption);
    void AddSeparator();
    void DeleteAllRows();                       // leaves no row chosen, raises no Change
    // Replaces the rows ("-" is a separator) without raising Change and chooses no row.
    void fill(const QStringList &rows);

    // Row whose caption equals the text, letter case ignored; -1 when none.
    int findCaption(const QString &caption) const;
    // Chooses the row whose caption equals the text (letter case ignored); false when none.
    bool selectCaption(const QString &caption);

signals:
    void Change();
};
