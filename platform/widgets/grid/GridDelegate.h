#pragma once

#include <QAbstractItemDelegate>

class TDBGridEh;

// Paints every data cell of a grid (and of its frozen part) through the
// grid's cell pipeline. Never edits. Internal to the grid.
class GridDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(TDBGridEh* grid);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TDBGridEh* m_grid;
};
