// Export, print and reading of list files, checked against independent
// readers and writers: openpyxl reads what the list exports and writes what
// it reads; pdftotext and pdftoppm read what it prints.

#include "FrameSteps.h"
#include "framework/io/FileChoice.h"
#include "framework/io/ListExport.h"
#include "framework/io/ListPrint.h"
#include "framework/io/SheetReader.h"
#include "framework/io/ShownRows.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "support/Programs.h"
#include "support/WaitWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A ledger of a few rows with every kind of cell: a code with leading
// zeros, Chinese text with a comma and a quote, a direction code shown by
// its name, an amount (one of them Null), a date, and a hidden column.
struct Ledger
{
    TADODataSet dataSet;
    int moreRows = 0; // after the three, for a list of several pages

    // Each refresh builds a new recordset, so a changed moreRows takes effect at the next
    // RefreshList. The data set stays owned by the ledger; the frame gets only its address.
    void Refresh(TADODataSet*& ADataSet)
    {
        auto records = Recordset::create({
            { QStringLiteral("vc_km"), DataType::VarWChar },
            { QStringLiteral("vc_mc"), DataType::VarWChar },
            { QStringLiteral("l_jdfx"), DataType::Integer },
            { QStringLiteral("m_je"), DataType::Double },
            { QStringLiteral("d_rq"), DataType::DBDate },
            { QStringLiteral("vc_bz"), DataType::VarWChar },
        });
        // The null QTime makes Qt set the time to midnight, which is why the workbook check
        // expects 0, 0 after the date.
        const auto date
            = [](int y, int m, int d) { return Variant::fromDateTime(QDateTime(QDate(y, m, d), QTime())); };
        // The rows are added in ascending order of code and shown in descending order, so 1101,
        // added last of the three, gets serial number 1 and 0012 gets 3.
        records->addRow({ QStringLiteral("0012"), QStringLiteral("股票买入"), 1, 1250.5, date(2024, 3, 1),
            QStringLiteral("x") });
        records->addRow({ QStringLiteral("1002"), QStringLiteral("债券,\"回购\""), 2, Variant(),
            date(2023, 12, 31), QStringLiteral("y") });
        records->addRow(
            { QStringLiteral("1101"), QStringLiteral("基金申购"), 0, -3.0, Variant(), QStringLiteral("z") });
        // The counter is padded to three digits: i = 0 gives 3000 and i = 65 gives 3065. These
        // codes sort above the three fixed rows when the order is descending.
        for (int i = 0; i < moreRows; ++i)
            records->addRow({ QStringLiteral("3%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("理财赎回"), 2, 2.0, Variant(), QString() });
        dataSet.setRecordset(records);
        ADataSet = &dataSet;
    }
};

class ListIoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.SetBounds(0, 0, 720, 420);
        frame = new TBaseListFrame(&form);
        frame->SetAlign(alClient);
        frame->SetLookField(QStringLiteral("vc_km"));
        // The handler has to be in place before ShowAndLoad, which loads the rows through it.
        frame->SetOnRefresh(TRefreshEvent::of<&Ledger::Refresh>(&ledger));
        const auto column = [&](const char* field, const char* spec) {
            TColumnEh* c = frame->FindColumn(QString::fromLatin1(field), true);
            frame->ApplyColumnSpec(c, QString::fromUtf8(spec));
            return c;
        };
        column("vc_km", "width=120;title=科目代码;align=left");
        column("vc_mc", "width=200;title=业务类别;align=left");
        TColumnEh* direction = column("l_jdfx", "width=100;title=借贷方向;align=center");
        // Keys and names are paired by position: key 2 is shown as 贷方科目, key 0 as 对应科目. The
        // exports are expected to hold the name, not the number.
        direction->SetKeyList({ "0", "1", "2" });
        direction->SetPickList(
            { QStringLiteral("对应科目"), QStringLiteral("借方科目"), QStringLiteral("贷方科目") });
        column("m_je", "width=90;title=金额;align=right");
        column("d_rq", "width=90;title=日期");
        // Hidden, so it must not appear in any output: the workbook ends at column F, which is the
        // serial number and the five visible columns.
        column("vc_bz", "width=60;title=备注")->SetVisible(false);
        frame->SetbShowSerialNO(true);
        ShowAndLoad(form, *frame);
        // Shown newest first: the export follows the grid's order.
        frame->dsData->DataSet()->setSort(QStringLiteral("vc_km DESC"));
        // Answers each message box at once with 1 and keeps its text, so no test waits for a click
        // and the wording can be checked.
        Application()->SetMessageBoxResponder([this](const QString& text, const QString&, int) {
            boxes << text;
            return 1;
        });
    }
    // Both responders are kept outside the fixture and capture `this` or a test's locals, so they
    // must be removed before the fixture is destroyed.
    void TearDown() override
    {
        Application()->SetMessageBoxResponder({});
        SetFileChoiceResponder({});
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    // Declared before the form, so it is destroyed after it: the frame never outlives the data set
    // it shows.
    Ledger ledger;
    TForm form;
    TBaseListFrame* frame = nullptr;
    QStringList boxes;
};

// Each cell of the first sheet as "A1=repr(value)" with its Python type,
// the frozen cell, the heading's merged range, font and size, the rows
// printed on every page, the bold titles and the column widths.
const char* const ReadXlsxBack = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.title, ws.freeze_panes)
for row in ws.iter_rows():
    print(' '.join('%s=%s:%r' % (c.coordinate, type(c.value).__name__, c.value) for c in row))
print(ws.merged_cells.ranges[0].coord, ws['A1'].font.b, ws['A1'].font.sz, ws.print_title_rows)
print(' '.join(str(c.font.b) for c in ws[2]))
print(' '.join('%.0f' % ws.column_dimensions[l].width for l in 'ABCDE'))
)";

} // namespace

TEST_F(ListIoTest, ExportedWorkbookHoldsTheRowsAsShownWithTheirTypes)
{
    // The name is given without an extension on purpose. The message and the file read back are
    // both ledger.xlsx, so the export has to add it.
    SetFileChoiceResponder([&](const FileChoice& choice) {
        EXPECT_EQ(choice.mode, FileChoice::Mode::Save);
        return Path("ledger");
    });
    frame->ExportRows(QStringLiteral("科目筛选维护 全部"));
    ASSERT_EQ(boxes,
        QStringList {
            QStringLiteral("已导出 3 条记录到 %1。").arg(QDir::toNativeSeparators(Path("ledger.xlsx"))) });

    // The script's output by index: 0 the sheet's name and frozen cell, 1 to 5 the sheet's rows, 6
    // the heading and print titles, 7 the bold flags, 8 the widths. The size check guards the
    // indexing below.
    const QStringList lines = Python(ReadXlsxBack, { Path("ledger.xlsx") }).split(u'\n');
    ASSERT_GE(lines.size(), 9);
    // Freezing at A3 keeps rows 1 and 2, the heading and the titles, in view while the records
    // scroll.
    EXPECT_EQ(lines[0], "科目筛选维护 全部 A3");
    // The heading above the title row, as the print has it.
    EXPECT_EQ(lines[1],
        "A1=str:'科目筛选维护 全部' B1=NoneType:None C1=NoneType:None D1=NoneType:None E1=NoneType:None "
        "F1=NoneType:None");
    EXPECT_EQ(lines[2],
        "A2=str:'序号' B2=str:'科目代码' C2=str:'业务类别' D2=str:'借贷方向' E2=str:'金额' F2=str:'日期'");
    // The code stays a string, so 0012 further down keeps its zeros. The amount -3.0 comes back as
    // an int because it is a whole number, while 1250.5 comes back as a float.
    EXPECT_EQ(
        lines[3], "A3=int:1 B3=str:'1101' C3=str:'基金申购' D3=str:'对应科目' E3=int:-3 F3=NoneType:None");
    // A Null amount must give an empty cell, not a zero or an empty string.
    EXPECT_EQ(lines[4],
        "A4=int:2 B4=str:'1002' C4=str:'债券,\"回购\"' D4=str:'贷方科目' E4=NoneType:None "
        "F4=datetime:datetime.datetime(2023, 12, 31, 0, 0)");
    EXPECT_EQ(lines[5],
        "A5=int:3 B5=str:'0012' C5=str:'股票买入' D5=str:'借方科目' E5=float:1250.5 "
        "F5=datetime:datetime.datetime(2024, 3, 1, 0, 0)");
    EXPECT_EQ(lines[6], "A1:F1 True 14.0 $2:$2");
    EXPECT_EQ(lines[7], "True True True True True True");
    // Widths in characters, from the grid's 30, 120, 200, 100 and 90 pixels.
    EXPECT_EQ(lines[8], "4 17 29 14 13");
}

TEST_F(ListIoTest, ExportedCsvIsUtf8WithAMarkAndQuotedAsRfc4180Says)
{
    TShownRows rows(frame->DBGridEh1);
    // Write is called directly, without the file choice or message box of ExportRows. It returns
    // true for a finished file and false for a cancelled one.
    ASSERT_TRUE(
        TListExport(rows, QStringLiteral("list")).Write(Path("ledger.csv"), TListExport::Format::Csv));
    QFile file(Path("ledger.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the field with a comma and quotes is quoted, with its inner quotes doubled. Null
    // becomes an empty field, the last line also ends in CRLF, and the heading "list" is not
    // written.
    EXPECT_EQ(file.readAll(),
        QStringLiteral("\uFEFF序号,科目代码,业务类别,借贷方向,金额,日期\r\n"
                       "1,1101,基金申购,对应科目,-3,\r\n"
                       "2,1002,\"债券,\"\"回购\"\"\",贷方科目,,2023-12-31\r\n"
                       "3,0012,股票买入,借方科目,1250.5,2024-03-01\r\n")
            .toUtf8());
}

TEST_F(ListIoTest, ACancelledOrFailedExportLeavesTheOldFileAndNoPartOfANewOne)
{
    {
        QFile old(Path("ledger.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    // With no delay the wait window can show even for three rows, so there is something to cancel.
    // The timing is shared by all jobs, hence the reset to 500 and 50 ms after the loop.
    WaitJob::setTiming(0ms, 0ms);
    TShownRows rows(frame->DBGridEh1);
    for (TListExport::Format format : { TListExport::Format::Xlsx, TListExport::Format::Csv }) {
        // The wait window's 取消, pressed as soon as it shows.
        QTimer::singleShot(0, [] {
            if (QPushButton* cancel = WaitCancelButton())
                PostClick(cancel);
        });
        // The timer fires only once events are processed, which happens inside Write. Both formats
        // aim at the same existing file, as the format is passed and not taken from the name. If
        // no button were found, Write would finish and this check would fail.
        EXPECT_FALSE(TListExport(rows, QStringLiteral("list")).Write(Path("ledger.xlsx"), format));
    }
    WaitJob::setTiming(500ms, 50ms);
    QFile old(Path("ledger.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "ledger.xlsx" });

    // A folder that is not there: a clear error, and nothing written.
    SetFileChoiceResponder([&](const FileChoice&) { return Path("gone/ledger.xlsx"); });
    frame->ExportRows(QStringLiteral("list"));
    // The cancelled exports went through Write and added no box, so the only one is from the
    // missing folder.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0],
        QStringLiteral("无法写入文件 %1：文件夹不存在。")
            .arg(QDir::toNativeSeparators(Path("gone/ledger.xlsx"))));
}

TEST_F(ListIoTest, PrintedPdfHoldsSearchableTextOnPagesWithTitlesAndFooters)
{
    // Enough rows for two pages.
    ledger.moreRows = 66;
    // Runs Ledger::Refresh again, now with 66 more rows, 69 in all. The sort is then set again for
    // the new records.
    frame->RefreshList();
    frame->dsData->DataSet()->setSort(QStringLiteral("vc_km DESC"));
    Settle();
    TShownRows rows(frame->DBGridEh1);
    ASSERT_EQ(rows.RowCount(), 69);
    // The user name and the date are passed in, so the footer text does not depend on the day or
    // the machine.
    const TListPrint print(rows, QStringLiteral("科目筛选维护 全部"), QStringLiteral("系统管理员"),
        frame->DBGridEh1->font(), QDate(2024, 3, 1));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(Path("ledger.pdf"));
    print.Print(&printer);

    const QString text = RunProgram(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), Path("ledger.pdf"), QStringLiteral("-") });
    // pdftotext ends each page with a form feed, the last one too. Without SkipEmptyParts, two
    // pages would split into three parts.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("科目筛选维护 全部")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("科目代码")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("第 %1 页 / 共 2 页").arg(page + 1)));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("打印日期：2024-03-01")));
        EXPECT_TRUE(pages[page].contains(QStringLiteral("打印人：系统管理员")));
    }
    // In descending order the codes 3065 to 3000 come first and 1101, 1002 and 0012 last, so the
    // fixed rows land on page two.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("理财赎回")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("贷方科目")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("股票买入")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("备注"))) << "hidden columns are not printed";
    EXPECT_TRUE(pages[0].contains(QStringLiteral("3065"))) << "newest first";
    EXPECT_TRUE(pages[1].contains(QStringLiteral("0012")));
    // The footer keeps 10 mm from the paper's lower edge (an A4 page is
    // 841.89 points high; 10 mm are 28.35 points).
    const QString boxes = RunProgram(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
            QStringLiteral("1"), Path("ledger.pdf"), QStringLiteral("-") });
    // In the -bbox output yMax is the word's lower edge in points, measured down from the top of
    // the page. The footer may therefore reach 841.89 - 28.35 = 813.54 at most.
    const QRegularExpression footerWord(QStringLiteral("yMax=\"([0-9.]+)\">打印日期"));
    const QRegularExpressionMatch footer = footerWord.match(boxes);
    ASSERT_TRUE(footer.hasMatch()) << boxes.left(2000).toStdString();
    EXPECT_LE(footer.captured(1).toDouble(), 841.89 - 28.35);

    // The first page as a picture: ink on it, within the page.
    RunProgram(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), Path("ledger.pdf"),
            Path("page") });
    // pdftoppm appends the page number to the given root, so "page" becomes page-1.png.
    QImage page(Path("page-1.png"));
    ASSERT_FALSE(page.isNull());
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 2000);

    // The preview's first page, kept to look at.
    QPrinter previewPrinter(QPrinter::HighResolution);
    QPrintPreviewWidget preview(&previewPrinter);
    // Connected before updatePreview, which emits paintRequested. The slot uses the same `print`
    // object as the PDF, so the preview must come to the same two pages.
    QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { print.Print(p); });
    preview.resize(900, 1200);
    preview.show();
    preview.updatePreview();
    preview.fitToWidth();
    Settle();
    EXPECT_EQ(preview.pageCount(), 2);
    // QImage and QPixmap do not create folders when saving, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(QL_SCREENSHOT_DIR));
    EXPECT_TRUE(preview.grab().save(QStringLiteral(QL_SCREENSHOT_DIR "/print-preview.png")));
}

// What openpyxl writes: shared strings (its own way), inline strings (a
// sheet written by hand into the same package), numbers as numbers, a date
// and an empty row.
const char* const WriteXlsx = R"(
import sys, datetime, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['科目代码', '备注', '业务类别', '借贷方向'])
ws.append(['0012', 'a', '股票买入', '借方科目'])
ws.append([1002, datetime.date(2024, 3, 1), 2, 1])
ws.append([])
ws.append([1101.5, None, '基金', None])
wb.save(sys.argv[1])
inline = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
    '<sheetData><row r="1"><c r="B1" t="inlineStr"><is><t>业务类别</t></is></c><c r="A1" t="inlineStr"><is><r><t>科目</t></r><r><t>代码</t></r></is></c></row>'
    '<row r="3"><c r="A3" t="inlineStr"><is><t>2001</t></is></c><c r="B3" t="inlineStr"><is><t>债券</t></is></c></row></sheetData></worksheet>')
src = zipfile.ZipFile(sys.argv[1])
out = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    out.writestr(item, inline if item.filename == 'xl/worksheets/sheet1.xml' else data)
out.close()
)";

namespace {

// A row as "kind:text" cells: T text, N number, D date, - empty.
QString Cells(const SheetRow& row)
{
    // The letter is picked by the numeric value of the kind: 0 empty, 1 text, 2 number, 3 date.
    // Reordering that enum would change the letters and break the expectations below. A row
    // without cells gives an empty string.
    QStringList cells;
    for (const SheetCell& c : row)
        cells << QString(QChar("-TND"[int(c.kind)])) + u':' + c.text;
    return cells.join(u' ');
}

} // namespace

TEST(SheetReaderTest, ReadsWhatOpenpyxlWritesCellByCell)
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared.xlsx"));
    const QString inlined = dir.filePath(QStringLiteral("inline.xlsx"));
    // Writes both files: the second is a copy of the first package with only sheet1.xml replaced
    // by the inline-string sheet.
    Python(WriteXlsx, { shared, inlined });

    const std::vector<SheetRow> rows = SheetReader::Read(shared);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Cells(rows[0]), "T:科目代码 T:备注 T:业务类别 T:借贷方向");
    EXPECT_EQ(Cells(rows[1]), "T:0012 T:a T:股票买入 T:借方科目");
    // The same column holds text in one row and a number in the next: '0012' is read as T, 1002 as
    // N. The kind comes from the cell, not the column.
    EXPECT_EQ(Cells(rows[2]), "N:1002 D:2024-03-01 N:2 N:1");
    EXPECT_EQ(Cells(rows[3]), "");
    // The gap at B5 is kept as an empty cell so that 基金 stays in the third place, but the empty D5
    // at the end is not: three cells, not four.
    EXPECT_EQ(Cells(rows[4]), "N:1101.5 -: T:基金");

    const std::vector<SheetRow> inlineRows = SheetReader::Read(inlined);
    ASSERT_EQ(inlineRows.size(), 3u);
    EXPECT_EQ(Cells(inlineRows[0]), "T:科目代码 T:业务类别") << "cells in any order, runs joined";
    EXPECT_EQ(Cells(inlineRows[1]), "") << "a row the file leaves out is an empty row";
    EXPECT_EQ(Cells(inlineRows[2]), "T:2001 T:债券");
}

TEST(SheetReaderTest, CsvFieldsAndFilesThatAreNoWorkbook)
{
    // Covers both line endings, a line break inside quotes, doubled quotes and a last line without
    // an end. The first line's trailing comma yields an empty third cell, whereas a line of
    // nothing but commas yields no cells.
    const std::vector<SheetRow> rows
        = SheetReader::ParseCsv(QStringLiteral("a,\"b,\"\"c\"\"\",\r\n\r\n\"line\nbreak\",x\n,,\nlast"));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(Cells(rows[0]), "T:a T:b,\"c\" -:");
    EXPECT_EQ(Cells(rows[1]), "");
    EXPECT_EQ(Cells(rows[2]), "T:line\nbreak T:x");
    EXPECT_EQ(Cells(rows[3]), "") << "a line of empty fields is an empty row";
    EXPECT_EQ(Cells(rows[4]), "T:last");

    QTemporaryDir dir;
    const QString notZip = dir.filePath(QStringLiteral("list.xlsx"));
    QFile file(notZip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain CSV text under an .xlsx name: the reader has to judge the contents. The file is closed
    // before reading so that the text is on disk.
    file.write("科目代码,业务类别\n");
    file.close();
    try {
        // Reaching the next line means that nothing was thrown. An exception of another type is
        // not caught here and fails the test through GoogleTest.
        SheetReader::Read(notZip);
        ADD_FAILURE() << "no error";
    } catch (const QlError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("不是 Excel 工作簿")))
            << error.message().toStdString();
    }
}
