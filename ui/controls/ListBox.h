#pragma once
// A list box with the framework's row and cell operations over QTreeWidget: rows of text cells,
// ListIndex = first selected row or -1, Change only on a real change of the selection. The arrow,
// page, Home and End keys select a row also where they cannot move to another one.
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <vector>

class ListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListBox(int columnCount, QWidget *parent = nullptr);
    ~ListBox() override;

    int ListCount() const { return topLevelItemCount() + int(appended_.size()); }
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
    void selectRows(int first, int last);            // adds the rows first..last in one change
    QList<int> selectedRows() const;                  // ascending

    // Makes a column a check-box column: rows added from then on carry an unchecked box there.
    // `name` is what assistive technology calls the column and each of its boxes (the heading
    // may be blank); a box checked or cleared is announced to it.
    void setCheckBoxColumn(int column, const QString &name);
    bool CellCheck(int row, int column) const;        // false for a row or column without a box
    void setCellCheck(int row, int column, bool checked);

    // Rows appended from then on reach the view together, at most once a frame and always before
    // it paints, so that a list growing by thousands of rows is laid out and drawn once a frame
    // instead of once a row. ListCount, LastIndex and the cells count them at once.
    void setAppendsBatched(bool batched);

    // Column widths as the layouts give them: "70%, 0, 10%" etc. (a missing entry shares the rest).
    // A column that never gets a width is hidden.
    void setColumnWidths(const QString &widths);

    // No row has a place on screen while the list is not shown (on a hidden tab page, in a hidden
    // window): assistive technology reads from here whether a cell is on screen.
    QRect visualRect(const QModelIndex &index) const override;

signals:
    void Change();                  // the selection changed
    void DoubleClick();
    void KeyDown(int key, const QString &text, bool &handled);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void applyColumnWidths();
    void hideColumnsWithoutWidth();
    QTreeWidgetItem *item(int row) const;   // a row of the view or one waiting to join it
    void showAppended();                    // the waiting rows join the view
    void announceCheck(QTreeWidgetItem *item, int column);
    bool appendsBatched_ = false;
    std::vector<std::unique_ptr<QTreeWidgetItem>> appended_; // rows waiting, in order
    QTimer appendTimer_;                    // shows them a frame after the first one waited
    QElapsedTimer sinceShown_;              // since rows last joined the view
    int lastIndex_ = -1;
    int checkBoxColumn_ = -1;
    QString checkBoxName_;
    QString widths_;
};
