/*
 * Keeps the columns of a data grid and tells the grid what each change to them affects. A column's
 * setters and its title's store a value and report the change through columnChanged(), graded as
 * layout, width, title or cells, so that the grid redoes no more than needed. Cell content goes
 * the other way: GetColCellParams() reads a row from the open data set through a cached field
 * index and then lets the hooks change the result. The collection owns the columns, yet a column
 * may also be deleted directly, because its destructor takes it out of the collection.
 */
#include "platform/widgets/grid/ColumnEh.h"

#include "platform/widgets/grid/DBGridEh.h"

#include <algorithm>

QString TColumnTitleEh::Caption() const
{
    return m_caption.isEmpty() ? m_column->FieldName() : m_caption;
}

void TColumnTitleEh::SetCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    m_column->notifyTitle();
}

void TColumnTitleEh::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    m_column->notifyTitle();
}

void TColumnTitleEh::SetSortMarker(TSortMarkerEh marker)
{
    if (marker == m_sortMarker)
        return;
    m_sortMarker = marker;
    m_column->notifyTitle();
}

TColumnEh::TColumnEh(TDBGridColumnsEh* collection) : m_collection(collection), m_title(this)
{
}

TColumnEh::~TColumnEh()
{
    m_collection->remove(this);
}

TDBGridEh* TColumnEh::Grid() const
{
    return m_collection->Grid();
}

void TColumnEh::SetFieldName(const QString& name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    // Makes the cached index stale, so that the next fieldIndex() looks up the new name; this
    // relies on the grid's own generation not being 0.
    m_fieldGeneration = 0;
    notifyLayout();
}

// Looks the field up by name once per grid generation, since cells ask for it row by row. A failed
// lookup is cached as -1 too, so a column without a field costs no repeated search.
int TColumnEh::fieldIndex() const
{
    const quint64 generation = Grid()->fieldGeneration();
    if (m_fieldGeneration != generation) {
        TField* field = Field();
        m_fieldIndex = field ? field->Index() : -1;
        m_fieldGeneration = generation;
    }
    return m_fieldIndex;
}

TField* TColumnEh::Field() const
{
    TADODataSet* dataSet = Grid()->OpenDataSet();
    return dataSet && !m_fieldName.isEmpty() ? dataSet->FindField(m_fieldName) : nullptr;
}

// The minimum is applied last and wins when the limits conflict: with minimum 50 and maximum 30, a
// width of 40 becomes 30 and then 50.
int TColumnEh::clampWidth(int width) const
{
    if (m_maxWidth > 0)
        width = std::min(width, m_maxWidth);
    if (m_minWidth > 0)
        width = std::max(width, m_minWidth);
    return std::max(width, 0);
}

void TColumnEh::SetWidth(int width)
{
    width = clampWidth(width);
    if (width == m_width)
        return;
    m_width = width;
    notifyWidth();
}

void TColumnEh::SetMinWidth(int width)
{
    m_minWidth = std::max(width, 0);
    // Puts the present width through the new limit; the grid hears of it only if the width really
    // changes.
    SetWidth(m_width);
}

void TColumnEh::SetMaxWidth(int width)
{
    m_maxWidth = std::max(width, 0);
    SetWidth(m_width);
}

void TColumnEh::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    notifyCells();
}

void TColumnEh::SetWordWrap(bool wrap)
{
    if (wrap == m_wordWrap)
        return;
    m_wordWrap = wrap;
    notifyCells();
}

void TColumnEh::SetCheckboxes(bool checkboxes)
{
    if (checkboxes == m_checkboxes)
        return;
    m_checkboxes = checkboxes;
    notifyCells();
}

void TColumnEh::SetAutoFitColWidth(bool autoFit)
{
    if (autoFit == m_autoFitColWidth)
        return;
    m_autoFitColWidth = autoFit;
    notifyWidth();
}

void TColumnEh::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    notifyLayout();
}

int TColumnEh::Index() const
{
    return m_collection->IndexOf(this);
}

void TColumnEh::SetIndex(int index)
{
    m_collection->move(this, index);
}

void TColumnEh::SetKeyList(const QStringList& keys)
{
    m_keyList = keys;
    notifyCells();
}

void TColumnEh::SetPickList(const QStringList& items)
{
    m_pickList = items;
    notifyCells();
}

QString TColumnEh::DisplayText(int row) const
{
    const int field = fieldIndex();
    TADODataSet* dataSet = Grid()->OpenDataSet();
    if (field < 0 || !dataSet || row < 0 || row >= dataSet->RecordCount())
        return {};
    const QString text = dataSet->ValueAt(row, field).toString();
    if (m_keyList.isEmpty())
        return text;
    // With keys "0", "1" and picks "No", "Yes", a stored "1" is at position 1 and shows "Yes". A
    // stored "2" is not found and shows empty, as does a key whose position lies beyond the end of
    // a shorter pick list.
    const qsizetype at = m_keyList.indexOf(text);
    return at >= 0 && at < m_pickList.size() ? m_pickList.at(at) : QString();
}

TCheckBoxState TColumnEh::CheckState(int row) const
{
    const int field = fieldIndex();
    TADODataSet* dataSet = Grid()->OpenDataSet();
    if (field < 0 || !dataSet || row < 0 || row >= dataSet->RecordCount())
        return cbUnchecked;
    const Variant value = dataSet->ValueAt(row, field);
    // Null and empty values are settled before the key list is consulted.
    if (value.isNullOrEmpty())
        return cbUnchecked;
    if (!m_keyList.isEmpty())
        return value.toString() == m_keyList.first() ? cbChecked : cbUnchecked;
    return value.toBool() ? cbChecked : cbUnchecked;
}

// Params.State must be filled in by the caller beforehand: its Row selects the record and the
// state selects the default colours. The hooks come last so that they override the defaults, and
// the column's hook sees what the grid's hook left. Only the column's hook is handed the text,
// alignment and tick state.
void TColumnEh::GetColCellParams(bool EditMode, TColCellParamsEh& Params)
{
    TDBGridEh* grid = Grid();
    Params.Font = grid->font();
    grid->defaultCellColors(Params.State, &Params.Background, &Params.FontColor);
    Params.Alignment = m_alignment;
    if (m_checkboxes) {
        Params.Text.clear();
        Params.CheckState = CheckState(Params.State.Row);
    } else {
        Params.Text = DisplayText(Params.State.Row);
        Params.CheckState = cbUnchecked;
    }
    if (grid->OnGetCellParams.assigned())
        grid->OnGetCellParams(grid, this, Params.Font, Params.FontColor, Params.Background, Params.State);
    if (OnGetCellParams.assigned())
        OnGetCellParams(this, EditMode, Params);
}

void TColumnEh::notifyLayout()
{
    Grid()->columnChanged(this, TDBGridEh::ColumnChange::Layout);
}

void TColumnEh::notifyWidth()
{
    Grid()->columnChanged(this, TDBGridEh::ColumnChange::Width);
}

void TColumnEh::notifyTitle()
{
    Grid()->columnChanged(this, TDBGridEh::ColumnChange::Title);
}

void TColumnEh::notifyCells()
{
    Grid()->columnChanged(this, TDBGridEh::ColumnChange::Cells);
}

TDBGridColumnsEh::~TDBGridColumnsEh()
{
    // Makes remove(), which each column's destructor calls, return at once; otherwise it would
    // erase from m_items while this loop walks it.
    m_clearing = true;
    for (TColumnEh* column : m_items)
        delete column;
}

TColumnEh* TDBGridColumnsEh::Items(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr;
}

int TDBGridColumnsEh::IndexOf(const TColumnEh* column) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), column);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TColumnEh* TDBGridColumnsEh::Add()
{
    auto* column = new TColumnEh(this);
    m_items.push_back(column);
    // Reported after the column is in the list, because the grid rebuilds its visible columns from
    // the collection during this call.
    m_grid->columnChanged(column, TDBGridEh::ColumnChange::Layout);
    return column;
}

void TDBGridColumnsEh::Clear()
{
    m_clearing = true;
    std::vector<TColumnEh*> items;
    // The list is emptied before the first delete, so the collection already counts 0 columns
    // while they go. The flag holds back a rebuild per column, and the grid gets a single layout
    // change at the end.
    items.swap(m_items);
    for (TColumnEh* column : items)
        delete column;
    m_clearing = false;
    m_grid->columnChanged(nullptr, TDBGridEh::ColumnChange::Layout);
}

void TDBGridColumnsEh::remove(TColumnEh* column)
{
    if (m_clearing)
        return;
    const auto it = std::find(m_items.begin(), m_items.end(), column);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    // Passes no column, since the one removed is in the middle of its destruction. The rebuild
    // also drops the grid's pointer to it from the visible columns.
    m_grid->columnChanged(nullptr, TDBGridEh::ColumnChange::Layout);
}

void TDBGridColumnsEh::move(TColumnEh* column, int index)
{
    const int from = IndexOf(column);
    if (from < 0 || index < 0 || index >= Count() || index == from)
        return;
    // The index is the final position, counted after the removal. Moving A to 2 in A B C D leaves
    // B C D and then gives B C A D; the last index is valid because it then inserts at the end.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, column);
    m_grid->columnChanged(column, TDBGridEh::ColumnChange::Layout);
}
