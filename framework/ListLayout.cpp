/*
 * Carries a list's column order, widths, visibility and sort between the live grid and one section
 * of the user's ini file. TLayoutEntry holds two copies of that section, as read and as now
 * wanted, and writes only the difference. TListLayout reads the grid into a column list and a sort
 * text, and turns saved text back into grid changes. Restore has to run first: it makes the entry
 * and records the defaults, and until then Save and Reset do nothing.
 */
#include "framework/ListLayout.h"

#include "framework/Base_ListFrame.h"
#include "module/host/Qliniutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <exception>

namespace {

const QString ColumnsKey = QStringLiteral("Columns");
const QString SortKey = QStringLiteral("Sort");

// Widths past this are no layout a person made.
constexpr int MaxWidth = 10000;

// The comma and semicolon separate the parts of a saved column text, so a field holding either
// could not be read back. CurrentColumns skips such fields, while ParseColumns rejects an entry
// that names one.
bool KeptField(const QString& field)
{
    return !field.isEmpty() && !field.startsWith(u'_') && !field.contains(u',') && !field.contains(u';');
}

QString FormName(const QWidget* frame)
{
    // The search starts at the parent, so the frame itself is not considered; without a form above
    // it the name is empty.
    for (const QWidget* w = frame->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const TForm*>(w))
            return w->objectName();
    }
    return QString();
}

} // namespace

// TLayoutEntry

TLayoutEntry::TLayoutEntry(QString section) : m_section(std::move(section))
{
    if (IniFilename.isEmpty())
        return;
    try {
        const TqlIniFile ini(IniFilename);
        for (const QString& key : ini.ReadSection(m_section))
            m_saved.insert(key, ini.ReadString(m_section, key, QString()));
    } catch (const std::exception& error) {
        // An unreadable file is as good as none: the list opens with its defaults.
        qWarning("%s", error.what());
    }
    // Both copies start equal, even after a read that failed halfway, so Save has nothing to write
    // until SetValue changes something.
    m_values = m_saved;
}

QString TLayoutEntry::Value(const QString& key) const
{
    return m_values.value(key);
}

void TLayoutEntry::SetValue(const QString& key, const QString& value)
{
    if (value.isEmpty())
        m_values.remove(key);
    else
        m_values.insert(key, value);
}

void TLayoutEntry::Save()
{
    if (IniFilename.isEmpty() || m_values == m_saved)
        return;
    // Opened now, not when the entry was read: what others wrote meanwhile
    // (the find dialog's conditions) stays.
    TqlIniFile ini(IniFilename);
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (!m_values.contains(it.key()))
            ini.DeleteKey(m_section, it.key());
    }
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // A key missing from m_saved reads as empty there, and SetValue stores no empty value, so
        // a newly set key counts as changed.
        if (m_saved.value(it.key()) != it.value())
            ini.WriteString(m_section, it.key(), it.value());
    }
    ini.UpdateFile();
    // Reached only when the writing did not throw; after a failure the differences remain, and a
    // later call tries them again.
    m_saved = m_values;
}

// TListLayout

std::optional<std::vector<TListLayout::Column>> TListLayout::ParseColumns(const QString& text)
{
    std::vector<Column> columns;
    QSet<QString> seen;
    for (const QString& item : text.split(u';')) {
        const QStringList parts = item.split(u',');
        // An empty text or a trailing ";" yields an empty item with one part, which rejects the
        // whole entry.
        if (parts.size() != 3)
            return std::nullopt;
        Column column;
        column.field = parts[0].trimmed();
        bool ok = false;
        column.width = parts[1].trimmed().toInt(&ok);
        const QString visible = parts[2].trimmed();
        // Names are compared in lower case, so "vc_km,120,1;VC_KM,80,1" is refused as a duplicate,
        // as is a width of 0 or 10001.
        if (!KeptField(column.field) || !ok || column.width < 1 || column.width > MaxWidth
            || (visible != u"0" && visible != u"1") || seen.contains(column.field.toLower()))
            return std::nullopt;
        column.visible = visible == u"1";
        seen.insert(column.field.toLower());
        columns.push_back(column);
    }
    return columns;
}

// The text also serves Save as the value to compare layouts by. An empty list gives an empty text,
// which SetValue takes as removing the key.
QString TListLayout::FormatColumns(const std::vector<Column>& columns)
{
    QStringList items;
    for (const Column& column : columns)
        items << column.field + u',' + QString::number(column.width) + u',' + (column.visible ? u'1' : u'0');
    return items.join(u';');
}

TListLayout::TListLayout(TBaseListFrame* frame) : m_frame(frame)
{
}

std::vector<TListLayout::Column> TListLayout::CurrentColumns() const
{
    std::vector<Column> columns;
    TDBGridColumnsEh* grid = m_frame->DBGridEh1->Columns();
    for (int i = 0; i < grid->Count(); ++i) {
        const TColumnEh* column = grid->Items(i);
        if (KeptField(column->FieldName()))
            columns.push_back({ column->FieldName(), column->Width(), column->Visible() });
    }
    return columns;
}

QString TListLayout::CurrentSort() const
{
    TDBGridColumnsEh* grid = m_frame->DBGridEh1->Columns();
    for (int i = 0; i < grid->Count(); ++i) {
        const TColumnEh* column = grid->Items(i);
        const TSortMarkerEh marker = column->Title().SortMarker();
        // The first marked column in grid order decides; further markers are ignored, as the saved
        // sort holds a single field.
        if (marker != smNoneEh && KeptField(column->FieldName()))
            return column->FieldName()
                + (marker == smDescendingEh ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return QString();
}

void TListLayout::Restore()
{
    if (m_entry)
        return;
    m_entry.emplace(QStringLiteral("ListLayout:") + FormName(m_frame) + u'.' + m_frame->objectName());
    // The defaults must be read before anything is applied below, or Reset would bring back the
    // saved layout instead.
    m_defaultColumns = CurrentColumns();
    m_defaultSort = CurrentSort();
    const QString columns = m_entry->Value(ColumnsKey);
    if (!columns.isEmpty()) {
        if (const auto parsed = ParseColumns(columns))
            ApplyColumns(*parsed);
        else
            qWarning("%s: the saved columns '%s' do not parse; the list keeps its own",
                qPrintable(m_entry->Section()), qPrintable(columns));
    }
    if (!m_entry->Value(SortKey).isEmpty())
        ApplySort(m_entry->Value(SortKey));
}

// Each known column takes its saved width and visibility; the saved columns
// take the places the list's kept columns hold, in the saved order, and
// the columns the entry does not name follow them in their own order.
void TListLayout::ApplyColumns(const std::vector<Column>& columns)
{
    TDBGridColumnsEh* grid = m_frame->DBGridEh1->Columns();
    // The first saved.size() entries of ordered match saved one to one; the unnamed columns
    // appended later have no saved counterpart. The pointers in saved refer into the columns
    // argument.
    std::vector<TColumnEh*> ordered;
    std::vector<const Column*> saved;
    for (const Column& column : columns) {
        if (TColumnEh* found = m_frame->FindColumn(column.field, false)) {
            ordered.push_back(found);
            saved.push_back(&column);
        }
    }
    // A visible column that the entry does not name is enough to accept the entry, even when all
    // the saved ones are hidden.
    bool anyVisible = std::any_of(saved.begin(), saved.end(), [](const Column* c) { return c->visible; });
    for (int i = 0; i < grid->Count() && !anyVisible; ++i) {
        TColumnEh* column = grid->Items(i);
        anyVisible = column->Visible() && std::find(ordered.begin(), ordered.end(), column) == ordered.end();
    }
    if (!anyVisible)
        return; // a list with no column to show is no layout
    // Only places already held by kept columns are handed out. With "_Select" at 0 and a, b, c at
    // 1, 2, 3, a saved order of c, a gives c 1, a 2 and b 3.
    std::vector<int> places;
    for (int i = 0; i < grid->Count(); ++i) {
        TColumnEh* column = grid->Items(i);
        if (!KeptField(column->FieldName()))
            continue;
        places.push_back(i);
        if (std::find(ordered.begin(), ordered.end(), column) == ordered.end())
            ordered.push_back(column);
    }
    for (size_t k = 0; k < saved.size(); ++k) {
        ordered[k]->SetWidth(saved[k]->width);
        ordered[k]->SetVisible(saved[k]->visible);
    }
    for (size_t k = 0; k < ordered.size() && k < places.size(); ++k)
        ordered[k]->SetIndex(places[k]);
}

// An empty sort is a valid request: it passes both branches with no field, then clears the data
// set's sort and the markers, as Reset needs when the default had none.
void TListLayout::ApplySort(const QString& sort)
{
    TADODataSet* dataSet = m_frame->dsData->DataSet();
    if (!m_frame->SortEnabled() || !dataSet || !dataSet->Active())
        return;
    const QStringList parts = sort.split(u' ', Qt::SkipEmptyParts);
    QString field;
    bool descending = false;
    // The field must exist both as a grid column and in the data set; "vc_km DESC" splits into the
    // field and its direction.
    if (parts.size() == 2 && (parts[1] == u"ASC" || parts[1] == u"DESC")
        && m_frame->FindColumn(parts[0], false) && dataSet->FindField(parts[0])) {
        field = parts[0];
        descending = parts[1] == u"DESC";
    } else if (!sort.isEmpty()) {
        return; // a sort of a column the list no longer has, or no sort at all
    }
    dataSet->setSort(field.isEmpty()
            ? QString()
            : field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    TDBGridColumnsEh* grid = m_frame->DBGridEh1->Columns();
    for (int i = 0; i < grid->Count(); ++i) {
        TColumnEh* column = grid->Items(i);
        const bool sorted = !field.isEmpty() && column->FieldName().compare(field, Qt::CaseInsensitive) == 0;
        // Every other column loses its marker, so that CurrentSort reads back the sort just
        // applied.
        column->Title().SetSortMarker(!sorted ? smNoneEh : (descending ? smDescendingEh : smAscendingEh));
    }
}

void TListLayout::Save()
{
    if (!m_entry)
        return;
    const std::vector<Column> columns = CurrentColumns();
    const QString sort = CurrentSort();
    // A layout as the list made it is not written; one the user changed is,
    // and so is a change back, over the entry the file holds.
    const bool defaults = FormatColumns(columns) == FormatColumns(m_defaultColumns) && sort == m_defaultSort;
    // With a width default of 120 and 150 saved earlier, setting it back to 120 equals the default
    // but must still replace the 150.
    const bool held = !m_entry->Value(ColumnsKey).isEmpty() || !m_entry->Value(SortKey).isEmpty();
    if (defaults && !held)
        return;
    m_entry->SetValue(ColumnsKey, FormatColumns(columns));
    m_entry->SetValue(SortKey, sort);
    try {
        m_entry->Save();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    }
}

// The grid is put back before the file is touched, so the list shows its defaults even if the
// write fails. Unlike in Save, that failure reaches the caller.
void TListLayout::Reset()
{
    if (!m_entry)
        return;
    ApplyColumns(m_defaultColumns);
    ApplySort(m_defaultSort);
    // With both keys emptied, a later Save of the unchanged defaults finds no held entry and
    // writes nothing.
    m_entry->SetValue(ColumnsKey, QString());
    m_entry->SetValue(SortKey, QString());
    m_entry->Save();
}
