#include "platform/core/data/Column.h"

#include "platform/core/data/DataHash.h"

Column::Column(const FieldDef& field)
{
    if (DataTypes::isInteger(field.type))
        m_kind = Kind::Int;
    else if (field.type == DataType::Boolean)
        m_kind = Kind::Bool;
    else if (DataTypes::isBcd(field.type) || field.type == DataType::Currency)
        m_kind = Kind::Decimal;
    else if (DataTypes::isFloat(field.type))
        m_kind = Kind::Real;
    else if (DataTypes::isDate(field.type))
        m_kind = Kind::Date;
    else if (DataTypes::isText(field.type))
        m_kind = Kind::Text;
    else
        m_kind = Kind::Other;
    m_scale = field.type == DataType::Currency ? 4 : field.numericScale;
}

qsizetype Column::rows() const
{
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        return qsizetype(m_ints.size());
    case Kind::Real:
    case Kind::Date:
        return qsizetype(m_reals.size());
    case Kind::Text:
        return qsizetype(m_textIds.size());
    case Kind::Other:
        break;
    }
    return qsizetype(m_others.size());
}

void Column::reserve(qsizetype rows)
{
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        m_ints.reserve(size_t(rows));
        break;
    case Kind::Real:
    case Kind::Date:
        m_reals.reserve(size_t(rows));
        break;
    case Kind::Text:
        m_textIds.reserve(size_t(rows));
        break;
    case Kind::Other:
        m_others.reserve(size_t(rows));
        break;
    }
}

void Column::truncate(qsizetype rows)
{
    const auto cut = [rows](auto& values) {
        if (values.size() > size_t(rows))
            values.resize(size_t(rows));
    };
    cut(m_nulls);
    cut(m_ints);
    cut(m_reals);
    cut(m_textIds);
    cut(m_others);
}

void Column::appendNull()
{
    m_nulls.resize(size_t(rows()), 0);
    m_nulls.push_back(1);
    switch (m_kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Decimal:
        m_ints.push_back(0);
        break;
    case Kind::Real:
    case Kind::Date:
        m_reals.push_back(0);
        break;
    case Kind::Text:
        m_textIds.push_back(0);
        break;
    case Kind::Other:
        m_others.push_back(Variant::null());
        break;
    }
}

void Column::appendText(QStringView value)
{
    m_textIds.push_back(internText(value));
}

quint32 Column::internText(QStringView value)
{
    if (value.isNull())
        return 0; // the null string the pool starts with
    const quint64 hash = DataHash::ofText(value);
    if (!m_repeats.adds()) {
        // A key field's value: its own string, the index left alone.
        m_repeats.looked(false, hash, m_textIndex.size());
        const quint32 id = m_texts.add(value);
        m_indexedUpTo = m_texts.size();
        return id;
    }
    for (; m_indexedUpTo < m_texts.size(); ++m_indexedUpTo)
        m_textIndex.insert(DataHash::ofText(m_texts[m_indexedUpTo]), quint32(m_indexedUpTo));
    // Never the null string, which stays out of the index: an empty string
    // found here is not null, as value is not.
    const auto [id, added] = m_textIndex.findOrInsert(
        hash, [&](quint32 id) { return m_texts[id] == value; }, quint32(m_texts.size()));
    m_repeats.looked(!added, hash, m_textIndex.size());
    if (added) {
        m_texts.add(value);
        m_indexedUpTo = m_texts.size();
    }
    return id;
}

void Column::append(const Variant& value)
{
    if (value.isNullOrEmpty()) {
        appendNull();
        return;
    }
    switch (m_kind) {
    case Kind::Int:
        appendInt(value.toInt());
        break;
    case Kind::Bool:
        appendInt(value.toBool() ? 1 : 0);
        break;
    case Kind::Decimal:
        appendInt(value.toDecimal().rescaled(m_scale).units());
        break;
    case Kind::Real:
        appendReal(value.toDouble());
        break;
    case Kind::Date:
        appendReal(value.toOleDate());
        break;
    case Kind::Text:
        appendText(value.toString());
        break;
    case Kind::Other:
        m_others.push_back(value);
        break;
    }
}

Variant Column::value(qsizetype row) const
{
    if (isNull(row))
        return Variant::null();
    switch (m_kind) {
    case Kind::Int:
        return Variant(m_ints[size_t(row)]);
    case Kind::Bool:
        return Variant(m_ints[size_t(row)] != 0);
    case Kind::Decimal:
        return Variant(Decimal(m_ints[size_t(row)], m_scale));
    case Kind::Real:
        return Variant(m_reals[size_t(row)]);
    case Kind::Date:
        return Variant::fromOleDate(m_reals[size_t(row)]);
    case Kind::Text:
        return Variant(m_texts[m_textIds[size_t(row)]].toString());
    case Kind::Other:
        break;
    }
    return m_others[size_t(row)];
}

bool Column::sameAs(qsizetype row, const Variant& key, Qt::CaseSensitivity cs) const
{
    if (key.isNullOrEmpty())
        return isNull(row);
    // A Null row holds 0 as its number and string 0 as its text, so the null
    // flag is read only when the value read is that one: on a large record
    // set each flag read is a cache miss of its own.
    if (m_kind == Kind::Int && key.type() == Variant::Type::Int) {
        const qint64 wanted = key.toInt();
        return m_ints[size_t(row)] == wanted && (wanted != 0 || !isNull(row));
    }
    if (m_kind == Kind::Text && key.isString()) {
        const quint32 id = m_textIds[size_t(row)];
        if (id == 0 && isNull(row))
            return false;
        // The same text exactly first: the usual case when a key is there,
        // and much cheaper than comparing case-folded.
        const QStringView stored = m_texts[id];
        const QStringView wanted = key.textView();
        return stored == wanted || (cs == Qt::CaseInsensitive && stored.compare(wanted, cs) == 0);
    }
    if (isNull(row))
        return false;
    if (m_kind == Kind::Real || m_kind == Kind::Date) {
        // By value, as doubles compare: NaN equals nothing, not even NaN
        // (Variant's ordering would take it as equal to every number).
        if (key.isNumeric() || key.isDate())
            return m_reals[size_t(row)] == (key.isDate() ? key.toOleDate() : key.toDouble());
    }
    const Variant v = value(row);
    return cs == Qt::CaseSensitive ? v == key : v.sameIgnoringCase(key);
}
