#pragma once

#include "platform/core/data/Recordset.h"

#include <cstdint>
#include <vector>

// A small record set of the filter table's shape, with every kind of field
// the filter and sort expressions compare (integer, text, decimal, date,
// boolean) and Null values among them.
inline RecordsetPtr makeFuzzRecords()
{
    auto rs = Recordset::create({
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("l_jdfx"), DataType::SmallInt },
        { QStringLiteral("vc_km"), DataType::VarWChar, 0, 0, 20 },
        { QStringLiteral("vc_ywmc"), DataType::VarWChar },
        { QStringLiteral("n_je"), DataType::Numeric, 18, 2 },
        { QStringLiteral("d_rq"), DataType::Date },
        { QStringLiteral("b_yx"), DataType::Boolean },
        { QStringLiteral("f_bl"), DataType::Double },
    });
    const Variant null = Variant::null();
    rs->addRow({ 1, 0, "1001", "股票买入", Variant(*Decimal::fromString(QStringLiteral("12.50"))),
        Variant::fromOleDate(45000.5), true, 0.25 });
    rs->addRow({ 1, 1, "1002", "股票卖出", Variant(*Decimal::fromString(QStringLiteral("-3.00"))),
        Variant::fromOleDate(45001), false, -1e300 });
    rs->addRow({ 2, 0, "100201", "O'Brien's [x] 100%", null, null, null, null });
    rs->addRow({ 3, 1, null, "", Variant(*Decimal::fromString(QStringLiteral("0"))), Variant::fromOleDate(0),
        true, 1e-300 });
    rs->addRow({ null, null, "abc", "ABC", null, Variant::fromOleDate(-657434), false, 0.0 });
    rs->addRow({ 2147483647, -32768, "2202", "应付账款*",
        Variant(*Decimal::fromString(QStringLiteral("99999999.99"))), Variant::fromOleDate(2958465.99), true,
        3.5 });
    return rs;
}

// A value of a field's type picked by one byte from values shaped like the
// records': codes that share prefixes, names in every case and beyond the
// basic plane, numbers of both signs, Null for one byte in eight.
inline Variant fuzzValue(DataType type, quint8 byte)
{
    if (byte % 8 == 0)
        return Variant::null();
    static const char16_t* const texts[]
        = { u"1001", u"100201", u"1002", u"10", u"abc", u"ABC", u"Abc", u"股票买入", u"股票", u"ß", u"SS",
              u"ǅ", u"ǆ", u"\U00010400", u"\U00010428", u"\uE000", u"İ", u"i", u"", u" a", u"a " };
    const int n = int(byte >> 3); // 0 to 31
    switch (type) {
    case DataType::VarWChar:
        return Variant(QString::fromUtf16(texts[size_t(n) % std::size(texts)]));
    case DataType::Integer:
    case DataType::SmallInt:
        return Variant(qint64(n - 16) * (type == DataType::Integer ? 65537 : 3));
    case DataType::Numeric:
        return Variant(*Decimal::fromString(QString::number((n - 16) * 125, 10) + QStringLiteral(".25")));
    case DataType::Date:
        return Variant::fromOleDate(45000.0 + (n - 16) * 0.5);
    case DataType::Boolean:
        return Variant(n % 2 == 1);
    default:
        return Variant(n == 31 ? -0.0 : (n - 16) * 0.5);
    }
}

// Rows from bytes, one byte a field (fuzzValue).
inline void addFuzzRows(Recordset& rs, const uint8_t* data, size_t size)
{
    const QList<FieldDef>& fields = rs.fields();
    std::vector<Variant> row(size_t(fields.size()));
    for (size_t at = 0; at + size_t(fields.size()) <= size; at += size_t(fields.size())) {
        for (qsizetype f = 0; f < fields.size(); ++f)
            row[size_t(f)] = fuzzValue(fields[f].type, data[at + size_t(f)]);
        rs.addRow(row);
    }
}
