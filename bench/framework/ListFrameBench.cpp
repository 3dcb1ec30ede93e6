// Reloading a list frame of 100,000 filter records through OnRefresh from the
// list method's result XML, with a title sort on and the cursor located on a
// three-field key, beside turning the same XML into a record set alone: what
// the frame adds to the loading itself.

#include "framework/Base_ListFrame.h"
#include "module/host/Psadodb.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;

struct ResultData
{
    std::vector<FilterRecord> records = makeFilterRecords(RecordCount);
    // The result as the gateway hands it over to the module: UTF-8.
    QByteArray xml = filterRecordsXml(records);
};

const ResultData& Result()
{
    static const ResultData data;
    return data;
}

// The record list's refresh handler: result XML to record set to data set.
class Loader
{
public:
    TADODataSet dataSet;
    void Refresh(TADODataSet*& ADataSet)
    {
        RecordsetPtr recordset;
        UTF8XmlToRecordSet(Result().xml, recordset);
        dataSet.setRecordset(recordset);
        ADataSet = &dataSet;
    }
};

void BM_ResultToRecordset100k(benchmark::State& state)
{
    const ResultData& result = Result();
    for (auto _ : state) {
        RecordsetPtr recordset;
        UTF8XmlToRecordSet(result.xml, recordset);
        benchmark::DoNotOptimize(recordset);
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// Reloads with the sort that a title click left (none when sortField is
// empty) and locates a key a third of the way down.
void ReloadFrame(benchmark::State& state, const QString& sortField)
{
    const ResultData& result = Result();
    Loader loader;
    TBaseListFrame frame;
    frame.SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
    frame.SetOnRefresh(TRefreshEvent::of<&Loader::Refresh>(&loader));
    for (const char* field : { "vc_mc", "l_jdfx", "vc_km" })
        frame.FindColumn(QString::fromLatin1(field), true);
    frame.SetSortEnabled(true);
    frame.RefreshList();
    // Two title clicks on the column: sorted descending.
    if (!sortField.isEmpty()) {
        TBaseListFrame::SortByField(frame.DBGridEh1, sortField);
        TBaseListFrame::SortByField(frame.DBGridEh1, sortField);
    }
    const QString sort = sortField.isEmpty() ? QString() : sortField + QStringLiteral(" DESC");

    const FilterRecord& wanted = result.records[RecordCount / 3];
    const Variant key(VariantArray { wanted.ywlb, wanted.jdfx, wanted.km });
    for (auto _ : state) {
        frame.RefreshAndLocate(key);
        if (frame.GetCurrentNodeID() != key || loader.dataSet.Sort() != sort)
            state.SkipWithError("the reload lost the sort or the record");
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// Sorted by the account code, descending: the figure to hold beside the
// conversion alone.
void BM_FrameReload100k(benchmark::State& state)
{
    ReloadFrame(state, QStringLiteral("vc_km"));
}

// The same without a sort expression: what the frame adds apart from the
// data layer's sorting.
void BM_FrameReload100kUnsorted(benchmark::State& state)
{
    ReloadFrame(state, QString());
}

} // namespace

BENCHMARK(BM_ResultToRecordset100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReload100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameReload100kUnsorted)->Unit(benchmark::kMillisecond);
