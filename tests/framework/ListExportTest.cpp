// What an export hands to other programs, read back by openpyxl and by our
// own reader: texts that spreadsheets would run or decode, dates around the
// spreadsheet's first years, numbers with the grid's decimals and beyond a
// spreadsheet number's exact range; and the file itself (permissions, links,
// temporaries of killed exports, a disk that refuses the file).

#include "framework/io/ListExport.h"
#include "FrameSteps.h"
#include "framework/io/FileChoice.h"
#include "framework/io/SheetReader.h"
#include "framework/io/ShownRows.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utime.h>

namespace {

// One row per case; the columns: a name (text), an amount (currency), a
// quantity (two decimals), a number (big integer), a ratio (float), a date
// and a time stamp.
struct Cells
{
    QString name;
    Variant amount, quantity, number, ratio, date, stamp;
};

Variant Day(int y, int m, int d, QTime time = QTime(0, 0))
{
    return Variant::fromDateTime(QDateTime(QDate(y, m, d), time));
}

const Cells Rows[] = {
    { "=1+1", Decimal(12505000, 4), Decimal(350, 2), qint64(9007199254740993), 0.25, Day(1899, 12, 30),
        Day(2024, 3, 1) },
    { "+SUM(A1:A9)", Decimal(-12345678910, 4), Decimal(1000, 2), qint64(-9007199254740993), -1.5,
        Day(1899, 12, 31), Day(2024, 3, 1, QTime(13, 45, 10)) },
    { "-2+3", Variant(), Variant(), qint64(9007199254740992), Variant(), Day(1900, 1, 1),
        Day(1900, 1, 1, QTime(12, 0)) },
    { "@SUM(1)", Variant(), Variant(), qint64(42), Variant(), Day(1900, 2, 28), Variant() },
    { "\tTab", Variant(), Variant(), Variant(), Variant(), Day(1900, 3, 1), Variant() },
    { "\rCR", Variant(), Variant(), Variant(), Variant(), Day(1800, 5, 6), Variant() },
    { "'=quoted", Variant(), Variant(), Variant(), Variant(), Variant(), Variant() },
    { "'plain", Variant(), Variant(), Variant(), Variant(), Variant(), Variant() },
    { "_x0041_", Variant(), Variant(), Variant(), Variant(), Variant(), Variant() },
    { "a_x005F_b_x12_c_x00e9_", Variant(), Variant(), Variant(), Variant(), Variant(), Variant() },
    { "line\r\nbreak, \"quoted\"", Variant(), Variant(), Variant(), Variant(), Variant(), Variant() },
};

struct Loader
{
    TADODataSet dataSet;
    void Refresh(TADODataSet*& ADataSet)
    {
        auto records = Recordset::create({
            { QStringLiteral("vc_mc"), DataType::VarWChar },
            { QStringLiteral("m_je"), DataType::Currency },
            { QStringLiteral("n_sl"), DataType::Numeric, 18, 2 },
            { QStringLiteral("l_bh"), DataType::BigInt },
            { QStringLiteral("f_bl"), DataType::Double },
            { QStringLiteral("d_rq"), DataType::DBDate },
            { QStringLiteral("t_sj"), DataType::DBTimeStamp },
        });
        for (const Cells& r : Rows)
            records->addRow({ r.name, r.amount, r.quantity, r.number, r.ratio, r.date, r.stamp });
        dataSet.setRecordset(records);
        ADataSet = &dataSet;
    }
};

class ListExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.SetBounds(0, 0, 900, 420);
        frame = new TBaseListFrame(&form);
        frame->SetAlign(alClient);
        frame->SetOnRefresh(TRefreshEvent::of<&Loader::Refresh>(&loader));
        for (const char* spec :
            { "vc_mc:名称", "m_je:金额", "n_sl:数量", "l_bh:编号", "f_bl:比率", "d_rq:日期", "t_sj:时间" }) {
            const QStringList parts = QString::fromUtf8(spec).split(u':');
            frame->ApplyColumnSpec(frame->FindColumn(parts[0], true),
                QStringLiteral("width=100;title=%1;align=left").arg(parts[1]));
        }
        ShowAndLoad(form, *frame);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    bool Export(const QString& path) const
    {
        const TShownRows rows(frame->DBGridEh1);
        return TListExport(rows, QStringLiteral("清单")).Write(path, TListExport::FormatOf(path));
    }

    QTemporaryDir dir;
    Loader loader;
    TForm form;
    TBaseListFrame* frame = nullptr;
};

// Every cell below the title row (the sheet's second, below the heading) as "type:value:number format", its
// text decoded by the format's _xHHHH_ rule as a spreadsheet program decodes it (openpyxl leaves inline texts
// as they are stored).
const char* const ReadCellsBack = R"(
import re, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
decode = lambda t: re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), t)
for row in ws.iter_rows(min_row=3):
    print('|'.join('%s:%r:%s' % (type(c.value).__name__, decode(c.value) if isinstance(c.value, str) else c.value,
        c.number_format) for c in row))
)";

} // namespace

TEST_F(ListExportTest, WorkbookCellsArriveAsTheGridShowsThem)
{
    ASSERT_TRUE(Export(Path("list.xlsx")));
    const QStringList lines = Python(ReadCellsBack, { Path("list.xlsx") }).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(std::size(Rows)));
    const QString none = QStringLiteral("NoneType:None:General");
    const QStringList expected[] = {
        // Texts that look like formulas are texts; amounts keep the grid's
        // decimals; an integer past 2^53 is text, 2^53 itself a number;
        // 1899-12-30 (before the spreadsheet's first day) is text.
        { "str:'=1+1':@", "float:1250.5:0.0000", "float:3.5:0.00", "str:'9007199254740993':@",
            "float:0.25:General", "str:'1899-12-30':@",
            "datetime:datetime.datetime(2024, 3, 1, 0, 0):yyyy-mm-dd" },
        { "str:'+SUM(A1:A9)':@", "float:-1234567.891:0.0000", "int:10:0.00", "str:'-9007199254740993':@",
            "float:-1.5:General", "str:'1899-12-31':@",
            "datetime:datetime.datetime(2024, 3, 1, 13, 45, 10):yyyy-mm-dd hh:mm:ss" },
        { "str:'-2+3':@", none, none, "int:9007199254740992:General", none,
            "datetime:datetime.datetime(1900, 1, 1, 0, 0):yyyy-mm-dd",
            "datetime:datetime.datetime(1900, 1, 1, 12, 0):yyyy-mm-dd hh:mm:ss" },
        { "str:'@SUM(1)':@", none, none, "int:42:General", none,
            "datetime:datetime.datetime(1900, 2, 28, 0, 0):yyyy-mm-dd", none },
        { "str:'\\tTab':@", none, none, none, none, "datetime:datetime.datetime(1900, 3, 1, 0, 0):yyyy-mm-dd",
            none },
        { "str:'\\rCR':@", none, none, none, none, "str:'1800-05-06':@", none },
        { "str:\"'=quoted\":@", none, none, none, none, none, none },
        { "str:\"'plain\":@", none, none, none, none, none, none },
        { "str:'_x0041_':@", none, none, none, none, none, none },
        { "str:'a_x005F_b_x12_c_x00e9_':@", none, none, none, none, none, none },
        { "str:'line\\r\\nbreak, \"quoted\"':@", none, none, none, none, none, none },
    };
    for (int row = 0; row < lines.size(); ++row)
        EXPECT_EQ(lines[row], expected[row].join(u'|')) << "row " << row + 2;
}

TEST_F(ListExportTest, CsvProtectsFormulaTextsAndOurReaderGivesBackWhatTheGridShows)
{
    ASSERT_TRUE(Export(Path("list.csv")));
    QFile file(Path("list.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 6);
    // Each text that begins a formula is quoted behind an apostrophe; numbers
    // (a negative amount too) stay numbers.
    EXPECT_EQ(
        lines[1], QStringLiteral("\"'=1+1\",1250.5000,3.50,9007199254740993,0.25,1899-12-30,2024-03-01"));
    EXPECT_EQ(lines[2],
        QStringLiteral(
            "\"'+SUM(A1:A9)\",-1234567.8910,10.00,-9007199254740993,-1.5,1899-12-31,2024-03-01 13:45:10"));
    EXPECT_EQ(lines[3].section(u',', 0, 0), QStringLiteral("\"'-2+3\""));
    EXPECT_EQ(lines[4].section(u',', 0, 0), QStringLiteral("\"'@SUM(1)\""));
    EXPECT_EQ(lines[5].section(u',', 0, 0), QStringLiteral("\"'\tTab\""));
    EXPECT_EQ(lines[6].section(u',', 0, 0), QStringLiteral("\"'\rCR\""));

    const TShownRows shown(frame->DBGridEh1);
    const std::vector<SheetRow> read = SheetReader::Read(Path("list.csv"));
    ASSERT_EQ(read.size(), size_t(shown.RowCount() + 1));
    for (int row = 0; row < shown.RowCount(); ++row) {
        for (int c = 0; c < int(shown.Columns().size()); ++c) {
            const SheetRow& cells = read[size_t(row + 1)];
            EXPECT_EQ(size_t(c) < cells.size() ? cells[size_t(c)].text : QString(), shown.Text(row, c))
                << "row " << row + 2 << ", column " << c + 1;
        }
    }
}

// A fresh file gets 0666 less the umask; one that is there keeps its own.
TEST_F(ListExportTest, FilesGetTheUsualPermissionsAndALinkKeepsNamingItsFile)
{
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(Export(Path("new.xlsx")));
    EXPECT_TRUE(Export(Path("new.csv")));
    ::umask(mask);
    for (const char* name : { "new.xlsx", "new.csv" }) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(Path(QString::fromLatin1(name))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
    }

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString target = Path(QStringLiteral("shared/list.csv"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_TRUE(QFile::link(target, Path("link.csv")));
    EXPECT_TRUE(Export(Path("link.csv")));
    EXPECT_EQ(QFileInfo(Path("link.csv")).symLinkTarget(), target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("\xEF\xBB\xBF名称,"));
}

// Temporaries that killed exports of other days' files left in the folder:
// the next export there removes those old enough to belong to no export
// under way.
TEST_F(ListExportTest, AnExportRemovesTheFoldersStaleTemporaries)
{
    const struct
    {
        const char* name;
        int age;
        bool kept;
    } files[] = {
        { ".清单 2027-01-02.xlsx.AbC123.tmp", 3600, false },
        { ".other.csv.Zz9yY8.tmp", 3600, false },
        { ".清单 2027-01-03.xlsx.Qw3rTy.tmp", 5, true },
        { "report.AbC123.tmp", 3600, true },
    };
    for (const auto& file : files) {
        const QString path = Path(QString::fromUtf8(file.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("half");
        }
        const time_t then = ::time(nullptr) - file.age;
        const utimbuf times { then, then };
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }
    EXPECT_TRUE(Export(Path("清单 2027-01-03.xlsx")));
    for (const auto& file : files)
        EXPECT_EQ(QFile::exists(Path(QString::fromUtf8(file.name))), file.kept) << file.name;
}

namespace {

// What the process writes to its error output meanwhile.
class ErrorOutputCapture
{
public:
    explicit ErrorOutputCapture(const QString& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    QByteArray Written()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not readable)");
    }

private:
    QString m_path;
    int m_saved;
};

// The error of an export, with the old file as it was and nothing on the
// error output.
QString ExportError(const std::function<bool()>& exportFile, const QString& capture)
{
    ErrorOutputCapture errors(capture);
    QString message;
    try {
        exportFile();
    } catch (const QlError& error) {
        message = error.message();
    }
    EXPECT_EQ(errors.Written(), QByteArray());
    return message;
}

} // namespace

// A disk that takes no more (the file-size limit stands for a full disk: the
// same failed writes, without filling one): a Chinese message, no English
// on the error output, the old file untouched, no temporary left.
TEST_F(ListExportTest, ADiskThatTakesNoMoreGivesAChineseMessageAndKeepsTheOldFile)
{
    const QString sub = Path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(sub));
    for (const QString& name : { QStringLiteral("list.xlsx"), QStringLiteral("list.csv") }) {
        SCOPED_TRACE(name.toStdString());
        const QString path = sub + u'/' + name;
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        rlimit limit {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small { 64, limit.rlim_max };
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const QString message = ExportError(
            [&] {
                ::setrlimit(RLIMIT_FSIZE, &small);
                const bool done = Export(path);
                ::setrlimit(RLIMIT_FSIZE, &limit);
                return done;
            },
            Path("stderr.txt"));
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(message,
            QStringLiteral("无法写入文件 %1：文件超出了该磁盘允许的大小。请换一个位置导出。")
                .arg(QDir::toNativeSeparators(path)));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old");
        EXPECT_EQ(QDir(sub).entryList({ QStringLiteral(".*") }, QDir::Files | QDir::Hidden), QStringList())
            << "no temporary left";
    }
}

namespace {

// While one lives, this thread is held to the files' permissions even when
// it is the superuser's (tests run as root on some machines): the
// capabilities that override them leave its effective set, and come back.
class PermissionsHold
{
public:
    PermissionsHold()
    {
        ::syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct held[2] = { m_saved[0], m_saved[1] };
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        ::syscall(SYS_capset, &m_header, held);
    }
    ~PermissionsHold() { ::syscall(SYS_capset, &m_header, m_saved); }
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
};

} // namespace

TEST_F(ListExportTest, AReadOnlyFolderGivesAChineseMessage)
{
    const QString sub = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(sub));
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0555), 0);
    const QString path = sub + QStringLiteral("/list.xlsx");
    QString message;
    {
        const PermissionsHold hold;
        message = ExportError([&] { return Export(path); }, Path("stderr.txt"));
    }
    ::chmod(QFile::encodeName(sub).constData(), 0755);
    EXPECT_EQ(message,
        QStringLiteral("无法写入文件 %1：您没有在该文件夹中写入文件的权限。请换一个位置导出。")
            .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The save dialog starts in the documents folder with the list's heading and
// the date as the file's name; once a file is chosen, the dialogs of that
// list start where it went, also after the program started again (the
// user's ini), and a folder that is gone sends them to the documents again.
TEST_F(ListExportTest, DialogsStartWhereTheListsLastFileWentAndTheMessageSaysWhatWasProtected)
{
    const QString savedIni = IniFilename;
    IniFilename = Path("user.ini");
    QStringList boxes;
    Application()->SetMessageBoxResponder([&](const QString& text, const QString&, int) {
        boxes << text;
        return 1;
    });
    QList<FileChoice> asked;
    QString answer = Path("out/first.csv");
    SetFileChoiceResponder([&](const FileChoice& choice) {
        asked << choice;
        return answer;
    });
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    frame->ExportRows(QStringLiteral("科目筛选维护 全部"));
    answer = Path("out/second.xlsx");
    frame->ExportRows(QStringLiteral("科目筛选维护 股票买入"));
    QDir(Path("out")).removeRecursively();
    frame->ExportRows(QStringLiteral("科目筛选维护 全部"));
    SetFileChoiceResponder({});
    Application()->SetMessageBoxResponder({});
    const QString remembered
        = TqlIniFile(IniFilename)
              .ReadString(QStringLiteral("ListFiles"), QStringLiteral("TBaseListFrame"), QString());
    IniFilename = savedIni;

    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].folder, documents);
    EXPECT_EQ(asked[0].suggested, QStringLiteral("科目筛选维护 全部 %1.xlsx").arg(today));
    EXPECT_EQ(asked[1].folder, Path("out"));
    EXPECT_EQ(asked[1].suggested, QStringLiteral("科目筛选维护 股票买入 %1.xlsx").arg(today));
    EXPECT_EQ(asked[2].folder, documents) << "the remembered folder is gone";
    EXPECT_EQ(remembered, Path("out"));
    // The CSV's message counts the texts that went out behind an apostrophe.
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0],
        QStringLiteral(
            "已导出 11 条记录到 %1。\n其中 7 处以 =、+、-、@、制表符或回车开头的文字前加了单引号（'），"
            "以免电子表格程序把它当作公式执行。")
            .arg(QDir::toNativeSeparators(Path("out/first.csv"))));
}

namespace {

const char* const ReadPrintSetUp = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
s = ws.page_setup
print(ws.title, ws.print_title_rows, s.paperSize, s.orientation, ws.sheet_properties.pageSetUpPr.fitToPage,
    s.fitToWidth or 1, s.fitToHeight)
print(ws.oddHeader.center.text, ws.oddHeader.center.font, ws.oddHeader.center.size)
print(ws.oddFooter.center.text)
)";

} // namespace

// Printed from a spreadsheet program, the sheet comes out as the list's own
// print: the heading above the title row and the title row on every page,
// page numbers below, as wide as an A4 page, lying on its side when the
// columns are wider than the upright page.
TEST_F(ListExportTest, WorkbookPrintsAsTheListPrints)
{
    const auto exportAs = [&](const char* name, const QString& heading) {
        const TShownRows rows(frame->DBGridEh1);
        EXPECT_TRUE(TListExport(rows, heading).Write(Path(name), TListExport::Format::Xlsx));
        return Python(ReadPrintSetUp, { Path(name) }).split(u'\n', Qt::SkipEmptyParts);
    };
    const QStringList wide = exportAs("wide.xlsx", QStringLiteral("科目筛选维护 R&D"));
    ASSERT_EQ(wide.size(), 3);
    EXPECT_EQ(wide[0], QStringLiteral("科目筛选维护 R&D $2:$2 9 landscape True 1 0"));
    EXPECT_EQ(wide[1], QStringLiteral("科目筛选维护 R&&D -,Bold 14")) << "& is written as the code &&";
    EXPECT_EQ(wide[2], QStringLiteral("第 &P 页 / 共 &N 页"));

    // Four columns of 100 pixels fit an upright page.
    for (const char* field : { "f_bl", "d_rq", "t_sj" })
        frame->FindColumn(QString::fromLatin1(field), false)->SetVisible(false);
    // A sheet's name holds none of []:*?/\ and neither begins nor ends with
    // an apostrophe; the page header keeps the whole heading.
    const QStringList narrow = exportAs("narrow.xlsx", QStringLiteral("'[科目]:筛选/维护' 'x'"));
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_EQ(narrow[0], QStringLiteral("科目筛选维护' 'x $2:$2 9 portrait True 1 0"));
    EXPECT_EQ(narrow[1], QStringLiteral("'[科目]:筛选/维护' 'x' -,Bold 14"));
}
