#pragma once

// The small value types of the data grid: options, alignments, sort markers,
// grid coordinates, the state of a painted cell and the cell parameters that
// the painting hooks change.

#include "platform/widgets/Types.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QString>

class TDBGridEh;
class TColumnEh;

// The Qt alignment of a title's or a cell's text.
inline Qt::Alignment HorizontalAlignment(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

// The sort marker a column title shows.
enum TSortMarkerEh { smNoneEh, smAscendingEh, smDescendingEh };

// Grid options. A grid starts with dgEditing, dgTitles, dgIndicator,
// dgColumnResize, dgColLines, dgRowLines, dgTabs, dgConfirmDelete and
// dgCancelOnExit. The grid never edits in place, whatever dgEditing says:
// every list of this system is read-only.
enum TGridOption {
    dgEditing = 0x1,
    dgAlwaysShowEditor = 0x2,
    dgTitles = 0x4,
    dgIndicator = 0x8,
    dgColumnResize = 0x10,
    dgColLines = 0x20,
    dgRowLines = 0x40,
    dgTabs = 0x80,
    dgRowSelect = 0x100,
    dgAlwaysShowSelection = 0x200,
    dgConfirmDelete = 0x400,
    dgCancelOnExit = 0x800,
    dgMultiSelect = 0x1000,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

// Look options. A grid starts with dghFixed3D, dghHighlightFocus and
// dghClearSelection.
enum TGridOptionEh {
    dghFixed3D = 0x1, // titles and indicator drawn raised
    dghHighlightFocus = 0x2, // the current cell drawn highlighted
    dghClearSelection = 0x4, // moving the cursor clears a selection
    dghRowHighlight = 0x8, // the whole current row drawn selected
};
Q_DECLARE_FLAGS(TGridOptionsEh, TGridOptionEh)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptionsEh)

// A cell in grid coordinates: X counts the shown columns from the left, with
// the indicator column as 0 when the grid shows it; Y counts the rows from
// the top, with the title row as 0 when the grid shows titles. -1 stands for
// a point outside every column (X) or every row (Y).
struct TGridCoord
{
    int X = -1;
    int Y = -1;
    bool operator==(const TGridCoord&) const = default;
};

// The state of a data cell being painted.
struct TGridDrawState
{
    bool Selected = false; // drawn as selected: the current cell, or its row with row highlight
    bool Focused = false; // the current cell of a grid that has the focus
    int Row = -1; // 0-based row in the data set's current order
    int RecNo() const { return Row + 1; } // the record number of the painted row
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// What a data cell shows and how: filled by TColumnEh::GetColCellParams from
// the column, the grid's cell-parameter hook and the column's own hook.
struct TColCellParamsEh
{
    TGridDrawState State;
    QString Text; // for a column with a key list: the pick-list text of the stored key
    QFont Font;
    QColor FontColor;
    QColor Background;
    TAlignment Alignment = taLeftJustify;
    TCheckBoxState CheckState = cbUnchecked; // for check-box columns
};
