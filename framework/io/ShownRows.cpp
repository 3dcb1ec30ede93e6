/*
 * Copies the grid's column layout and record count once, in the constructor, then reads cells on
 * demand by row and column index. The column and data set pointers are borrowed, so both must
 * outlive this object. Layout or record changes made later do not reach the stored columns and
 * count.
 */
#include "framework/io/ShownRows.h"

#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

namespace {

const QString SelectField = QStringLiteral("_Select");
const QString SerialNoField = QStringLiteral("_SerialNO");

TShownRows::Kind KindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFMTBcd:
        return TShownRows::Kind::Number;
    case TFieldType::ftDate:
        return TShownRows::Kind::Date;
    // A time alone has no kind of its own and shares DateTime.
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return TShownRows::Kind::DateTime;
    default:
        return TShownRows::Kind::Text;
    }
}

} // namespace

TShownRows::TShownRows(const TDBGridEh* grid)
{
    m_dataSet = grid->OpenDataSet();
    // Leaves no columns and zero rows, so loops bounded by them never reach the null data set.
    if (!m_dataSet)
        return;
    m_rows = m_dataSet->RecordCount();
    for (int i = 0; i < grid->VisibleColumnCount(); ++i) {
        const TColumnEh* column = grid->VisibleColumn(i);
        if (column->FieldName().compare(SelectField, Qt::CaseInsensitive) == 0)
            continue;
        Column shown { column->Title().Caption(), column->Width(), column->Alignment(), Kind::Text, column };
        // Tested before the field lookup, so field stays -1 even if the data set has a field of
        // this name.
        if (column->FieldName().compare(SerialNoField, Qt::CaseInsensitive) == 0) {
            shown.kind = Kind::Number;
        } else if (const TField* field = m_dataSet->FindField(column->FieldName())) {
            shown.field = field->Index();
            // A code shown by its name is text.
            if (column->KeyList().isEmpty() && !column->Checkboxes())
                shown.kind = KindOf(field->DataType());
        }
        m_columns.push_back(shown);
    }
}

QString TShownRows::Text(int row, int column) const
{
    const Column& c = m_columns[size_t(column)];
    // Number without a field marks the serial column: row 0 gives "1". A column whose field was
    // not found stays Text and gives an empty string.
    if (c.field < 0)
        return c.kind == Kind::Number ? QString::number(row + 1) : QString();
    if (c.column->Checkboxes())
        return c.column->CheckState(row) == cbChecked ? QStringLiteral("√") : QString();
    return c.column->DisplayText(row);
}

Variant TShownRows::Value(int row, int column) const
{
    const Column& c = m_columns[size_t(column)];
    if (c.field < 0)
        return Variant(row + 1);
    return m_dataSet->ValueAt(row, c.field);
}
