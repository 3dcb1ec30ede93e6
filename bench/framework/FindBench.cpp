// The list frame's find over 100,000 and 1,000,000 filter records,
// hierarchical and all-distinct, with three conditions (the direction, a
// pick-list column, by its shown texts; the category as a number; the
// account code as text) that delete about half of them, beside the plain
// pass a good engineer would write for the same work: one loop over the
// same records testing the same three conditions on the typed values and
// copying those that pass into a new record set.
//   BM_Find vs BM_FindBaseline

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

const QStringList DirectionKeys { "0", "1", "2", "3", "4", "5" };
const QStringList DirectionNames { QStringLiteral("对应科目"), QStringLiteral("借方科目"),
    QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
    QStringLiteral("减值损失科目") };

// The three conditions: direction text without "减值", category below 6
// (half of the ten), account code not containing "9".
const QString DirectionValue = QStringLiteral("减值");
const QString DirectionCode = QStringLiteral("5");
const double CategoryBelow = 6;
const QString CategoryCode = QStringLiteral("7");
const QString CodeValue = QStringLiteral("9");
const QString CodeCode = QStringLiteral("5");

class Loader
{
public:
    explicit Loader(const std::vector<FilterRecord>& records) : records(records) { }
    const std::vector<FilterRecord>& records;
    TADODataSet dataSet;
    void Refresh(TADODataSet*& ADataSet)
    {
        dataSet.setRecordset(filterRecordset(records));
        ADataSet = &dataSet;
    }
};

void BM_Find(benchmark::State& state, const RecordSample& sample)
{
    const int recordCount = int(sample.records().size());
    Loader loader(sample.records());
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
    if (kept == 0 || kept == recordCount)
        state.SkipWithError("the find did not narrow the list");
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * recordCount);
}

void BM_FindBaseline(benchmark::State& state, const RecordSample& sample)
{
    const RecordsetPtr source = filterRecordset(sample.records());
    const qsizetype count = source->recordCount();
    int kept = 0;
    for (auto _ : state) {
        // The directions whose names pass, from the shown texts.
        bool direction[6] = {};
        for (int d = 0; d < 6; ++d)
            direction[d] = !DirectionNames[d].contains(DirectionValue);
        auto copy = Recordset::create(source->fields());
        for (qsizetype i = 0; i < count; ++i) {
            const Variant jdfx = source->valueAt(i, 1);
            const Variant ywlb = source->valueAt(i, 0);
            const Variant km = source->valueAt(i, 2);
            if (!direction[jdfx.toInt()] || !(double(ywlb.toInt()) < CategoryBelow)
                || km.toString().contains(CodeValue))
                continue;
            copy->addRowUnchecked({ ywlb, jdfx, km, source->valueAt(i, 3) });
        }
        kept = int(copy->recordCount());
        benchmark::DoNotOptimize(copy);
    }
    state.counters["kept"] = kept;
    state.SetItemsProcessed(state.iterations() * count);
}

const bool registered = [] {
    registerPair("BM_Find", BM_Find, "BM_FindBaseline", BM_FindBaseline);
    return true;
}();

} // namespace
