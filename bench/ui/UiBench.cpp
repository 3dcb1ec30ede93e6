// The data grid against a plain QTableView over a QStandardItemModel that
// holds the same records: attaching 100,000 records and painting the first
// screen, and painting one page further down.
#include "platform/widgets/grid/DBGridEh.h"
#include "support/FilterRecords.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordCount = 100000;
const QSize ScreenSize(1000, 700);

// The position is the direction number, 0 to 5; the grid's pick list and the plain model both take
// their texts from here.
const QStringList DirectionNames
    = { QStringLiteral("对应科目"), QStringLiteral("借方科目"), QStringLiteral("贷方科目"),
          QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"), QStringLiteral("减值损失科目") };

// Built on the first call and shared by the fixtures, so its cost can be kept out of the timed
// loops.
const RecordsetPtr& records()
{
    static const RecordsetPtr shared = filterRecordset(makeFilterRecords(RecordCount));
    return shared;
}

// The list's three columns, as the filter record list defines them.
void defineColumns(TDBGridEh& grid)
{
    const auto add = [&](const char* field, int width, const QString& title, TAlignment alignment) {
        TColumnEh* column = grid.Columns()->Add();
        column->SetFieldName(QString::fromUtf8(field));
        column->SetWidth(width);
        column->Title().SetCaption(title);
        column->Title().SetAlignment(taCenter);
        column->SetAlignment(alignment);
        return column;
    };
    add("vc_mc", 200, QStringLiteral("业务类别"), taLeftJustify);
    TColumnEh* direction = add("l_jdfx", 160, QStringLiteral("借贷方向"), taCenter);
    // The keys stand in the order of DirectionNames, so a stored 1 shows as 借方科目.
    direction->SetKeyList({ "0", "1", "2", "3", "4", "5" });
    direction->SetPickList(DirectionNames);
    add("vc_km", 120, QStringLiteral("科目代码"), taLeftJustify);
}

// The same texts the grid shows, item by item.
void fillStandardModel(QStandardItemModel& model)
{
    const Recordset& rs = *records();
    model.setColumnCount(3);
    model.setHorizontalHeaderLabels(
        { QStringLiteral("业务类别"), QStringLiteral("借贷方向"), QStringLiteral("科目代码") });
    model.setRowCount(int(rs.recordCount()));
    for (int row = 0; row < int(rs.recordCount()); ++row) {
        // Fields 3, 1 and 2 are name, direction and code in the order of filterRecordFields. The
        // model owns the items, and a direction outside the list would give an empty text.
        model.setItem(row, 0, new QStandardItem(rs.valueAt(row, 3).toString()));
        model.setItem(row, 1, new QStandardItem(DirectionNames.value(int(rs.valueAt(row, 1).toInt()))));
        model.setItem(row, 2, new QStandardItem(rs.valueAt(row, 2).toString()));
    }
}

void paint(QWidget& view, QImage& screen)
{
    view.render(&screen);
    benchmark::DoNotOptimize(screen.constBits());
}

// Members are destroyed in reverse, the grid before its source and the source before the data set,
// so none outlives what it was attached to.
struct GridFixture
{
    TADODataSet dataSet;
    TDataSource source;
    TDBGridEh grid;
    GridFixture()
    {
        dataSet.setRecordset(records());
        source.setDataSet(&dataSet);
        defineColumns(grid);
        grid.resize(ScreenSize);
        grid.SetDataSource(&source);
    }
};

struct StandardFixture
{
    QStandardItemModel model;
    QTableView view;
    StandardFixture()
    {
        fillStandardModel(model);
        view.setModel(&model);
        // The widths of defineColumns, so that both views have the same columns to paint.
        view.setColumnWidth(0, 200);
        view.setColumnWidth(1, 160);
        view.setColumnWidth(2, 120);
        // Rows as high as the grid's, so that both paint as many cells.
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
        view.resize(ScreenSize);
    }
};

void BM_GridShow100k(benchmark::State& state)
{
    // Makes the shared record set before timing starts. Each iteration then times building the
    // fixture, one paint and the teardown.
    records();
    QImage screen(ScreenSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        GridFixture fixture;
        paint(fixture.grid, screen);
    }
}
BENCHMARK(BM_GridShow100k)->Unit(benchmark::kMillisecond);

void BM_StandardItemModelShow100k(benchmark::State& state)
{
    records();
    QImage screen(ScreenSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Here the fixture also copies the texts into 300,000 items, and freeing them counts too.
        StandardFixture fixture;
        paint(fixture.view, screen);
    }
}
BENCHMARK(BM_StandardItemModelShow100k)->Unit(benchmark::kMillisecond);

// One page down and its paint; back to the top at the end.
void scrollPages(benchmark::State& state, QTableView& view)
{
    QImage screen(ScreenSize, QImage::Format_ARGB32_Premultiplied);
    paint(view, screen);
    // Lays the rows out now, so that the scroll bar has its range; with a maximum of 0 each step
    // below would go back to 0.
    view.doItemsLayout();
    QScrollBar* bar = view.verticalScrollBar();
    for (auto _ : state) {
        // Starts over when a full page would reach the end: a page of 30 and a maximum of 100 give
        // 30, 60, 90, 0.
        bar->setValue(bar->value() + bar->pageStep() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        paint(view, screen);
    }
}

void BM_GridScrollPage(benchmark::State& state)
{
    // Built outside the loop, so attaching the records is not timed.
    GridFixture fixture;
    scrollPages(state, fixture.grid);
}
BENCHMARK(BM_GridScrollPage)->Unit(benchmark::kMicrosecond);

void BM_StandardItemModelScrollPage(benchmark::State& state)
{
    StandardFixture fixture;
    scrollPages(state, fixture.view);
}
BENCHMARK(BM_StandardItemModelScrollPage)->Unit(benchmark::kMicrosecond);

} // namespace
