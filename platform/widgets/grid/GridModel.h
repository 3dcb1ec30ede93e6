#pragma once

#include <QAbstractTableModel>

class TDBGridEh;

// The item model of a data grid: one row per record of the grid's open data
// set, in its current order, one column per shown grid column. It holds no
// cell: data() asks the column for the row's text, which reads the data set
// by row index. Internal to the grid.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(TDBGridEh* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows or columns changed as a whole: the views start over.
    void reload();

private:
    TDBGridEh* m_grid;
    int m_rows = 0;
    int m_columns = 0;
};
