// One character typed into the searching combo box in local mode over
// 100,000 code-and-name records: the filter on both fields and the refill of
// the first 100 matches, beside the same LIKE search of the same records in
// an in-memory SQLite table; on the hierarchical records and on all-distinct
// ones (see FilterRecords.h).
//   BM_SearchKeystroke100k         vs BM_SqliteMemoryLike
//   BM_SearchKeystroke100kDistinct vs BM_SqliteMemoryLikeDistinct

#include "framework/qlComboBoxValueEn.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/Form.h"
#include "support/FilterRecords.h"
#include "support/SqliteLike.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;

const std::vector<FilterRecord>& Records()
{
    static const std::vector<FilterRecord> records = makeFilterRecords(RecordCount);
    return records;
}

const std::vector<FilterRecord>& DistinctRecords()
{
    static const std::vector<FilterRecord> records = makeFilterRecords(RecordCount, RecordShape::Distinct);
    return records;
}

void MeasureKeystroke(benchmark::State& state, const std::vector<FilterRecord>& records)
{
    TForm form;
    auto* combo = new TqlComboBoxValueEn(&form);
    combo->SetBounds(10, 10, 200, 22);
    combo->SetConnecttDBQuery(false);
    combo->ValueField = "vc_km";
    combo->CaptionFields = QStringList { "vc_km", "vc_mc" };
    combo->SearchDataSet()->setRecordset(filterRecordset(records));
    form.Show();
    combo->setFocus();
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        combo->SetText("1");
        combo->SetSelStart(1);
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(combo, &press);
        items = combo->Items().Count();
        benchmark::DoNotOptimize(items);
    }
    combo->SetDroppedDown(false);
    state.counters["items"] = items;
    state.counters["matches"] = combo->SearchDataSet()->RecordCount();
}

void BM_SearchKeystroke100k(benchmark::State& state)
{
    MeasureKeystroke(state, Records());
}
BENCHMARK(BM_SearchKeystroke100k)->Unit(benchmark::kMillisecond);

void BM_SqliteMemoryLike(benchmark::State& state)
{
    measureSqliteLike(state, Records());
    labelPeerOf(state, "BM_SearchKeystroke100k");
}
BENCHMARK(BM_SqliteMemoryLike)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke100kDistinct(benchmark::State& state)
{
    MeasureKeystroke(state, DistinctRecords());
}
BENCHMARK(BM_SearchKeystroke100kDistinct)->Unit(benchmark::kMillisecond);

void BM_SqliteMemoryLikeDistinct(benchmark::State& state)
{
    measureSqliteLike(state, DistinctRecords());
    labelPeerOf(state, "BM_SearchKeystroke100kDistinct");
}
BENCHMARK(BM_SqliteMemoryLikeDistinct)->Unit(benchmark::kMillisecond);

} // namespace
