// The list frame's find over 100,000 filter records with three conditions
// (the direction, a pick-list column, by its shown texts; the category as a
// number; the account code as text) that delete about half of them, beside
// one pass over the same records copying those that pass the same three
// conditions: what the find's scan and deletes in the data set cost beyond
// the tests themselves.

#include "framework/BaseListFrame_Select.h"
#include "framework/Base_ListFrame.h"
#include "module/host/Qlctrls.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;

const std::vector<FilterRecord>& Records()
{
    static const std::vector<FilterRecord> records = makeFilterRecords(RecordCount);
    return records;
}

const QStringList DirectionKeys { "0", "1", "2", "3", "4", "5" };
const QStringList DirectionNames { QStringLiteral("对应科目"), QStringLiteral("借方科目"),
    QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
    QStringLiteral("减值损失科目") };

// The three conditions: direction text without "减值", category below 30,
// account code not containing "9".
const QString DirectionValue = QStringLiteral("减值");
const QString DirectionCode = QStringLiteral("5");
const double CategoryBelow = 30;
const QString CategoryCode = QStringLiteral("7");
const QString CodeValue = QStringLiteral("9");
const QString CodeCode = QStringLiteral("5");

class Loader
{
public:
    TADODataSet dataSet;
    void Refresh(TADODataSet*& ADataSet)
    {
        dataSet.setRecordset(filterRecordset(Records()));
        ADataSet = &dataSet;
    }
};

void BM_Find100k(benchmark::State& state)
{
    Loader loader;
    TBaseListFrame frame;
    frame.SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
    frame.SetOnRefresh(TRefreshEvent::of<&Loader::Refresh>(&loader));
    frame.ApplyColumnSpec(frame.FindColumn(QStringLiteral("vc_mc"), true), QStringLiteral("Title=业务类别"));
    TColumnEh* jdfx = frame.FindColumn(QStringLiteral("l_jdfx"), true);
    frame.ApplyColumnSpec(jdfx, QStringLiteral("Title=借贷方向"));
    jdfx->SetKeyList(DirectionKeys);
    jdfx->SetPickList(DirectionNames);
    frame.ApplyColumnSpec(frame.FindColumn(QStringLiteral("vc_km"), true), QStringLiteral("Title=科目代码"));
    frame.ApplyColumnSpec(frame.FindColumn(QStringLiteral("l_ywlb"), true), QStringLiteral("Title=类别"));

    // The user's part: three rows stated and confirmed.
    Application()->SetModalHook([](TForm* form) {
        auto* dialog = qobject_cast<TSelectForm*>(form);
        auto state = [&](int n, const QString& field, const QString& code) {
            while (dialog->RowCount() < n)
                dialog->ToolButton1->Click();
            dialog->FieldBox(n)->SetValue(field);
            dialog->InitConditionRow(QString::number(n));
            dialog->OperatorBox(n)->SetValue(code);
        };
        state(1, QStringLiteral("l_jdfx"), DirectionCode);
        dialog->TextEdit(1)->SetText(DirectionValue);
        state(2, QStringLiteral("l_ywlb"), CategoryCode);
        dialog->NumberEdit(2)->SetValue(CategoryBelow);
        state(3, QStringLiteral("vc_km"), CodeCode);
        dialog->TextEdit(3)->SetText(CodeValue);
        dialog->BBtnOK->Click();
    });

    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frame.RefreshList();
        state.ResumeTiming();
        frame.acFind->Execute();
        kept = loader.dataSet.RecordCount();
    }
    Application()->SetModalHook({});
    if (kept == 0 || kept == RecordCount)
        state.SkipWithError("the find did not narrow the list");
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// One pass over the same record set, copying the records that pass the same
// three conditions into a new record set.
void BM_FindBaseline100k(benchmark::State& state)
{
    TBaseListFrame frame; // for its grid's pick-list column
    TColumnEh* jdfx = frame.FindColumn(QStringLiteral("l_jdfx"), true);
    jdfx->SetKeyList(DirectionKeys);
    jdfx->SetPickList(DirectionNames);
    const RecordsetPtr source = filterRecordset(Records());
    const QString category = Variant(CategoryBelow).toString();

    int kept = 0;
    for (auto _ : state) {
        QString keys;
        TBaseListFrame::CollectPickListKeys(
            frame.DBGridEh1, jdfx->Index(), DirectionValue, DirectionCode, keys);
        keys.prepend(u';');
        auto copy = Recordset::create(source->fields());
        const qsizetype count = source->recordCount();
        for (qsizetype i = 0; i < count; ++i) {
            const Variant ywlb = source->valueAt(i, 0);
            const Variant direction = source->valueAt(i, 1);
            const Variant km = source->valueAt(i, 2);
            if (!keys.contains(QString(u';' + direction.toString() + u';')))
                continue;
            if (!TBaseListFrame::MatchCondition(
                    category, Variant(ywlb.toDouble()).toString(), CategoryCode, false))
                continue;
            if (!TBaseListFrame::MatchCondition(CodeValue, km.toString(), CodeCode, false))
                continue;
            copy->addRowUnchecked({ ywlb, direction, km, source->valueAt(i, 3) });
        }
        kept = int(copy->recordCount());
        benchmark::DoNotOptimize(copy);
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

} // namespace

BENCHMARK(BM_Find100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindBaseline100k)->Unit(benchmark::kMillisecond);
