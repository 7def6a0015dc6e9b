/*
 * Paints each row's background itself, then lets the style draw only the text with selection and
 * focus cleared, so rows keep the list's own colours. sizeHint fixes the row height.
 */
#include "ui/controls/FileListDelegate.h"
#include "ui/controls/PaletteTones.h"

#include <QPainter>

void FileListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Columns 2 through 4 are centred; the others keep the style's alignment.
    if (index.column() >= 2 && index.column() <= 4)
        option->displayAlignment = Qt::AlignCenter;
}

void FileListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    const bool selected = option.state & QStyle::State_Selected;
    // Selection wins over the even-row tint. Odd unselected rows get no fill and keep the view's
    // own background.
    if (selected)
        painter->fillRect(option.rect, selectedRowColor(option.palette));
    else if (index.row() % 2 == 0)
        painter->fillRect(option.rect, evenRowColor(option.palette));
    // The style draws only the text, in the highlight's text colour on a selected row.
    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The style no longer sees the selection, so the highlighted text colour is set directly.
    if (selected)
        cell.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    QStyledItemDelegate::paint(painter, cell, index);
}

QColor FileListDelegate::evenRowColor(const QPalette &palette) { return PaletteTones::tintedBase(palette); }

QSize FileListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width follows the content, while the height is always 18 whatever the font.
    return {QStyledItemDelegate::sizeHint(option, index).width(), 18};
}
