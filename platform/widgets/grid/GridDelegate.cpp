/*
 * Hands each cell's painter and rectangle to the grid's paintCell, and suggests a size for one
 * line of text.
 */
#include "platform/widgets/grid/GridDelegate.h"

#include "platform/widgets/grid/DBGridEh.h"

GridDelegate::GridDelegate(TDBGridEh* grid) : QAbstractItemDelegate(grid), m_grid(grid)
{
}

void GridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_grid->paintCell(painter, option.rect, index);
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    // The 4 extra pixels equal the text insets of 2 above and below on a grid that is not flat.
    return QSize(64, option.fontMetrics.height() + 4);
}
