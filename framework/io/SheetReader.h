#pragma once

// Reads a list file that another program made: an XLSX workbook (a visible
// sheet of it, streamed: shared and inline strings, numbers, booleans, ISO
// and numeric dates in either date system, error cells, merged cells) or a
// CSV file (RFC 4180; UTF-8 or UTF-16 with a byte-order mark, UTF-8 without
// one, else code page 936, as spreadsheet programs here save it).
//
// The title row is the first of the first ten rows that holds every wanted
// title (a heading may stand above it), else the first non-empty row. Below
// it only the columns that the wanted titles name are kept, so a file costs
// memory by what it holds in those columns, never by the columns or rows it
// claims; beyond the caps below a file is refused with the reason in Chinese.

#include <QString>
#include <QStringList>

#include <vector>

struct SheetCell
{
    enum class Kind { Empty, Text, Number, Date, Error };
    Kind kind = Kind::Empty;
    QString text; // the text, the number or date as text ("1001", "2024-03-01"), the error ("#DIV/0!")
    double number = 0; // a number, or a date as an OLE date
};

using SheetRow = std::vector<SheetCell>;

// What a file may hold. The sheet's own limits, what a cell may hold, and
// what an import keeps: beyond them a file is no list a person made.
namespace SheetLimits {
constexpr int Rows = 1048576;
constexpr int Columns = 16384;
constexpr int CellChars = 32767;
constexpr int DataRows = 200000; // below the title row
constexpr qsizetype KeptCells = 2000000;
constexpr qsizetype KeptChars = 32 << 20;
} // namespace SheetLimits

// The title row of a sheet and, below it, the wanted columns.
struct SheetTable
{
    struct Line
    {
        int line = 0; // 1-based, in the file
        SheetRow cells; // one per wanted title, in their order
    };
    QStringList sheets; // the workbook's visible sheets, by name; none for CSV
    int sheet = 0; // the one read, among them
    int titleLine = 0; // 1-based; 0 when the file has no non-empty row
    SheetRow titles; // the title row as it stands
    std::vector<int> columns; // of each wanted title in the title row
    std::vector<Line> lines; // the non-empty rows below the title row, in file order
};

namespace SheetReader {

// By the extension: ".csv" is CSV, anything else XLSX. The sheet is an index
// among the visible sheets (the first by default; ignored for CSV). Raises
// QlError with the reason in Chinese when the file cannot be read, is no
// such file, passes a cap, or its title row lacks a wanted title ("文件的
// 标题行缺少「业务类别」列。").
SheetTable ReadTable(const QString& path, const QStringList& titles, int sheet = 0);
// The same for a workbook's bytes; source names them in errors.
SheetTable ParseXlsxTable(const QByteArray& bytes, const QStringList& titles, int sheet = 0,
    const QString& source = QStringLiteral("工作簿"));

// Every row of the file with every column, each row in its place (a row the
// file leaves out, or one with no value, is an empty row), under the same
// caps.
std::vector<SheetRow> Read(const QString& path);
std::vector<SheetRow> ParseXlsx(const QByteArray& bytes, const QString& source = QStringLiteral("工作簿"));
// The CSV rows of a text already decoded.
std::vector<SheetRow> ParseCsv(const QString& text);

} // namespace SheetReader
