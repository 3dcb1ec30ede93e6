// The list frame's selection over 100,000 filter records beside inserting the
// same three-field keys into a hash set: ticking all through the title,
// pruning every ticked key after a reload, and a Shift-click range of 50,000
// rows. Each selection operation should cost a small constant times the
// hash-set insert of its keys, never the square of their number.

#include "framework/Base_ListFrame.h"
#include "module/host/Qlobjutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <QHashFunctions>

#include <benchmark/benchmark.h>

#include <unordered_set>

namespace {

constexpr int RecordCount = 100000;
constexpr int RangeCount = 50000;

const std::vector<FilterRecord>& Records()
{
    static const std::vector<FilterRecord> records = makeFilterRecords(RecordCount);
    return records;
}

Variant KeyOf(const FilterRecord& record)
{
    return Variant(VariantArray { record.ywlb, record.jdfx, record.km });
}

// The keys as the frame reads them: arrays of the three key values.
struct KeyHash
{
    size_t operator()(const Variant& key) const
    {
        return qHashMulti(0, key.at(0).toInt(), key.at(1).toInt(), key.at(2).toString());
    }
};

void InsertKeys(benchmark::State& state, int count)
{
    std::vector<Variant> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(KeyOf(Records()[size_t(i)]));
    for (auto _ : state) {
        std::unordered_set<Variant, KeyHash> set;
        for (const Variant& key : keys)
            set.insert(key);
        benchmark::DoNotOptimize(set);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_UnorderedSetInsert100k(benchmark::State& state)
{
    InsertKeys(state, RecordCount);
}

void BM_UnorderedSetInsert50k(benchmark::State& state)
{
    InsertKeys(state, RangeCount);
}

// A frame in multi-select mode over the records, with an OnCanSelect that
// allows every row, as a list that uses it would have; each reload hands
// over the record set made for it.
class SelectList : public TBaseListFrame
{
public:
    SelectList()
    {
        SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
        SetOnRefresh(TRefreshEvent::of<&SelectList::Refresh>(this));
        SetOnCanSelect(TCanSelectEvent::of<&SelectList::Allow>(this));
        for (const char* field : { "vc_mc", "l_jdfx", "vc_km" })
            FindColumn(QString::fromLatin1(field), true);
        next = filterRecordset(Records());
        RefreshList();
        SetMultiSelect(true);
    }

    void Refresh(TADODataSet*& ADataSet)
    {
        dataSet.setRecordset(next);
        ADataSet = &dataSet;
    }
    void Allow(const Variant& NodeID, bool& CanSelect)
    {
        benchmark::DoNotOptimize(NodeID);
        CanSelect = true;
    }
    void ClickSelectTitle() { SelectTitleClick(FindColumn(QStringLiteral("_Select"), false)); }

    TADODataSet dataSet;
    RecordsetPtr next;
};

void BM_TickAll100k(benchmark::State& state)
{
    SelectList list;
    for (auto _ : state) {
        state.PauseTiming();
        if (list.Selects()->Count() > 0)
            list.ClickSelectTitle(); // unticks all
        state.ResumeTiming();
        list.ClickSelectTitle();
        if (list.Selects()->Count() != RecordCount)
            state.SkipWithError("not every row was ticked");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// Every row ticked, then reloaded from a new record set with the same rows:
// the frame locates each of the 100,000 keys and keeps them all.
void BM_PruneAfterReload100k(benchmark::State& state)
{
    SelectList list;
    list.ClickSelectTitle();
    list.ClickSelectTitle();
    for (auto _ : state) {
        state.PauseTiming();
        list.next = filterRecordset(Records());
        state.ResumeTiming();
        list.RefreshList();
        if (list.Selects()->Count() != RecordCount)
            state.SkipWithError("the reload lost ticked rows");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// A click on the first row sets the anchor; each Shift-click on row 50,000
// selects the range anew.
void BM_ShiftRange50k(benchmark::State& state)
{
    SelectList list;
    TDBGridEh* grid = list.DBGridEh1;
    auto pointOfRow = [&](int recNo) {
        list.dataSet.setRecNo(recNo);
        const QRect cell = grid->visualRect(grid->model()->index(recNo - 1, 1));
        return grid->viewport()->mapTo(grid, cell.center());
    };
    const QPoint first = pointOfRow(1);
    list.GridMouseDown(grid, mbLeft, ssLeft, first.x(), first.y());
    const QPoint last = pointOfRow(RangeCount);
    for (auto _ : state) {
        list.GridMouseDown(grid, mbLeft, ssLeft | ssShift, last.x(), last.y());
        if (list.Selects()->Count() != RangeCount)
            state.SkipWithError("the range is not the 50,000 rows");
    }
    state.SetItemsProcessed(state.iterations() * RangeCount);
}

} // namespace

BENCHMARK(BM_UnorderedSetInsert100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickAll100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PruneAfterReload100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedSetInsert50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftRange50k)->Unit(benchmark::kMillisecond);
