// Importing a workbook of 100,000 filter records (业务类别, 借贷方向,
// 科目代码, and a 备注 column the import does not want), each case beside its
// peer:
//   BM_ImportXlsx100k          vs BM_PugixmlDomReadSheet100k
//   BM_ImportXlsxDistinct100k  vs BM_PugixmlDomReadSheetDistinct100k
// The case is the import's load: the read of the sheet in windows, keeping the
// three wanted columns, and each row's verdict from checks like the list's
// (category by name, direction by name, code length, rows twice in the file),
// with no database. The peer is the plain way to read the same cells: unzip
// the shared strings and the sheet whole (libzip), parse each into a pugixml
// DOM, resolve each cell of the three columns to its text. The workbook is
// written once by libxlsxwriter with shared strings, as spreadsheet programs
// write it; the distinct case gives every row its own code and name.
//
// Each case also reports peak_MB: the peak of the resident memory that one
// run takes, measured in a child process of its own (the heap trimmed and
// the peak reset first), so that the two sides do not share what either
// freed.

#include "framework/io/ListImport.h"
#include "support/FilterRecords.h"
#include "tests/support/ProcessStatus.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int RecordCount = 100000;

const QStringList Directions { QStringLiteral("对应科目"), QStringLiteral("借方科目"),
    QStringLiteral("贷方科目"), QStringLiteral("利息所得税科目"), QStringLiteral("减值准备科目"),
    QStringLiteral("减值损失科目") };
const QStringList Titles { QStringLiteral("业务类别"), QStringLiteral("借贷方向"),
    QStringLiteral("科目代码") };

// The workbook of the records, written once per shape.
class RecordsWorkbook
{
public:
    explicit RecordsWorkbook(RecordShape shape) : m_records(makeFilterRecords(RecordCount, shape))
    {
        m_path = m_dir.filePath(QStringLiteral("records.xlsx"));
        lxw_workbook* workbook = workbook_new(QFile::encodeName(m_path).constData());
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "科目筛选维护");
        const char* titles[] = { "备注", "业务类别", "借贷方向", "科目代码" };
        for (lxw_col_t c = 0; c < 4; ++c)
            worksheet_write_string(sheet, 0, c, titles[c], nullptr);
        lxw_row_t row = 1;
        for (const FilterRecord& r : m_records) {
            worksheet_write_number(sheet, row, 0, row, nullptr);
            worksheet_write_string(sheet, row, 1, r.mc.toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 2, Directions[r.jdfx].toUtf8().constData(), nullptr);
            worksheet_write_string(sheet, row, 3, r.km.toUtf8().constData(), nullptr);
            ++row;
        }
        workbook_close(workbook);
        for (const FilterRecord& r : m_records)
            m_categories.insert(r.mc, QString::number(r.ywlb));
    }

    const QString& Path() const { return m_path; }
    const QHash<QString, QString>& Categories() const { return m_categories; }

private:
    QTemporaryDir m_dir;
    std::vector<FilterRecord> m_records;
    QString m_path;
    QHash<QString, QString> m_categories; // name -> number
};

const RecordsWorkbook& Workbook(RecordShape shape)
{
    static const RecordsWorkbook hierarchical(RecordShape::Hierarchical);
    static const RecordsWorkbook distinct(RecordShape::Distinct);
    return shape == RecordShape::Hierarchical ? hierarchical : distinct;
}

// The peak of resident memory one run of work takes, in MB, in a child.
double PeakMb(const std::function<void()>& work)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        malloc_trim(0);
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            (void)!::write(clear, "5", 1);
            ::close(clear);
        }
        const long start = StatusKb("VmRSS:");
        work();
        const long peak = StatusKb("VmHWM:") - start;
        (void)!::write(pipe[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(pipe[1]);
    long peak = -1;
    if (::read(pipe[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    ::close(pipe[0]);
    waitpid(child, nullptr, 0);
    return double(peak) / 1024;
}

// The import's load, with checks like the list's.
size_t Import(const RecordsWorkbook& book)
{
    QSet<QString> inFile;
    TListImport import(
        Titles,
        [&](int, const QStringList& values, QString& verdict) {
            const QString category = book.Categories().value(values[0]);
            const qsizetype direction = Directions.indexOf(values[1]);
            if (category.isEmpty() || direction < 0 || values[2].isEmpty() || values[2].size() > 15) {
                verdict = QStringLiteral("无效");
                return false;
            }
            const QString key = category + u'|' + QString::number(direction) + u'|' + values[2];
            if (inFile.contains(key)) {
                verdict = QStringLiteral("重复");
                return false;
            }
            inFile.insert(key);
            verdict = QStringLiteral("新记录");
            return true;
        },
        [](const QList<QStringList>& rows) { return QStringList(rows.size(), QString()); });
    import.Load(book.Path());
    return import.Rows().size();
}

struct CloseZip
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::unique_ptr<char[]> Unzip(zip_t* archive, const char* name, size_t& size)
{
    zip_stat_t st;
    zip_stat(archive, name, 0, &st);
    size = size_t(st.size);
    std::unique_ptr<char[]> bytes(new char[size]);
    zip_file_t* file = zip_fopen(archive, name, 0);
    zip_fread(file, bytes.get(), st.size);
    zip_fclose(file);
    return bytes;
}

// The plain read: both parts as DOMs, the three columns' texts resolved.
size_t DomRead(const RecordsWorkbook& book)
{
    int error = 0;
    const std::unique_ptr<zip_t, CloseZip> archive(
        zip_open(QFile::encodeName(book.Path()).constData(), ZIP_RDONLY, &error));
    size_t size = 0;
    std::vector<QString> shared;
    {
        const std::unique_ptr<char[]> bytes = Unzip(archive.get(), "xl/sharedStrings.xml", size);
        pugi::xml_document doc;
        doc.load_buffer_inplace(bytes.get(), size);
        for (const pugi::xml_node& si : doc.child("sst").children("si"))
            shared.push_back(QString::fromUtf8(si.child("t").text().get()));
    }
    const std::unique_ptr<char[]> bytes = Unzip(archive.get(), "xl/worksheets/sheet1.xml", size);
    pugi::xml_document doc;
    doc.load_buffer_inplace(bytes.get(), size);
    std::vector<std::array<QString, 3>> rows;
    for (const pugi::xml_node& r : doc.child("worksheet").child("sheetData").children("row")) {
        std::array<QString, 3>& row = rows.emplace_back();
        for (const pugi::xml_node& c : r.children("c")) {
            const int column = c.attribute("r").value()[0] - 'B';
            if (column < 0 || column > 2)
                continue;
            const pugi::xml_text v = c.child("v").text();
            row[size_t(column)] = std::strcmp(c.attribute("t").value(), "s") == 0
                ? shared[v.as_uint()]
                : QString::fromUtf8(v.get());
        }
    }
    return rows.size();
}

template<size_t (*Read)(const RecordsWorkbook&)> void Run(benchmark::State& state, RecordShape shape)
{
    const RecordsWorkbook& book = Workbook(shape);
    size_t rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = Read(book));
    state.counters["items"] = double(rows);
    state.counters["peak_MB"] = PeakMb([&] { benchmark::DoNotOptimize(Read(book)); });
}

void BM_ImportXlsx100k(benchmark::State& state)
{
    Run<Import>(state, RecordShape::Hierarchical);
}
BENCHMARK(BM_ImportXlsx100k)->Unit(benchmark::kMillisecond);

void BM_PugixmlDomReadSheet100k(benchmark::State& state)
{
    Run<DomRead>(state, RecordShape::Hierarchical);
}
BENCHMARK(BM_PugixmlDomReadSheet100k)->Unit(benchmark::kMillisecond);

void BM_ImportXlsxDistinct100k(benchmark::State& state)
{
    Run<Import>(state, RecordShape::Distinct);
}
BENCHMARK(BM_ImportXlsxDistinct100k)->Unit(benchmark::kMillisecond);

void BM_PugixmlDomReadSheetDistinct100k(benchmark::State& state)
{
    Run<DomRead>(state, RecordShape::Distinct);
}
BENCHMARK(BM_PugixmlDomReadSheetDistinct100k)->Unit(benchmark::kMillisecond);

} // namespace
