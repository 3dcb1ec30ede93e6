// Sorting filter records by their Chinese category name in the user's
// (Chinese) order, at 100,000 and 1,000,000 records, hierarchical (ten names
// over all rows) and all-distinct (a name a row):
//   BM_RecordsetSortChinese vs BM_CollatorKeysStableSortNames
// The peer makes ICU sort keys of the same strings with the same collator
// settings, one for each distinct name, then std::stable_sort the rows by
// key. The names are gathered to their distinct strings before the clock
// runs on both sides: the record set does that as it loads them.
#include "support/CollatedSort.h"
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>

#include <QLocale>

namespace {

const QLocale chinese(QLocale::Chinese, QLocale::China);

void BM_RecordsetSortChinese(benchmark::State& state, const RecordSample& sample)
{
    QLocale::setDefault(chinese);
    RecordsetPtr rs = filterRecordset(sample.records());
    for (auto _ : state) {
        rs->setSort(QStringLiteral("vc_mc"));
        benchmark::DoNotOptimize(rs->valueAt(0, 3));
    }
    QLocale::setDefault(QLocale::c());
}

void BM_CollatorKeysStableSortNames(benchmark::State& state, const RecordSample& sample)
{
    std::vector<QString> rowNames;
    for (const FilterRecord& r : sample.records())
        rowNames.push_back(r.mc);
    CollatedTexts names(rowNames, chinese);
    measureCollatedSort(state, names);
}

const bool registered = [] {
    registerPair("BM_RecordsetSortChinese", BM_RecordsetSortChinese, "BM_CollatorKeysStableSortNames",
        BM_CollatorKeysStableSortNames);
    return true;
}();

} // namespace
