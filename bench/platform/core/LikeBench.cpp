// The LIKE matcher on the texts of 100,000 filter records and on one long
// value, each case beside its peer, Qt's own search without regard to case
// (QStringView::indexOf), which a LIKE of one piece between two "%" is:
//   BM_LikePatternCodes / Distinct   vs BM_QtIndexOfCodes / Distinct
//   BM_LikePatternLongValue          vs BM_QtIndexOfLongValue
// The record cases match "%0201%" against every code (the hierarchical and
// the all-distinct shape); the long value is 100,000 "a" against the piece
// "b" and 5,000 "a", where every place matches but for the first letter.
#include "platform/core/data/LikePattern.h"
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int recordCount = 100000;

const std::vector<FilterRecord>& records(RecordShape shape)
{
    static const std::vector<FilterRecord> hierarchical = makeFilterRecords(recordCount);
    static const std::vector<FilterRecord> distinct = makeFilterRecords(recordCount, RecordShape::Distinct);
    return shape == RecordShape::Distinct ? distinct : hierarchical;
}

const QString codePiece = QStringLiteral("0201");

void likeOnCodes(benchmark::State& state, RecordShape shape)
{
    const LikePattern pattern(u'%' + codePiece + u'%');
    for (auto _ : state) {
        int matches = 0;
        for (const FilterRecord& r : records(shape))
            matches += pattern.matches(r.km);
        benchmark::DoNotOptimize(matches);
        state.counters["matches"] = matches;
    }
}

void indexOfOnCodes(benchmark::State& state, RecordShape shape)
{
    for (auto _ : state) {
        int matches = 0;
        for (const FilterRecord& r : records(shape))
            matches += QStringView(r.km).indexOf(codePiece, 0, Qt::CaseInsensitive) >= 0;
        benchmark::DoNotOptimize(matches);
        state.counters["matches"] = matches;
    }
}

const QString longValue(100'000, u'a');
const QString longPiece = u'b' + QString(5'000, u'a');

void BM_LikePatternLongValue(benchmark::State& state)
{
    const LikePattern pattern(u'%' + longPiece + u'%');
    for (auto _ : state)
        benchmark::DoNotOptimize(pattern.matches(longValue));
}

void BM_QtIndexOfLongValue(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QStringView(longValue).indexOf(longPiece, 0, Qt::CaseInsensitive));
}

} // namespace

BENCHMARK_CAPTURE(likeOnCodes, BM_LikePatternCodes, RecordShape::Hierarchical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexOfOnCodes, BM_QtIndexOfCodes, RecordShape::Hierarchical)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(likeOnCodes, BM_LikePatternCodesDistinct, RecordShape::Distinct)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexOfOnCodes, BM_QtIndexOfCodesDistinct, RecordShape::Distinct)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LikePatternLongValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtIndexOfLongValue)->Unit(benchmark::kMillisecond);
