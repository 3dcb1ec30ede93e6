// Reading list files that other programs wrote, and the import's windows:
// openpyxl writes each kind of cell, CSV files come in each encoding, and
// hostile files (a row claiming the last column, shared strings that
// inflate, a file of line breaks) are read or refused within the memory
// bound, measured in a child process of their own.

#include "framework/io/ListImport.h"
#include "framework/io/SheetReader.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Types.h"
#include "support/ProcessStatus.h"
#include "support/Programs.h"
#include "support/Settle.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A row as "kind:text" cells: T text, N number, D date, E error, - empty.
QString Cells(const SheetRow& row)
{
    // The cell's kind is used as an index into "-TNDE", so the numeric order of its enumerators
    // decides the letter: 1 gives T, 3 gives D. A kind added or moved in that enumeration needs
    // the same change in this string, or the expected rows below no longer match.
    QStringList cells;
    for (const SheetCell& c : row)
        cells << QString(QChar("-TNDE"[int(c.kind)])) + u':' + c.text;
    return cells.join(u' ');
}

QStringList AllCells(const std::vector<SheetRow>& rows)
{
    QStringList lines;
    for (const SheetRow& row : rows)
        lines << Cells(row);
    return lines;
}

// Runs the read and hands back the text of the QlError it threw. A read that succeeds gives "no
// error", so a refusal that fails to come shows up as a plain mismatch. Exceptions of other types
// pass through and fail the test.
QString Refusal(const std::function<void()>& read)
{
    try {
        read();
    } catch (const QlError& error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

// Opening with WriteOnly truncates, so a test may write one path again and again. The bytes are on
// disk when this returns, because the QFile closes as it goes out of scope. The ASSERT leaves only
// this helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Workbooks of every kind of cell, as openpyxl writes them: ISO dates
// (t="d"), a hidden first sheet before two visible ones, booleans, an error
// cell, a merged range, a number of 16 digits and a text with an escaped
// carriage return; a workbook of the 1904 date system; serial dates of the
// 1900 system around its phantom 1900-02-29.
const char* const WriteCells = R"(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook()
wb.iso_dates = True
hidden = wb.active
hidden.title = '说明'
hidden.sheet_state = 'hidden'
hidden.append(['这一页不是数据'])
ws = wb.create_sheet('凭证')
ws.append(['科目代码', '日期', '真假', '值', '大数'])
ws.append(['1001', datetime.date(2024, 3, 1), True, '#DIV/0!', 1234567890123456])
ws.append([None, datetime.datetime(2024, 3, 1, 10, 30), False, 'a_x000D_b', None])
ws.append(['1002', None, None, 'c', None])
ws.append(['1003', '并', None, None, None])
ws.merge_cells('A2:A3')
ws.merge_cells('B5:D5')
second = wb.create_sheet('第二页')
second.append(['值', '科目代码'])
second.append(['z', '2002'])
wb.create_sheet('空白').append(['备注'])
wb.save(sys.argv[1])

mac = openpyxl.Workbook()
mac.epoch = CALENDAR_MAC_1904
mac.active.append(['日期'])
mac.active.append([datetime.date(2024, 3, 1)])
mac.active.append([datetime.date(1904, 1, 2)])
mac.save(sys.argv[2])

old = openpyxl.Workbook()
old.active.append(['日期'])
for d in [datetime.date(1900, 1, 1), datetime.date(1900, 2, 28), datetime.date(1900, 3, 1)]:
    old.active.append([d])
old.save(sys.argv[3])
)";

} // namespace

TEST(SheetImportTest, ReadsEachKindOfCellThatOpenpyxlWrites)
{
    QTemporaryDir dir;
    const QString iso = dir.filePath(QStringLiteral("iso.xlsx"));
    const QString mac = dir.filePath(QStringLiteral("mac.xlsx"));
    const QString old = dir.filePath(QStringLiteral("old.xlsx"));
    // The script saves its three workbooks to sys.argv[1], [2] and [3], so the order of the paths
    // here must stay iso, mac, old.
    Python(WriteCells, { iso, mac, old });

    struct Case
    {
        const char* name;
        QString path;
        QStringList rows;
    };
    // The merge A2:A3 repeats 1001 on the third row, and B5:D5 repeats 并 three times. Empty cells
    // between filled ones are kept as "-:", while those after the last filled one are left out:
    // the row of 1002 stops at its fourth cell. In the 1900 system 02-28 is serial 59 and 03-01 is
    // serial 61, as 60 is the day that never was, so dates before it need a shift of one day
    // against the later ones.
    const Case cases[] = {
        { "ISO dates, booleans, an error, a merge, all digits, _x000D_; the first visible sheet", iso,
            { "T:科目代码 T:日期 T:真假 T:值 T:大数",
                "T:1001 D:2024-03-01 T:TRUE E:#DIV/0! N:1234567890123456",
                "T:1001 D:2024-03-01 10:30:00 T:FALSE T:a\rb", "T:1002 -: -: T:c",
                "T:1003 T:并 T:并 T:并" } },
        { "the 1904 date system", mac, { "T:日期", "D:2024-03-01", "D:1904-01-02" } },
        { "the 1900 system's serials before its phantom leap day", old,
            { "T:日期", "D:1900-01-01", "D:1900-02-28", "D:1900-03-01" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are joined into one std::string, which gtest prints as text and compares line
        // by line when they differ.
        EXPECT_EQ(
            AllCells(SheetReader::Read(c.path)).join(u'\n').toStdString(), c.rows.join(u'\n').toStdString());
    }

    // The index 1 counts visible sheets only and so means 第二页. Were the hidden 说明 counted, it
    // would mean 凭证, which has both titles too, and other rows would come back.
    const SheetTable table
        = SheetReader::ReadTable(iso, { QStringLiteral("值"), QStringLiteral("科目代码") }, 1);
    EXPECT_EQ(table.sheets, (QStringList { "凭证", "第二页", "空白" })) << "the hidden sheet is no choice";
    // An ASSERT, because the next line reads the first element and must not run on an empty table.
    ASSERT_EQ(table.lines.size(), 1u);
    EXPECT_EQ(Cells(table.lines[0].cells), "T:z T:2002") << "the wanted columns, in the wanted order";
}

TEST(SheetImportTest, CsvInEachEncodingAndOneInNone)
{
    const QString text = QStringLiteral("科目代码,业务类别\r\n1001,\"股票,买入\"\r\n");
    // The length is given because the mark is raw bytes, not text. FF FE announces little-endian
    // and FE FF big-endian; the loop below then appends each code unit in the matching order.
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : text) {
        // Each UTF-16 code unit is split into its two bytes: 科 is U+79D1, so low is D1 and high is
        // 79, written D1 79 in the little-endian file and 79 D1 in the big-endian one.
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        utf16le += low;
        utf16le += high;
        utf16be += high;
        utf16be += low;
    }
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8() },
        { "UTF-8 without one", text.toUtf8() },
        { "GBK", Gbk::fromUnicode(text) },
        { "UTF-16 little-endian with a mark", utf16le },
        { "UTF-16 big-endian with a mark", utf16be },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    // Each case overwrites the same file and must give the same two rows, so the encoding is found
    // from the bytes alone. The comma inside the quotes must not split 股票,买入 into two cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        EXPECT_EQ(AllCells(SheetReader::Read(path)),
            (QStringList { "T:科目代码 T:业务类别", "T:1001 T:股票,买入" }));
    }

    // A field of pure Chinese longer than a piece of the file, in a column not wanted.
    WriteFile(path, "科目代码,备注\n1001," + QString(1000000, QChar(0x80A1)).toUtf8() + "\n");
    // The field is 1000000 characters of three bytes each, about 3 MB, so the end of a piece can
    // fall inside a character. Such a cut must not be taken for invalid UTF-8, and the row must
    // still count as one.
    EXPECT_EQ(SheetReader::ReadTable(path, { QStringLiteral("科目代码") }).lines.size(), 1u);

    // GBK on line 2, and on line 3 a byte that is in neither.
    WriteFile(
        path, "科目代码,业务类别\n1001," + Gbk::fromUnicode(QStringLiteral("股票")) + "\n1002,\x81 x\n");
    const QString refusal = Refusal([&] { SheetReader::Read(path); });
    EXPECT_TRUE(
        refusal.contains(QStringLiteral("编码无法识别：第 2 行不是有效的 UTF-8 编码文字，第 3 行也不是有效的 "
                                        "GBK 编码文字")))
        << refusal.toStdString();
    // A FIFO named like a list: refused, not waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo.csv"));
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here, so a reader that did not look at the file's type first would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(Refusal([&] { SheetReader::Read(fifo); }).toStdString(),
        QStringLiteral("无法读取文件 %1：不是普通文件").arg(QDir::toNativeSeparators(fifo)).toStdString());
    // A UTF-16 file cut in a character's middle.
    WriteFile(path, utf16le + QByteArray("\x3D\xD8\n\x00", 4));
    EXPECT_EQ(Refusal([&] { SheetReader::Read(path); }).toStdString(),
        QStringLiteral("无法读取文件 %1：第 3 行不是有效的 UTF-16 编码文字")
            .arg(QDir::toNativeSeparators(path))
            .toStdString());
}

// The title row is the first of the first ten rows that holds the wanted
// titles; where none does, the first non-empty row is the title row, as
// when the titles are the first row.
TEST(SheetImportTest, TheTitleRowIsFoundBelowAHeading)
{
    const QStringList titles { QStringLiteral("科目代码"), QStringLiteral("业务类别") };
    const QString heading = QStringLiteral("科目筛选维护 全部,,\n");
    struct Case
    {
        const char* name;
        QString text;
        QString outcome; // the title line and the first row, or the refusal
    };
    const Case cases[] = {
        { "the titles first", QStringLiteral("业务类别,科目代码\n股票,1001\n"),
            QStringLiteral("1: T:1001 T:股票") },
        { "below a heading and an empty row",
            heading + QStringLiteral(",\n备注,业务类别,科目代码\nx,股票,1001\n"),
            QStringLiteral("3: T:1001 T:股票") },
        { "a row with one of the titles is no title row",
            heading + QStringLiteral("科目代码\n科目代码,业务类别\n1001,股票\n"),
            QStringLiteral("3: T:1001 T:股票") },
        { "none in the first ten rows",
            heading.repeated(10) + QStringLiteral("科目代码,业务类别\n1001,股票\n"),
            QStringLiteral("文件的标题行缺少「科目代码」列。") },
        { "the first row lacks a title", QStringLiteral("科目代码,类别\n1001,股票\n"),
            QStringLiteral("文件的标题行缺少「业务类别」列。") },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text.toUtf8());
        const QString outcome = Refusal([&] {
            const SheetTable table = SheetReader::ReadTable(path, titles);
            // Throwing the success text sends it out through Refusal as if it were a message, so
            // rows read and refusals are compared by the same line below.
            throw QlError(QStringLiteral("%1: %2").arg(table.titleLine).arg(Cells(table.lines.at(0).cells)));
        });
        EXPECT_EQ(outcome.toStdString(), c.outcome.toStdString());
    }
}

namespace {

// What a read did in a child process whose address space is capped: its
// answer (or refusal) and the peak of its resident memory, in MB above what
// it had when it started. The cap makes a regression fail at once rather
// than take the machine's memory; the sanitizer's shadow memory needs the
// whole address space, so there only the peak is measured.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
// GCC announces the sanitizer by a macro, Clang through __has_feature. The call stands in a branch
// of its own because a preprocessor without __has_feature cannot evaluate it.
constexpr bool UnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool UnderAddressSanitizer = false;
#endif

struct Bounded
{
    QString outcome;
    // Stays -1 when nothing was measured, so the test's check for at least 0 fails if the pipe
    // could not be made or the child died before it answered.
    long peakMb = -1;
};

// Forks, lets the child do the read under the cap, and takes its answer back through a pipe as the
// peak in MB, a line break and the outcome. A separate process is needed because both the limit
// and the peak belong to a whole process: set here, the cap would stay in force for the tests that
// follow.
Bounded RunBounded(const std::function<QString()>& read)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = fork();
    // The child never returns to the test. It leaves through _exit, which runs no destructors or
    // exit handlers, so its copy of the test's QTemporaryDir does not delete the folder that the
    // parent still uses.
    if (child == 0) {
        ::close(pipe[0]);
        // Gives back free heap pages inherited from the parent. If they stayed resident, the read
        // could fill them without raising the peak, and the growth would be measured too low.
        malloc_trim(0);
        // Resets the peak to what the child holds now.
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!::write(clear, "5", 1);
            ::close(clear);
        }
        // Taken after the trim and the reset and before the read, so that the later VmHWM minus
        // this value is the growth the read caused.
        const long start = StatusKb("VmRSS:");
        if (!UnderAddressSanitizer) {
            // StatusKb counts in kB, so 1024 << 10 adds 1 GB to the address space already in use,
            // and the last shift turns kB into bytes: 300000 kB becomes 1348576 kB, or 1380941824
            // bytes. The cap lies above the 512 MB the test allows, so a read somewhat over the
            // bound still reports its peak.
            const rlim_t cap = rlim_t(StatusKb("VmSize:") + (1024 << 10)) << 10;
            const rlimit limit { cap, cap };
            setrlimit(RLIMIT_AS, &limit);
        }
        QString outcome;
        try {
            outcome = read();
        } catch (const QlError& error) {
            outcome = error.message();
        } catch (const std::bad_alloc&) {
            // Reached when the cap stops an allocation. The read's own memory has been released by
            // the unwinding, so there is room again to build and send the answer.
            outcome = QStringLiteral("out of memory");
        }
        const QByteArray answer
            = QByteArray::number((StatusKb("VmHWM:") - start) >> 10) + '\n' + outcome.toUtf8();
        (void)!::write(pipe[1], answer.constData(), size_t(answer.size()));
        ::_exit(0);
    }
    ::close(pipe[1]);
    // The loop ends when the last write end of the pipe is closed, which is why the parent closed
    // its own copy first; otherwise it would wait for ever. Reading comes before waitpid, so a
    // child whose answer fills the pipe is not left blocked while the parent waits for its end.
    QByteArray answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Only the first line break separates, so the outcome may hold others: "29\n3000 rows" gives a
    // peak of 29 and the text "3000 rows". An answer without one means that the child ended before
    // it could write.
    const qsizetype end = answer.indexOf('\n');
    if (end < 0)
        return { QStringLiteral("the child ended without an answer"), -1 };
    return { QString::fromUtf8(answer.mid(end + 1)), answer.left(end).toLong() };
}

// Small files that claim a great deal: rows that each name the last
// column; shared strings that inflate to 160 MB; a CSV of 30 million line
// breaks.
const char* const WriteHostile = R"(
import sys, zipfile
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
def package(path, sheet, shared=None):
    z = zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1)
    z.writestr('xl/workbook.xml', '<workbook %s xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="a" sheetId="1" r:id="rId1"/></sheets></workbook>' % ns)
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', sheet)
    if shared:
        with z.open('xl/sharedStrings.xml', 'w') as f:
            shared(f)
    z.close()
rows = ''.join('<row r="%d"><c r="XFD1"><v>1</v></c><c r="A%d" t="inlineStr"><is><t>%d</t></is></c></row>' % (r, r, 1000 + r) for r in range(2, 3002))
package(sys.argv[1], '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>科目代码</t></is></c></row>%s</sheetData></worksheet>' % (ns, rows))
def inflate(f):
    f.write(('<sst %s>' % ns).encode())
    item = ('<si><t>' + 'x' * 8000 + '</t></si>').encode()
    for i in range(20000):
        f.write(item)
    f.write(b'</sst>')
package(sys.argv[2], '<worksheet %s><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>' % ns, inflate)
with open(sys.argv[3], 'wb') as f:
    f.write(b'\n' * 30000000)
)";

} // namespace

TEST(SheetImportTest, HostileFilesAreReadOrRefusedWithinTheMemoryBound)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.xlsx"));
    const QString shared = dir.filePath(QStringLiteral("shared.xlsx"));
    const QString breaks = dir.filePath(QStringLiteral("breaks.csv"));
    Python(WriteHostile, { wide, shared, breaks });

    const QStringList titles { QStringLiteral("科目代码") };
    struct Case
    {
        const char* name;
        std::function<QString()> read;
        QString outcome;
    };
    // Rows 2 to 3001 make 3000 rows, the last with the text 1000 + 3001 = 4001. XFD is column
    // 16384, so rows filled out to it would hold 49152000 cells against a cap of 2000000. The
    // shared strings come to 20000 * 8000 = 160000000 characters, past 128 MB, which is 134217728
    // bytes.
    const Case cases[] = {
        { "the import keeps the title's column of rows that name XFD1",
            [&] {
                const SheetTable table = SheetReader::ReadTable(wide, titles);
                return QStringLiteral("%1 rows, the last %2")
                    .arg(table.lines.size())
                    .arg(Cells(table.lines.back().cells));
            },
            QStringLiteral("3000 rows, the last T:4001") },
        { "every column of them is refused at the cap of cells",
            [&] { return QString::number(SheetReader::Read(wide).size()); },
            QStringLiteral("无法读取文件 %1：单元格超过 2000000 个，不是可以导入的列表")
                .arg(QDir::toNativeSeparators(wide)) },
        { "shared strings that inflate are refused at their cap",
            [&] { return QString::number(SheetReader::ReadTable(shared, titles).lines.size()); },
            QStringLiteral("无法读取文件 %1：xl/sharedStrings.xml：共享字符串超过 128 MB")
                .arg(QDir::toNativeSeparators(shared)) },
        { "a CSV of line breaks is refused past the rows of a sheet",
            [&] { return QString::number(SheetReader::ReadTable(breaks, titles).lines.size()); },
            QStringLiteral("无法读取文件 %1：文件超过 1048576 行，不是可以导入的列表")
                .arg(QDir::toNativeSeparators(breaks)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bounded run = RunBounded(c.read);
        EXPECT_EQ(run.outcome.toStdString(), c.outcome.toStdString());
        // The outcome alone is not enough: a read may give the right refusal after it has already
        // taken too much memory. This line rejects a missing measurement, the next one a peak of
        // 512 MB or more above the start.
        EXPECT_GE(run.peakMb, 0);
        EXPECT_LT(run.peakMb, 512);
    }
}

namespace {

// The import's preview of a workbook: its rows as "line|科目代码|值|verdict",
// "+" when ticked.
QStringList PreviewRows(TForm* form)
{
    // The tick is read from the row's first cell. A form without a table named Rows gives an empty
    // list, as the loop's condition tests the pointer before each use.
    QStringList rows;
    auto* table = form->findChild<QTableWidget*>(QStringLiteral("Rows"));
    for (int r = 0; table && r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        rows << cells.join(u'|') + (table->item(r, 0)->checkState() == Qt::Checked ? "+" : "");
    }
    return rows;
}

class ImportWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("iso.xlsx"));
        Python(WriteCells,
            { path, dir.filePath(QStringLiteral("mac.xlsx")), dir.filePath(QStringLiteral("old.xlsx")) });
    }
    // The application object outlives the test, and the hooks hold references to the test's local
    // variables, so the hook must be cleared before the next test opens a window.
    void TearDown() override { Application()->SetModalHook({}); }

    TListImport MakeImport()
    {
        // The first callback accepts every row it is asked about, so a verdict other than 可以导入 in
        // the preview comes from the import itself. The second records the rows handed over and
        // answers with one empty string for each. It captures the fixture, so the import must not
        // outlive it.
        return TListImport(
            { QStringLiteral("科目代码"), QStringLiteral("值") },
            [](int, const QStringList&, QString& verdict) {
                verdict = QStringLiteral("可以导入");
                return true;
            },
            [this](const QList<QStringList>& rows) {
                for (const QStringList& values : rows)
                    added << values.join(u'|');
                return QStringList(rows.size(), QString());
            });
    }

    QTemporaryDir dir;
    QString path;
    QStringList added;
};

} // namespace

TEST_F(ImportWindowsTest, ThePreviewOffersTheVisibleSheetsAndAnErrorCellIsNoRowToAdd)
{
    TListImport import = MakeImport();
    import.Load(path);
    QStringList first, second, blank;
    QString blankError;
    // The hook runs while Preview has its form open and is the only place where the form can be
    // reached, so it copies what it sees into the variables outside, to be checked once Preview
    // has returned.
    Application()->SetModalHook([&](TForm* form) {
        first = PreviewRows(form);
        auto* sheets = form->findChild<QComboBox*>(QStringLiteral("Sheet"));
        ASSERT_TRUE(sheets);
        EXPECT_EQ(sheets->count(), 3);
        // The sheet at 2 is 空白, whose only title is 备注: no rows and an error text. The sheet at 1
        // is chosen last on purpose of the checks below, since the sheet showing when Enter is
        // pressed is the one that Commit adds from.
        sheets->setCurrentIndex(2);
        blank = PreviewRows(form);
        blankError = form->findChild<QLabel*>(QStringLiteral("SheetError"))->text();
        sheets->setCurrentIndex(1);
        second = PreviewRows(form);
        QDir().mkpath(QStringLiteral(QL_SCREENSHOT_DIR));
        form->grab().save(QStringLiteral(QL_SCREENSHOT_DIR "/import-preview-sheets.png"));
        QTest::keyClick(form->findChild<QTableWidget*>(QStringLiteral("Rows")), Qt::Key_Return);
    });
    ASSERT_TRUE(import.Preview()) << "Enter confirms";
    EXPECT_EQ(first,
        (QStringList { "2|1001|#DIV/0!|单元格有错误值", "3|1001|a\rb|可以导入+", "4|1002|c|可以导入+",
            "5|1003|并|可以导入+" }));
    EXPECT_EQ(blank, QStringList {});
    EXPECT_EQ(blankError, QStringLiteral("文件的标题行缺少「科目代码」列。"));
    EXPECT_EQ(second, QStringList { "2|2002|z|可以导入+" });
    EXPECT_EQ(import.Commit(), 1);
    EXPECT_EQ(added, QStringList { "2002|z" });
}

TEST_F(ImportWindowsTest, EscapeClosesThePreviewAndTheSummaryAndEnterConfirms)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        bool focusOnCancel;
        int result;
    };
    const Case cases[] = {
        { "Escape cancels", Qt::Key_Escape, false, mrCancel },
        { "Enter confirms", Qt::Key_Enter, false, mrOk },
        { "Enter on 取消 cancels", Qt::Key_Return, true, mrCancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListImport import = MakeImport();
        import.Load(path);
        // Starts at mrNone, so a hook that never ran, or a key that did not close the form, fails
        // the comparison below.
        int result = mrNone;
        Application()->SetModalHook([&](TForm* form) {
            // The key goes straight to the widget that would have the focus: the table, or 取消 in
            // the last case. There Enter must press the focused button rather than confirm the
            // preview.
            QWidget* target = form->findChild<QTableWidget*>(QStringLiteral("Rows"));
            if (c.focusOnCancel) {
                target = form->findChild<QPushButton*>(QStringLiteral("BtnCancel"));
                target->setFocus();
            }
            QTest::keyClick(target, c.key);
            result = form->ModalResult();
        });
        EXPECT_EQ(import.Preview(), c.result == mrOk);
        EXPECT_EQ(result, c.result) << "the key ended the run";
    }

    TListImport import = MakeImport();
    import.Load(path);
    import.Commit();
    // Both keys must end the summary with mrOk, unlike the preview, where Escape gives mrCancel.
    // One import shows its summary twice, once for each key.
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_Return }) {
        int result = mrNone;
        Application()->SetModalHook([&](TForm* form) {
            QTest::keyClick(form->findChild<QPlainTextEdit*>(QStringLiteral("Summary")), key);
            result = form->ModalResult();
        });
        import.ShowSummary();
        EXPECT_EQ(result, mrOk) << "closed by its 确定: " << key;
    }
}
