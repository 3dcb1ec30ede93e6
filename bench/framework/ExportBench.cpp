// Exporting a list of 100,000 filter records to XLSX as its grid shows them
// (category name, direction by its name, account code), each case beside
// its peer:
//   BM_ExportXlsx100k         vs BM_LibxlsxwriterCells100k
//   BM_ExportXlsxDistinct100k vs BM_LibxlsxwriterCellsDistinct100k
// The peers write the same cells, already at hand as the rows' texts,
// straight through libxlsxwriter with the same workbook options (rows kept
// on the target's disk), formats, widths, frozen title row and print set-up.
// The distinct case gives every row its own name.

#include "framework/Base_ListFrame.h"
#include "framework/io/ListExport.h"
#include "framework/io/ShownRows.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// With the title row this makes 100,001 rows, well within the 1,048,576 an XLSX sheet can hold.
constexpr int RecordCount = 100000;

// The position is the direction's key, 0 to 5: the grid pairs the list with its key list, and the
// peer indexes it with the record's jdfx. Reordering it would change the names in both.
const QStringList Directions { QStringLiteral("对应科目"), QStringLiteral("借方科目"),
    QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
    QStringLiteral("减值损失科目") };

const std::vector<FilterRecord>& Records()
{
    static const std::vector<FilterRecord> r = makeFilterRecords(RecordCount);
    return r;
}

const std::vector<FilterRecord>& DistinctRecords()
{
    // Derived from the plain records, so the first call makes both sets, before any timing starts.
    static const std::vector<FilterRecord> r = withDistinctNames(Records());
    return r;
}

// Supplies the frame's rows on refresh. It owns the data set and hands out only its address, so it
// must outlive the frame, and records must be set before the first refresh.
struct Loader
{
    TADODataSet dataSet;
    const std::vector<FilterRecord>* records = nullptr;
    void Refresh(TADODataSet*& ADataSet)
    {
        dataSet.setRecordset(filterRecordset(*records));
        ADataSet = &dataSet;
    }
};

// The frame is set up and loaded once, outside the timing. The loader is declared before the frame
// and is therefore destroyed after it.
void ExportList(benchmark::State& state, const std::vector<FilterRecord>& records)
{
    QTemporaryDir dir;
    Loader loader;
    loader.records = &records;
    TBaseListFrame frame;
    frame.SetOnRefresh(TRefreshEvent::of<&Loader::Refresh>(&loader));
    frame.ApplyColumnSpec(
        frame.FindColumn(QStringLiteral("vc_mc"), true), QStringLiteral("width=200;title=业务类别"));
    TColumnEh* direction = frame.FindColumn(QStringLiteral("l_jdfx"), true);
    frame.ApplyColumnSpec(direction, QStringLiteral("Width=160;Title=借贷方向"));
    direction->SetKeyList(QStringLiteral("0,1,2,3,4,5").split(u','));
    direction->SetPickList(Directions);
    frame.ApplyColumnSpec(
        frame.FindColumn(QStringLiteral("vc_km"), true), QStringLiteral("width=120;title=科目代码"));
    frame.RefreshList();
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    for (auto _ : state) {
        // Taken anew in each iteration, so collecting the shown texts from the grid counts as part
        // of the export, as does writing the file.
        const TShownRows rows(frame.DBGridEh1);
        benchmark::DoNotOptimize(
            TListExport(rows, QStringLiteral("科目筛选维护")).Write(path, TListExport::Format::Xlsx));
    }
    // The size of the file the last iteration left, read while the temporary folder still exists.
    state.counters["bytes"] = double(QFile(path).size());
}

void WriteCellsStraight(benchmark::State& state, const std::vector<FilterRecord>& records)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("list.xlsx")));
    const QByteArray folder = QFile::encodeName(dir.path());
    const char* titles[] = { "业务类别", "借贷方向", "科目代码" };
    const uint32_t widths[] = { 200, 160, 120 };
    for (auto _ : state) {
        lxw_workbook_options options {};
        // In this mode a row is flushed and dropped as soon as a later one is begun, so cells must
        // be written row by row: the titles in row 0 first, then the records from row 1 down.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(folder.constData());
        lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "科目筛选维护");
        lxw_format* bold = workbook_add_format(workbook);
        format_set_bold(bold);
        lxw_format* text = workbook_add_format(workbook);
        // The @ format marks cells as text, so an account code made of digits is not treated as a
        // number when it is edited.
        format_set_num_format(text, "@");
        for (lxw_col_t c = 0; c < 3; ++c) {
            worksheet_set_column_pixels(sheet, c, c, widths[c], text);
            worksheet_write_string(sheet, 0, c, titles[c], bold);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        worksheet_set_paper(sheet, 9);
        // One page wide and as many pages tall as the rows need; the title row is repeated on each
        // of them.
        worksheet_fit_to_pages(sheet, 1, 0);
        worksheet_repeat_rows(sheet, 0, 0);
        worksheet_set_header(sheet, "&C&\"-,Bold\"&14科目筛选维护");
        worksheet_set_footer(sheet, "&C第 &P 页 / 共 &N 页");
        lxw_row_t row = 1;
        for (const FilterRecord& r : records) {
            // The temporary byte arrays live until the call returns. The conversion to UTF-8 is
            // timed here, cell by cell.
            worksheet_write_string(sheet, row, 0, r.mc.toUtf8().constData(), text);
            worksheet_write_string(sheet, row, 1, Directions[r.jdfx].toUtf8().constData(), text);
            worksheet_write_string(sheet, row, 2, r.km.toUtf8().constData(), text);
            ++row;
        }
        // Closing assembles and writes the file and frees the workbook with its sheet and formats,
        // so none of these pointers may be used afterwards. It has to stay inside the timing.
        benchmark::DoNotOptimize(workbook_close(workbook));
    }
    // The path was encoded for the C library and is decoded again for QFile.
    state.counters["bytes"] = double(QFile(QFile::decodeName(path)).size());
}

void BM_ExportXlsx100k(benchmark::State& state)
{
    ExportList(state, Records());
}
BENCHMARK(BM_ExportXlsx100k)->Unit(benchmark::kMillisecond);

void BM_LibxlsxwriterCells100k(benchmark::State& state)
{
    WriteCellsStraight(state, Records());
}
BENCHMARK(BM_LibxlsxwriterCells100k)->Unit(benchmark::kMillisecond);

// Compared with the plain case, this shows what names that do not repeat cost the export.
void BM_ExportXlsxDistinct100k(benchmark::State& state)
{
    ExportList(state, DistinctRecords());
}
BENCHMARK(BM_ExportXlsxDistinct100k)->Unit(benchmark::kMillisecond);

void BM_LibxlsxwriterCellsDistinct100k(benchmark::State& state)
{
    WriteCellsStraight(state, DistinctRecords());
}
BENCHMARK(BM_LibxlsxwriterCellsDistinct100k)->Unit(benchmark::kMillisecond);

} // namespace
