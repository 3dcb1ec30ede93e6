#pragma once

// Reads the first sheet of an XLSX workbook (libzip and pugixml: shared and
// inline strings, numbers, booleans, dates by their number format, empty
// cells) or a CSV file (RFC 4180; UTF-8 with or without a byte-order mark,
// else code page 936, as spreadsheet programs here save it; the apostrophe
// that protects a formula-like text, CsvFormula, taken off) into rows of
// cells. Rows keep their place: a row the file leaves out, or one with no
// value, is an empty row.

#include <QByteArray>
#include <QString>

#include <vector>

struct SheetCell
{
    enum class Kind { Empty, Text, Number, Date };
    Kind kind = Kind::Empty;
    QString text; // the text, or the number or date as text ("1001", "2024-03-01")
    double number = 0; // a number, or a date as an OLE date
};

using SheetRow = std::vector<SheetCell>;

namespace SheetReader {

// By the extension: ".csv" is CSV, anything else XLSX. Raises QlError with
// the reason in Chinese when the file cannot be read or is no such file.
std::vector<SheetRow> Read(const QString& path);
std::vector<SheetRow> ReadXlsx(const QString& path);
std::vector<SheetRow> ReadCsv(const QString& path);
// A workbook's bytes; source names them in errors ("文件 records.xlsx").
std::vector<SheetRow> ParseXlsx(const QByteArray& bytes, const QString& source = QStringLiteral("工作簿"));
// The CSV rows of a text already decoded.
std::vector<SheetRow> ParseCsv(const QString& text);

} // namespace SheetReader
