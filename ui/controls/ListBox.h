#pragma once
// A list box with the framework's row and cell operations over QTreeWidget: rows of text cells,
// ListIndex = first selected row or -1, Change only on a real change of the selection.
#include <QTreeWidget>

class ListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListBox(int columnCount, QWidget *parent = nullptr);

    int ListCount() const { return topLevelItemCount(); }
    int LastIndex() const { return lastIndex_; }
    int ListIndex() const;            // first selected row, -1 when none
    void setListIndex(int row);       // selects that row alone; -1 clears the selection

    void AddRow(const QString &cell0);                // appends a row; LastIndex becomes it
    void InsertRow(int row, const QString &cell0);
    void RemoveRow(int row);
    void DeleteAllRows();

    QString Cell(int row, int column) const;          // empty for a row or column out of range
    void setCell(int row, int column, const QString &text);
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    QList<int> selectedRows() const;                  // ascending

    // Makes a column a check-box column: rows added from then on carry an unchecked box there.
    void setCheckBoxColumn(int column);
    bool CellCheck(int row, int column) const;        // false for a row or column without a box
    void setCellCheck(int row, int column, bool checked);

    // Column widths as the layouts give them: "70%, 0, 10%" etc. (a missing entry shares the rest).
    void setColumnWidths(const QString &widths);

signals:
    void Change();                  // the selection changed
    void DoubleClick();
    void KeyDown(int key, const QString &text, bool &handled);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();
    int lastIndex_ = -1;
    int checkBoxColumn_ = -1;
    QString widths_;
};
