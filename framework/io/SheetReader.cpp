#include "framework/io/SheetReader.h"

#include "framework/io/CsvReader.h"
#include "framework/io/SheetKeeper.h"
#include "framework/io/XlsxWorkbook.h"

#include <QDir>

namespace {

QString FileSource(const QString& path)
{
    return QStringLiteral("文件 ") + QDir::toNativeSeparators(path);
}

bool IsCsv(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
}

SheetTable ReadSheet(XlsxWorkbook& book, const QStringList& titles, int sheet, const QString& source)
{
    SheetKeeper keeper(titles, source);
    book.ReadSheet(sheet, keeper);
    if (keeper.NeedsSources()) {
        keeper.StartSourcePass();
        book.ReadSheet(sheet, keeper);
    }
    SheetTable table = keeper.Finish();
    table.sheets = book.VisibleSheets();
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
