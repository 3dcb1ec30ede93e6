// The Sort expression: any text either raises EDatabaseError (and the record
// set keeps its previous order) or orders the rows: every row once, as a
// stable sort by the record set's own comparison of two rows orders them,
// the same when sorted again.
//
// The input is the expression, then (after a zero byte) rows to add to the
// small fixed set: a byte per field picks its value from lists shaped like
// the records' (codes that share prefixes, names in every case, numbers of
// both signs, Null), so that the sort meets ties, case and Null.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/SortExpression.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<int> order(const Recordset& rs)
{
    std::vector<int> rows;
    for (qsizetype i = 0; i < rs.recordCount(); ++i)
        rows.push_back(int(rs.bookmarkAt(i).row));
    return rows;
}

Variant valueFor(DataType type, quint8 byte)
{
    if (byte % 8 == 0)
        return Variant::null();
    static const char16_t* const texts[] = { u"1001", u"100201", u"1002", u"10", u"abc", u"ABC", u"Abc",
        u"股票买入", u"股票", u"ß", u"SS", u"ǅ", u"ǆ", u"\U00010400", u"\U00010428", u"\uE000", u"İ", u"i", u"",
        u" a", u"a " };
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
        return Variant(n == 31 ? -0.0 : (n - 16) * 1e150);
    }
}

void addRows(Recordset& rs, const uint8_t* data, size_t size)
{
    const QList<FieldDef>& fields = rs.fields();
    std::vector<Variant> row(size_t(fields.size()));
    for (size_t at = 0; at + size_t(fields.size()) <= size; at += size_t(fields.size())) {
        for (qsizetype f = 0; f < fields.size(); ++f)
            row[size_t(f)] = valueFor(fields[f].type, data[at + size_t(f)]);
        rs.addRow(row);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RecordsetPtr rs = makeFuzzRecords();
    const uint8_t* zero = std::find(data, data + size, uint8_t(0));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), zero - data);
    if (zero != data + size)
        addRows(*rs, zero + 1, size_t(data + size - zero - 1));
    const std::vector<int> before = order(*rs);
    try {
        rs->setSort(text);
    } catch (const EDatabaseError&) {
        FUZZ_CHECK(order(*rs) == before, "a refused sort keeps the order");
        return 0;
    }
    const std::vector<int> sorted = order(*rs);
    std::vector<int> expected = before;
    const RecordStore& store = rs->store();
    const std::vector<RecordView::SortKey> keys = parseSortExpression(text, rs->fields());
    std::stable_sort(expected.begin(), expected.end(),
        [&](int a, int b) { return compareForSort(store, keys, a, b) < 0; });
    FUZZ_CHECK(sorted == expected, "the rows are in the order of a stable sort by the same comparison");
    rs->setSort(text);
    FUZZ_CHECK(order(*rs) == sorted, "sorting again gives the same order");
    return 0;
}
