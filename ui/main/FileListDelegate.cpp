/*
 * Draws the picture list's rows itself: paint fills the row's background first, then hands the
 * cell to the base delegate with selection and focus taken off, so the style paints only the text;
 * initStyleOption centres columns 2 to 4.
 */
#include "ui/main/FileListDelegate.h"

#include <QPainter>

void FileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() >= 2 && index.column() <= 4)
        option->displayAlignment = Qt::AlignCenter;
}

void FileListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    // Odd unselected rows get no fill, so the view's own background shows through.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(option.rect, selectedRowColor());
    else if (index.row() % 2 == 0)
        painter->fillRect(option.rect, evenRowColor());
    // The style draws only the text, in white on a selected row.
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    if (selected) {
        cell.palette.setColor(QPalette::Text, Qt::white);
        cell.palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    QStyledItemDelegate::paint(painter, cell, index);
}

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height is fixed at 18 whatever the font; the width stays the base delegate's.
    return {QStyledItemDelegate::sizeHint(option, index).width(), 18};
}
