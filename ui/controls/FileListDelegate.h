#pragma once
// Paints the rows of the picture list from its palette: even rows the base tinted with the
// highlight colour, selected rows the highlight with its text colour, the other rows the base;
// the rotation, brightness and contrast columns centred.
#include <QStyledItemDelegate>

class FileListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QColor evenRowColor(const QPalette &palette);
    static QColor selectedRowColor(const QPalette &palette) { return palette.color(QPalette::Highlight); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override; // rows 18 high

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
