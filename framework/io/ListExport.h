#pragma once

// Writes the rows of a list as its grid shows them to a file a spreadsheet
// program opens:
//
// - XLSX (libxlsxwriter): one sheet named after the list, a bold title row
//   that stays in view (frozen), column widths as in the grid, text as text
//   (account codes keep their leading zeros), numbers as numbers and dates as
//   dates;
// - CSV: UTF-8 with a byte-order mark (how spreadsheet programs know it is
//   UTF-8, and so read Chinese right), fields quoted as RFC 4180 says, lines
//   ending in CR LF.
//
// The rows go to a temporary file beside the target, which replaces the
// target only when it is whole: a cancelled or failed export leaves the
// target as it was and no part of a file. Long exports run on the wait
// window, with progress and cancel between two rows.

#include <QString>

class TShownRows;

class TListExport
{
public:
    enum class Format { Xlsx, Csv };
    // By the file's extension: ".csv" is CSV, anything else XLSX.
    static Format FormatOf(const QString& path);

    // sheetName names the XLSX sheet (cut to what a sheet name may hold).
    TListExport(const TShownRows& rows, QString sheetName);

    // True when the file was written, false when the user cancelled; raises
    // QlError (with the reason, in Chinese) when it could not be written.
    bool Write(const QString& path, Format format) const;

private:
    // Write to temporary; failures name the target, the file the user chose.
    bool WriteXlsx(const QString& temporary, const QString& target) const;
    bool WriteCsv(const QString& temporary, const QString& target) const;

    const TShownRows& m_rows;
    QString m_sheetName;
};
