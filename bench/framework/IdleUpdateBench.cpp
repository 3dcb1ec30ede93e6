// The maintenance window over 100,000 filter records, as a user works in it
// with every row ticked beside the same window with none: one idle pass of
// the action update handlers (the rights asked of an SQLite database as the
// host asks them), an arrow key with its repaint and idle pass, and a tick
// with its repaint and idle pass. With all rows ticked each should cost a
// small constant times the same step without ticks, and stay well under 50 ms.

#include "framework/Base_ListFrame.h"
#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "kmsxwh/qlKMSXWH_Container.h"
#include "module/host/Qlobjutils.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int RecordCount = 100000;

// The host's service as the window meets it: the categories and the list
// come ready (loading is measured elsewhere), the rights come from a real
// database query on every ask.
class WindowService : public BusinessService
{
public:
    WindowService()
        : rights(dir.filePath(QStringLiteral("rights.db")), SqliteBusinessService::kDefaultUser)
        , list(QString::fromUtf8(filterRecordsXml(makeFilterRecords(RecordCount))))
    {
        rights.setFormGrant(SqliteBusinessService::kDefaultUser, SqliteBusinessService::kKmsxwhWindow, 3);
        auto rs = Recordset::create({ FieldDef { QStringLiteral("l_bh"), DataType::Integer },
            FieldDef { QStringLiteral("vc_mc"), DataType::VarWChar } });
        rs->addRow({ Variant(1), Variant(QStringLiteral("股票买入")) });
        categories = RecordsetXml::writeString(*rs);
        previous = BusinessGateway::install(this);
    }
    ~WindowService() override { BusinessGateway::install(previous); }

    qint64 call(const QString& method, const QString&, QString& result, QString&) override
    {
        result = method == QStringLiteral("KMSXWH_ywlbList") ? categories : list;
        return 0;
    }
    int formGrant(const QString& windowName) override { return rights.formGrant(windowName); }
    int dictionary(const QString&, QStringList&, QStringList&) override { return 0; }
    double databaseDate() override { return 0; }

private:
    QTemporaryDir dir;
    SqliteBusinessService rights;
    QString list;
    QString categories;
    BusinessService* previous = nullptr;
};

// How the list is when the step is taken.
enum class Ticks {
    Off, // multi-select off, as a list mostly is: the current row is the one acted on
    None, // multi-select on, nothing ticked
    All, // multi-select on, every row ticked
};

// The window on screen with its list loaded.
class Window
{
public:
    explicit Window(Ticks ticks)
    {
        window.reset(TForm::Create<TFrmKMSXWH_Container>(Application()));
        window->Show();
        QApplication::processEvents();
        TBaseListFrame* frame = window->CurrentFrame();
        if (ticks != Ticks::Off) {
            frame->SetMultiSelect(true);
            // The current row starts ticked: a title click unticks it, the
            // next ticks every row.
            TColumnEh* column = frame->FindColumn(QStringLiteral("_Select"), false);
            frame->SelectTitleClick(column);
            if (ticks == Ticks::All)
                frame->SelectTitleClick(column);
        }
        settle();
    }

    TBaseListFrame* frame() const { return window->CurrentFrame(); }
    int tickedRows() const { return frame()->Selects() ? frame()->Selects()->Count() : 0; }

    // What the event loop does after a step of the user: paint, then idle.
    static void settle()
    {
        QApplication::processEvents();
        Application()->UpdateActions();
    }

private:
    WindowService service;
    std::unique_ptr<TFrmKMSXWH_Container> window;
};

void IdleUpdate(benchmark::State& state, Ticks ticks)
{
    Window window(ticks);
    for (auto _ : state)
        Application()->UpdateActions();
    if (!window.frame()->acDel->Enabled())
        state.SkipWithError("delete is not enabled");
    state.counters["ticked"] = window.tickedRows();
}

// Down and Up in turn, so that the cursor stays near the top.
void ArrowKey(benchmark::State& state, Ticks ticks)
{
    Window window(ticks);
    TDBGridEh* grid = window.frame()->DBGridEh1;
    grid->setFocus();
    bool down = true;
    for (auto _ : state) {
        QTest::keyClick(grid, down ? Qt::Key_Down : Qt::Key_Up);
        Window::settle();
        down = !down;
    }
    state.counters["ticked"] = window.tickedRows();
}

// A click on the tick box of the third row, which toggles it.
void Tick(benchmark::State& state, Ticks ticks)
{
    Window window(ticks);
    TDBGridEh* grid = window.frame()->DBGridEh1;
    const QAbstractItemModel* model = grid->model();
    int column = 0;
    while (
        column < model->columnCount() && model->headerData(column, Qt::Horizontal) != QStringLiteral("选择"))
        ++column;
    const QPoint box = grid->visualRect(model->index(2, column)).center();
    for (auto _ : state) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box);
        Window::settle();
    }
    state.counters["ticked"] = window.tickedRows();
}

// Each step beside its peer without ticks, in one run.
const bool registered = [] {
    const struct
    {
        const char* name;
        void (*step)(benchmark::State&, Ticks);
        Ticks ticks;
    } steps[] = {
        { "BM_IdleUpdateNoTicks", IdleUpdate, Ticks::Off },
        { "BM_IdleUpdate100kTicked", IdleUpdate, Ticks::All },
        { "BM_ArrowKeyNoTicks", ArrowKey, Ticks::Off },
        { "BM_ArrowKey100kTicked", ArrowKey, Ticks::All },
        { "BM_TickNoOtherTicks", Tick, Ticks::None },
        { "BM_Tick100kTicked", Tick, Ticks::All },
    };
    for (const auto& step : steps)
        benchmark::RegisterBenchmark(step.name, step.step, step.ticks)->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
