// One keystroke of type-to-jump in a list frame of 100,000 filter records
// sorted by account code: the frame's lookup of the typed code (what a
// keystroke does before the cursor moves), beside std::lower_bound over the
// same sorted codes held in a vector, the least a search can cost.
//   BM_TypeToLocate100k vs BM_StdLowerBound100k
// Each iteration types the next of a set of prefixes of codes spread over the
// list. Hierarchical codes share long prefixes; the Distinct variant's
// codes share nothing.

#include "framework/Base_ListFrame.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int RecordCount = 100000;

// Prefixes of codes at even steps through the records.
QStringList Typed(const std::vector<FilterRecord>& records)
{
    QStringList typed;
    for (size_t i = 0; i < records.size(); i += records.size() / 97) {
        const QString& code = records[i].km;
        for (qsizetype n = 1; n <= code.size(); ++n)
            typed << code.left(n);
    }
    return typed;
}

void MeasureTypeToLocate(benchmark::State& state, RecordShape shape)
{
    const std::vector<FilterRecord> records = makeFilterRecords(RecordCount, shape);
    const QStringList typed = Typed(records);
    TADODataSet dataSet;
    dataSet.setRecordset(filterRecordset(records));
    TBaseListFrame frame;
    frame.dsData->setDataSet(&dataSet);
    for (const char* field : { "vc_mc", "l_jdfx", "vc_km" })
        frame.FindColumn(QString::fromLatin1(field), true);
    frame.SetLocateField(QStringLiteral("vc_km"));
    TBaseListFrame::SortByField(frame.DBGridEh1, QStringLiteral("vc_km"));
    // The first keystroke reads the column's texts once for the list.
    benchmark::DoNotOptimize(frame.LocateTyped(typed.first()));
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.LocateTyped(typed[next]));
        next = (next + 1) % typed.size();
    }
}

void MeasureLowerBound(benchmark::State& state, RecordShape shape)
{
    const std::vector<FilterRecord> records = makeFilterRecords(RecordCount, shape);
    const QStringList typed = Typed(records);
    std::vector<QString> codes;
    codes.reserve(records.size());
    for (const FilterRecord& record : records)
        codes.push_back(record.km);
    std::sort(codes.begin(), codes.end());
    qsizetype next = 0;
    for (auto _ : state) {
        const QString& wanted = typed[next];
        const auto at = std::lower_bound(codes.begin(), codes.end(), wanted);
        benchmark::DoNotOptimize(at != codes.end() && at->startsWith(wanted) ? at - codes.begin() : -1);
        next = (next + 1) % typed.size();
    }
}

void BM_TypeToLocate100k(benchmark::State& state)
{
    MeasureTypeToLocate(state, RecordShape::Hierarchical);
}
void BM_StdLowerBound100k(benchmark::State& state)
{
    MeasureLowerBound(state, RecordShape::Hierarchical);
}
void BM_TypeToLocate100kDistinct(benchmark::State& state)
{
    MeasureTypeToLocate(state, RecordShape::Distinct);
}
void BM_StdLowerBound100kDistinct(benchmark::State& state)
{
    MeasureLowerBound(state, RecordShape::Distinct);
}

} // namespace

BENCHMARK(BM_TypeToLocate100k)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StdLowerBound100k)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TypeToLocate100kDistinct)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_StdLowerBound100kDistinct)->Unit(benchmark::kNanosecond);
