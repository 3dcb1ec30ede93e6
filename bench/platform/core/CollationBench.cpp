// Sorting 100,000 filter records by their Chinese category name in the
// user's (Chinese) order, each case beside its peer:
//   BM_RecordsetSortChinese100k         vs BM_CollatorKeysStableSort100k
//   BM_RecordsetSortChineseDistinct100k vs BM_CollatorKeysStableSortDistinct100k
// The peers make ICU sort keys of the same strings with the same collator
// settings, then std::stable_sort row numbers by key: once per distinct
// string where names repeat (a hash of the strings seen), once per row where
// every name differs.
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int recordCount = 100000;

const std::vector<FilterRecord>& records()
{
    static const std::vector<FilterRecord> r = makeFilterRecords(recordCount);
    return r;
}

const std::vector<FilterRecord>& distinctRecords()
{
    static const std::vector<FilterRecord> r = withDistinctNames(records());
    return r;
}

void sortByName(benchmark::State& state, const std::vector<FilterRecord>& data)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    RecordsetPtr rs = filterRecordset(data);
    for (auto _ : state) {
        rs->setSort(QStringLiteral("vc_mc"));
        benchmark::DoNotOptimize(rs->valueAt(0, 3));
    }
    QLocale::setDefault(QLocale::c());
}

struct CloseCollator
{
    void operator()(UCollator* c) const { ucol_close(c); }
};

std::string sortKey(UCollator* collator, const QString& text)
{
    std::string key(size_t(text.size()) * 4 + 16, '\0');
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    int32_t n = ucol_getSortKey(
        collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (size_t(n) > key.size()) {
        key.resize(size_t(n));
        n = ucol_getSortKey(
            collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(size_t(n) - 1);
    return key;
}

void keysThenStableSort(benchmark::State& state, const std::vector<FilterRecord>& data, bool namesRepeat)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CloseCollator> collator(ucol_open("zh_CN", &status));
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    std::vector<QString> names;
    for (const FilterRecord& r : data)
        names.push_back(r.mc);
    for (auto _ : state) {
        std::vector<std::string> keys;
        std::vector<int> keyOfRow(names.size());
        if (namesRepeat) {
            QHash<QString, int> seen;
            for (size_t i = 0; i < names.size(); ++i) {
                auto it = seen.constFind(names[i]);
                if (it == seen.constEnd()) {
                    it = seen.insert(names[i], int(keys.size()));
                    keys.push_back(sortKey(collator.get(), names[i]));
                }
                keyOfRow[i] = *it;
            }
        } else {
            keys.reserve(names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                keys.push_back(sortKey(collator.get(), names[i]));
                keyOfRow[i] = int(i);
            }
        }
        std::vector<int> rows(names.size());
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = int(i);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return std::string_view(keys[size_t(keyOfRow[size_t(a)])])
                < std::string_view(keys[size_t(keyOfRow[size_t(b)])]);
        });
        benchmark::DoNotOptimize(rows.front());
    }
}

void BM_RecordsetSortChinese100k(benchmark::State& state)
{
    sortByName(state, records());
}
BENCHMARK(BM_RecordsetSortChinese100k)->Unit(benchmark::kMillisecond);

void BM_CollatorKeysStableSort100k(benchmark::State& state)
{
    keysThenStableSort(state, records(), true);
}
BENCHMARK(BM_CollatorKeysStableSort100k)->Unit(benchmark::kMillisecond);

void BM_RecordsetSortChineseDistinct100k(benchmark::State& state)
{
    sortByName(state, distinctRecords());
}
BENCHMARK(BM_RecordsetSortChineseDistinct100k)->Unit(benchmark::kMillisecond);

void BM_CollatorKeysStableSortDistinct100k(benchmark::State& state)
{
    keysThenStableSort(state, distinctRecords(), false);
}
BENCHMARK(BM_CollatorKeysStableSortDistinct100k)->Unit(benchmark::kMillisecond);

} // namespace
