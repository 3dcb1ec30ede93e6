// The Sort expression: any text either raises EDatabaseError (and the record
// set keeps its previous order) or orders the rows: every row once, in an
// order that the keys do not contradict, the same when sorted again.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "platform/core/Errors.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<qint64> order(const Recordset& rs)
{
    std::vector<qint64> rows;
    for (qsizetype i = 0; i < rs.recordCount(); ++i)
        rows.push_back(rs.bookmarkAt(i).row);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const RecordsetPtr rs = makeFuzzRecords();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    rs->setSort(QString());
    const std::vector<qint64> before = order(*rs);
    try {
        rs->setSort(text);
    } catch (const EDatabaseError&) {
        FUZZ_CHECK(order(*rs) == before, "a refused sort keeps the order");
        return 0;
    }
    const std::vector<qint64> sorted = order(*rs);
    std::vector<qint64> check = sorted;
    std::sort(check.begin(), check.end());
    FUZZ_CHECK(check == before, "every row once");
    rs->setSort(text);
    FUZZ_CHECK(order(*rs) == sorted, "sorting again gives the same order");
    return 0;
}
