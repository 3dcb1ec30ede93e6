// The Sort expression: any text either raises EDatabaseError (and the record
// set keeps its previous order) or orders the rows: every row once, as a
// stable sort by the record set's own comparison of two rows orders them,
// the same when sorted again.
//
// The input is the expression, then (after a zero byte) rows to add to the
// small fixed set (addFuzzRows), so that the sort meets ties, case and Null.
// Each expression sorts all the rows, then only those whose codes are digits
// alone (a filter), which a sort by code ranks without collation keys.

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

// Sorts rs by text and checks the order against a stable sort by the row
// comparison.
void checkSort(Recordset& rs, const QString& text)
{
    const std::vector<int> before = order(rs);
    try {
        rs.setSort(text);
    } catch (const EDatabaseError&) {
        FUZZ_CHECK(order(rs) == before, "a refused sort keeps the order");
        return;
    }
    const std::vector<int> sorted = order(rs);
    std::vector<int> expected = before;
    const RecordStore& store = rs.store();
    const std::vector<RecordView::SortKey> keys = parseSortExpression(text, rs.fields());
    std::stable_sort(expected.begin(), expected.end(),
        [&](int a, int b) { return compareForSort(store, keys, a, b) < 0; });
    FUZZ_CHECK(sorted == expected, "the rows are in the order of a stable sort by the same comparison");
    rs.setSort(text);
    FUZZ_CHECK(order(rs) == sorted, "sorting again gives the same order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RecordsetPtr rs = makeFuzzRecords();
    const uint8_t* zero = std::find(data, data + size, uint8_t(0));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), zero - data);
    if (zero != data + size)
        addFuzzRows(*rs, zero + 1, size_t(data + size - zero - 1));
    checkSort(*rs, text);
    rs->setSort(QString());
    // The codes of the rows that begin with a digit are digits alone.
    rs->setFilter(QStringLiteral("vc_km LIKE '1%' OR vc_km LIKE '2%'"));
    checkSort(*rs, text);
    return 0;
}
