#pragma once

#include "platform/core/data/Recordset.h"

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
