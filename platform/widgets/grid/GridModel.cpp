/*
 * Presents the grid's open data set to the table views as a flat table. It stores only the row and
 * column counts; texts and tick states are fetched through the shown column at each request. The
 * counts change only in reload, which therefore has to run whenever the records or the shown
 * columns change in number.
 */
#include "platform/widgets/grid/GridModel.h"

#include "platform/widgets/grid/DBGridEh.h"

GridModel::GridModel(TDBGridEh* grid) : QAbstractTableModel(grid), m_grid(grid)
{
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes outside the stored counts, so columns are asked only for rows within them.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    TColumnEh* column = m_grid->VisibleColumn(index.column());
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A tick-box column gives no text; its value is reported under CheckStateRole instead.
        return column->Checkboxes() ? QVariant() : QVariant(column->DisplayText(index.row()));
    case Qt::CheckStateRole:
        if (!column->Checkboxes())
            return {};
        switch (column->CheckState(index.row())) {
        case cbChecked:
            return Qt::Checked;
        case cbGrayed:
            return Qt::PartiallyChecked;
        case cbUnchecked:
            return Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int(HorizontalAlignment(column->Alignment()) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    TColumnEh* column = m_grid->VisibleColumn(section);
    return column ? QVariant(column->Title().Caption()) : QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void GridModel::reload()
{
    // Both counts change inside one reset, so views never see a new row count with old columns.
    // The reset also invalidates their indexes, the current one included.
    beginResetModel();
    TADODataSet* dataSet = m_grid->OpenDataSet();
    m_rows = dataSet ? dataSet->RecordCount() : 0;
    m_columns = m_grid->VisibleColumnCount();
    endResetModel();
}
