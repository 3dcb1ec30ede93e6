#pragma once

// The rows of a list as its grid shows them, for export and print: the
// visible columns in their order (the tick-box column left out), each with
// its title, width and kind, and the cells in the data set's current filter
// and sort, pick-list codes by their names, serial numbers when shown.

#include "platform/core/Variant.h"
#include "platform/widgets/Types.h"

#include <QString>

#include <vector>

class TADODataSet;
class TColumnEh;
class TDBGridEh;

class TShownRows
{
public:
    // What a cell holds, for a file that keeps types: text (account codes
    // keep their leading zeros), a number, a date, a date with its time.
    enum class Kind { Text, Number, Date, DateTime };
    struct Column
    {
        QString title;
        int width = 0; // pixels
        TAlignment alignment = taLeftJustify;
        Kind kind = Kind::Text;
        const TColumnEh* column = nullptr;
        int field = -1; // in the data set; -1 for the serial number
    };

    // The grid's rows now; an empty list when its data set is not open.
    explicit TShownRows(const TDBGridEh* grid);

    const std::vector<Column>& Columns() const { return m_columns; }
    int RowCount() const { return m_rows; }
    // The cell as the grid shows it.
    QString Text(int row, int column) const;
    // A Number, Date or DateTime cell's value, Null when it has none; a
    // serial number is the row's number.
    Variant Value(int row, int column) const;

private:
    TADODataSet* m_dataSet = nullptr;
    std::vector<Column> m_columns;
    int m_rows = 0;
};
