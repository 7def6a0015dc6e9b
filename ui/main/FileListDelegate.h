#pragma once
// Paints the rows of the picture list: even rows light blue, selected rows blue with white
// text, the other rows the list's white; the rotation, brightness and contrast columns centred.
#include <QStyledItemDelegate>

class FileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor evenRowColor() { return {237, 243, 254}; }
    static QColor selectedRowColor() { return {56, 117, 215}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override; // rows 18 high

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
