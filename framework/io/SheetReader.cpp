/*
 * Turns a list file, or content already in memory, into a SheetTable or into plain rows. A path is
 * checked first, then its extension picks the parser; either parser pushes cells into a
 * SheetKeeper, whose Finish gives the table. The functions that return rows pass no wanted titles,
 * so every column is kept, and then put each line back at its place in the file.
 */
#include "framework/io/SheetReader.h"

#include "framework/io/CsvReader.h"
#include "framework/io/SheetKeeper.h"
#include "framework/io/XlsxWorkbook.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString FileSource(const QString& path)
{
    return QStringLiteral("文件 ") + QDir::toNativeSeparators(path);
}

bool IsCsv(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

// A CSV file is checked whole for its encoding before its rows are read;
// beyond this it is no list a person made.
constexpr qint64 MaxCsvBytes = qint64(512) << 20;

// A FIFO would hold the reader, a device such as /dev/zero never ends.
void CheckFile(const QString& path, const QString& source)
{
    const QFileInfo file(path);
    if (!file.exists())
        throw QlError(QStringLiteral("无法读取%1：文件不存在").arg(source));
    if (!file.isFile())
        throw QlError(QStringLiteral("无法读取%1：不是普通文件").arg(source));
    // Only CSV is capped by its size on disk; a workbook is compressed, so its parts are capped as
    // they unpack.
    if (IsCsv(path) && file.size() > MaxCsvBytes)
        throw QlError(QStringLiteral("无法读取%1：文件超过 %2 MB，不是可以导入的列表")
                          .arg(source)
                          .arg(MaxCsvBytes >> 20));
}

SheetTable ReadSheet(XlsxWorkbook& book, const QStringList& titles, int sheet, const QString& source)
{
    SheetKeeper keeper(titles, source);
    book.ReadSheet(sheet, keeper);
    // Merged ranges follow the rows in a sheet, so a top-left cell outside the kept columns is
    // known to matter only after its row has passed. The same keeper must take both passes, since
    // it holds the rows of the first.
    if (keeper.NeedsSources()) {
        keeper.StartSourcePass();
        book.ReadSheet(sheet, keeper);
    }
    SheetTable table = keeper.Finish();
    table.sheets = book.VisibleSheets();
    // An index out of range has already raised in book.ReadSheet.
    table.sheet = sheet;
    return table;
}

// The rows of a table of every column, each in its place.
std::vector<SheetRow> Rows(SheetTable table)
{
    std::vector<SheetRow> rows;
    if (table.titleLine == 0)
        return rows;
    rows.resize(size_t(table.lines.empty() ? table.titleLine : table.lines.back().line));
    rows[size_t(table.titleLine - 1)] = std::move(table.titles);
    for (SheetTable::Line& line : table.lines)
        rows[size_t(line.line - 1)] = std::move(line.cells);
    return rows;
}

} // namespace

SheetTable SheetReader::ReadTable(const QString& path, const QStringList& titles, int sheet)
{
    const QString source = FileSource(path);
    CheckFile(path, source);
    if (IsCsv(path)) {
        SheetKeeper keeper(titles, source);
        CsvReader(keeper, source).Read(path);
        return keeper.Finish();
    }
    XlsxWorkbook book(path, source);
    return ReadSheet(book, titles, sheet, source);
}

SheetTable SheetReader::ParseXlsxTable(
    const QByteArray& bytes, const QStringList& titles, int sheet, const QString& source)
{
    XlsxWorkbook book(bytes, source);
    return ReadSheet(book, titles, sheet, source);
}

std::vector<SheetRow> SheetReader::Read(const QString& path)
{
    return Rows(ReadTable(path, {}));
}

std::vector<SheetRow> SheetReader::ParseXlsx(const QByteArray& bytes, const QString& source)
{
    return Rows(ParseXlsxTable(bytes, {}, 0, source));
}

std::vector<SheetRow> SheetReader::ParseCsv(const QString& text)
{
    SheetKeeper keeper({}, QStringLiteral("CSV 文字"));
    CsvReader reader(keeper, QStringLiteral("CSV 文字"));
    reader.Feed(text);
    reader.Finish();
    return Rows(keeper.Finish());
}
