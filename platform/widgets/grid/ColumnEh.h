#pragma once

#include "platform/core/Event.h"
#include "platform/widgets/grid/GridTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TColumnEh;
class TDBGridColumnsEh;
class TDBGridEh;
class TField;

// The title of a grid column: caption, alignment and sort marker.
class TColumnTitleEh
{
public:
    // The caption; the column's field name while none is set.
    QString Caption() const;
    void SetCaption(const QString& caption);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TSortMarkerEh SortMarker() const { return m_sortMarker; }
    void SetSortMarker(TSortMarkerEh marker);

private:
    friend class TColumnEh;
    explicit TColumnTitleEh(TColumnEh* column) : m_column(column) { }

    TColumnEh* m_column;
    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    TSortMarkerEh m_sortMarker = smNoneEh;
};

// A column's own cell-parameter hook: runs after the grid's hook and may
// change the text, font, colours, alignment and tick state of the cell.
using TColCellParamsEvent = Event<void(TColumnEh* Sender, bool EditMode, TColCellParamsEh& Params)>;

// A column of the data grid: which field it shows and how. It belongs to the
// grid's column collection; deleting a column takes it out of the grid.
//
// A column with a key list shows, for a stored value, the pick-list entry at
// the position of that value in the key list (the key list holds stored
// values as text, the pick list what the user reads); a value that is not in
// the key list shows as empty. A check-box column shows a tick box, ticked
// when the value is true, or, with a key list, when it equals the first key.
// A column whose field name is not a field of the data set (a column of the
// program's own, such as a tick-box column) shows nothing of its own: its
// hooks decide what it shows.
class TColumnEh
{
public:
    ~TColumnEh();
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;

    TDBGridEh* Grid() const;
    TDBGridColumnsEh* Collection() const { return m_collection; }

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // The field of the grid's open data set that the column shows, or none.
    TField* Field() const;

    // Width in pixels, kept between MinWidth and MaxWidth (0: no limit).
    int Width() const { return m_width; }
    void SetWidth(int width);
    int MinWidth() const { return m_minWidth; }
    void SetMinWidth(int width);
    int MaxWidth() const { return m_maxWidth; }
    void SetMaxWidth(int width);

    TColumnTitleEh& Title() { return m_title; }
    const TColumnTitleEh& Title() const { return m_title; }

    // Alignment of the cell text.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool checkboxes);
    // The column takes part when the grid fits its columns to its width.
    bool AutoFitColWidth() const { return m_autoFitColWidth; }
    void SetAutoFitColWidth(bool autoFit);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // Position in the column collection; writing moves the column there.
    int Index() const;
    void SetIndex(int index);

    const QStringList& KeyList() const { return m_keyList; }
    void SetKeyList(const QStringList& keys);
    const QStringList& PickList() const { return m_pickList; }
    void SetPickList(const QStringList& items);

    TColCellParamsEvent OnGetCellParams;

    // The text the column shows for a row (0-based, data-set order): the
    // field's text, or its pick-list text; empty without a field.
    QString DisplayText(int row) const;
    TCheckBoxState CheckState(int row) const;

    // Fills the parameters of the cell in Params.State.Row: the grid's
    // defaults for its state, the column's text, alignment and tick state,
    // then the grid's cell-parameter hook and the column's own.
    void GetColCellParams(bool EditMode, TColCellParamsEh& Params);

private:
    friend class TDBGridColumnsEh;
    friend class TDBGridEh;
    friend class TColumnTitleEh;
    explicit TColumnEh(TDBGridColumnsEh* collection);

    int fieldIndex() const;
    int clampWidth(int width) const;
    void notifyLayout();
    void notifyWidth();
    void notifyTitle();
    void notifyCells();

    TDBGridColumnsEh* m_collection;
    QString m_fieldName;
    int m_width = 64;
    int m_minWidth = 0;
    int m_maxWidth = 0;
    TColumnTitleEh m_title;
    TAlignment m_alignment = taLeftJustify;
    bool m_wordWrap = false;
    bool m_checkboxes = false;
    bool m_autoFitColWidth = false;
    bool m_visible = true;
    QStringList m_keyList;
    QStringList m_pickList;
    // The field index looked up for the grid's field generation.
    mutable int m_fieldIndex = -1;
    mutable quint64 m_fieldGeneration = 0;
};

// The columns of a grid, in display order. The collection owns them.
class TDBGridColumnsEh
{
public:
    ~TDBGridColumnsEh();
    TDBGridColumnsEh(const TDBGridColumnsEh&) = delete;
    TDBGridColumnsEh& operator=(const TDBGridColumnsEh&) = delete;

    TDBGridEh* Grid() const { return m_grid; }
    int Count() const { return int(m_items.size()); }
    TColumnEh* Items(int index) const; // nullptr outside 0..Count()-1
    TColumnEh* operator[](int index) const { return Items(index); }
    int IndexOf(const TColumnEh* column) const;

    // Appends a new column.
    TColumnEh* Add();
    void Clear();

private:
    friend class TColumnEh;
    friend class TDBGridEh;
    explicit TDBGridColumnsEh(TDBGridEh* grid) : m_grid(grid) { }
    void remove(TColumnEh* column);
    void move(TColumnEh* column, int index);

    TDBGridEh* m_grid;
    std::vector<TColumnEh*> m_items;
    bool m_clearing = false;
};
