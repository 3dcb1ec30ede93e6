// The Sort expression: any text either raises EDatabaseError (and the record
// set keeps its previous order) or orders the rows: every row once, as a
// stable sort by the record set's own comparison of two rows orders them,
// the same when sorted again.
//
// The input is the expression, then (after a zero byte) rows to add to the
// small fixed set (addFuzzRows), so that the sort meets ties, case and Null.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RecordsetPtr rs = makeFuzzRecords();
    const uint8_t* zero = std::find(data, data + size, uint8_t(0));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), zero - data);
    if (zero != data + size)
        addFuzzRows(*rs, zero + 1, size_t(data + size - zero - 1));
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
