/*
 * Turns the attribute texts of rows into typed values in the columns of a RecordStore. fieldNamed
 * leads from an attribute name to a field, addOtherValue parses a text by the column's kind, and
 * endRow fills the gaps with Nulls. Rows are counted here and reported to the store by
 * finishAppend; finish also turns the store into a Recordset. Errors go to m_failAt with an
 * offset, and it must throw, since the code after it relies on not being reached.
 */
#include "platform/core/data/RowBuilder.h"

#include "platform/core/data/TextNumbers.h"

RowBuilder::RowBuilder(QList<FieldDef> fields, std::vector<QByteArray> attributeNames, FailAt failAt)
    : RowBuilder(
        std::make_shared<RecordStore>(std::move(fields)), std::move(attributeNames), std::move(failAt))
{
}

// texts, if given, is kept as a bare pointer and must outlive the builder. attributeNames needs an
// entry for each field, in field order, as it is indexed without a check.
RowBuilder::RowBuilder(std::shared_ptr<RecordStore> store, std::vector<QByteArray> attributeNames,
    FailAt failAt, std::vector<TextInterner>* texts)
    : m_store(std::move(store)), m_attributeNames(std::move(attributeNames)), m_failAt(std::move(failAt))
{
    const QList<FieldDef>& defs = m_store->fields();
    for (int i = 0; i < defs.size(); ++i) {
        m_fieldByAttribute.insert(m_attributeNames[size_t(i)], i);
        m_kinds.push_back(m_store->column(i).kind());
        if (!defs[i].nullable)
            m_required.push_back(i);
        qint64 low = 0;
        qint64 high = 0;
        // Looked up once per field, so that a value costs two comparisons.
        DataTypes::integerRange(defs[i].type, &low, &high);
        m_low.push_back(low);
        m_high.push_back(high);
    }
    // Holds the stamp of the row in which a field was last given; a new m_rowStamp thus makes all
    // fields count as missing without clearing.
    m_seen.assign(size_t(defs.size()), 0);
    m_texts = texts ? texts : &m_ownTexts;
    m_texts->resize(size_t(defs.size()));
    m_lastRaw.resize(size_t(defs.size()));
    m_lastText.resize(size_t(defs.size()));
}

int RowBuilder::fieldNamed(std::string_view attribute, size_t offset) const
{
    // Wraps the name without copying it, which is enough for the duration of the lookup.
    const int f = m_fieldByAttribute.value(
        QByteArray::fromRawData(attribute.data(), qsizetype(attribute.size())), -1);
    if (f < 0)
        m_failAt(offset,
            QStringLiteral("attribute '%1' names no field of the record set")
                .arg(QString::fromUtf8(attribute.data(), qsizetype(attribute.size()))));
    return f;
}

void RowBuilder::failGivenTwice(int f, size_t offset) const
{
    m_failAt(offset, QStringLiteral("field '%1' is given twice in one row").arg(field(f).name));
    Q_UNREACHABLE();
}

void RowBuilder::failNotOfType(int f, std::string_view value, const QString& type, size_t offset) const
{
    m_failAt(offset,
        QStringLiteral("the value '%1' of field '%2' is not %3")
            .arg(QString::fromUtf8(value.data(), qsizetype(value.size())), field(f).name, type));
    Q_UNREACHABLE();
}

void RowBuilder::addOtherValue(int f, std::string_view text, size_t offset)
{
    Column& column = m_store->columnToFill(f);
    switch (m_kinds[size_t(f)]) {
    case Column::Kind::Text:
        Q_UNREACHABLE(); // addValue takes text itself
    case Column::Kind::Int: {
        qint64 v = 0;
        // A quick way for texts of digits alone; what it or addPlainInt does not take goes on to
        // the full parse and range test.
        if (!text.empty() && ByteScan::plainDigits(text.data(), text.size(), &v) == text.size()
            && addPlainInt(f, v))
            return;
        const std::optional<qint64> i = TextNumbers::parseInteger(text);
        if (!i || *i < m_low[size_t(f)] || *i > m_high[size_t(f)])
            failNotOfType(f, text, QStringLiteral("an integer in the field's range"), offset);
        column.appendInt(*i);
        return;
    }
    case Column::Kind::Bool: {
        const std::optional<bool> b = TextNumbers::parseBool(text);
        if (!b)
            failNotOfType(f, text, QStringLiteral("a boolean"), offset);
        column.appendInt(*b ? 1 : 0);
        return;
    }
    case Column::Kind::Real: {
        const std::optional<double> d = TextNumbers::parseDouble(text);
        if (!d)
            failNotOfType(f, text, QStringLiteral("a number"), offset);
        column.appendReal(*d);
        return;
    }
    case Column::Kind::Decimal: {
        const int scale = field(f).numericScale;
        const std::optional<Decimal> d
            = Decimal::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())));
        // At scale 2, "12.5" becomes 1250 units, while "12.345" is refused, not rounded.
        const std::optional<Decimal> fitted = d ? TextNumbers::rescaleExact(*d, scale) : std::nullopt;
        if (!fitted)
            failNotOfType(f, text, QStringLiteral("a number with at most %1 decimals").arg(scale), offset);
        column.appendInt(fitted->units());
        return;
    }
    case Column::Kind::Date: {
        const std::optional<double> days = TextNumbers::parseDate(text);
        if (!days)
            failNotOfType(f, text, QStringLiteral("a date"), offset);
        column.appendReal(*days);
        return;
    }
    case Column::Kind::Other:
        break;
    }
    std::string& last = m_lastRaw[size_t(f)];
    QString& lastText = m_lastText[size_t(f)];
    // A repeat of the field's previous value reuses its string. Before the first value both are
    // empty, so the isNull test is what gets a first empty text converted.
    if (!ByteScan::sameBytes(last, text) || lastText.isNull()) {
        last.assign(text);
        lastText = QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    column.append(Variant(lastText));
}

// Returns the first field that must not be Null but was missing, or -1. The row is counted and
// filled up either way, so the columns stay equally long.
int RowBuilder::endRow()
{
    ++m_rows;
    const int count = fieldCount();
    if (m_given == count)
        return -1;
    for (int f = 0; f < count; ++f) {
        if (m_seen[size_t(f)] != m_rowStamp)
            m_store->columnToFill(f).appendNull(); // a missing attribute is Null
    }
    for (int f : m_required) {
        if (m_seen[size_t(f)] != m_rowStamp)
            return f;
    }
    return -1;
}

RecordsetPtr RowBuilder::finish()
{
    finishAppend();
    // The store is moved out, so the builder cannot take rows afterwards.
    return Recordset::adopt(std::move(m_store));
}

void RowBuilder::finishAppend()
{
    m_store->addRows(m_rows);
    // Keeps a second call from adding the same rows again.
    m_rows = 0;
}
