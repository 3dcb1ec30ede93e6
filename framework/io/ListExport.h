#pragma once

// Writes the rows of a list as its grid shows them to a file a spreadsheet
// program opens:
//
// - XLSX (libxlsxwriter): one sheet named after the list, a bold title row
//   that stays in view (frozen), column widths as in the grid, set up to
//   print as the list prints (the heading above the title row and the
//   title row on every page, page numbers below, fitted to the page's
//   width, landscape when the columns are wide), text as text
//   (account codes keep their leading zeros, a literal "_x0041_" stays as
//   it is), numbers as numbers with the decimals the grid shows (an integer
//   a spreadsheet's number cannot hold exactly goes out as text), dates as
//   dates (those before 1900, which a spreadsheet cannot hold, as text);
// - CSV: UTF-8 with a byte-order mark (how spreadsheet programs know it is
//   UTF-8, and so read Chinese right), fields quoted as RFC 4180 says, lines
//   ending in CR LF, texts a spreadsheet would run as a formula behind an
//   apostrophe (CsvFormula).
//
// The file is replaced safely (writeFileSafelyThrough): a cancelled or
// failed export leaves the target as it was and no part of a file, a link
// is followed to the file it names, and a new file gets the usual
// permissions. Long exports run on the wait window, with progress and
// cancel between two rows.

#include <QString>

class TShownRows;

class TListExport
{
public:
    enum class Format { Xlsx, Csv };
    // By the file's extension: ".csv" is CSV, anything else XLSX.
    static Format FormatOf(const QString& path);
    // What 导出 does, for its hint.
    static QString HelpText();

    // heading names the list: the XLSX sheet (cut to what a sheet name may
    // hold) and its printed pages.
    TListExport(const TShownRows& rows, QString heading);

    // True when the file was written, false when the user cancelled; raises
    // QlError (naming the file and the reason, in Chinese) when it could
    // not be written.
    bool Write(const QString& path, Format format);
    // What the user is told of the file Write wrote at path: how many
    // records went there, and how many texts went out behind an apostrophe.
    QString Outcome(const QString& path) const;

private:
    // Write the whole file at path; false when the user cancelled. A
    // failure of the system raises EOSError with its code.
    bool WriteXlsx(const QString& path) const;
    bool WriteCsv(const QString& path);

    const TShownRows& m_rows;
    QString m_heading;
    int m_protectedTexts = 0; // of the last CSV written
};
