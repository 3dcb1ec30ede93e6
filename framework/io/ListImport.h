#pragma once

// Imports records into a list from an XLSX or CSV file. The file's first
// non-empty row is its title row; the wanted columns are found there by
// their titles, in any order (other columns are not read). Every row below
// gets a verdict: an error value in a wanted cell ("单元格有错误值") or an
// empty row here, else the list's (new, already there, what is wrong). A
// preview shows them all, the good rows ticked, and the user may change the
// ticks; where a workbook has several visible sheets the preview offers
// them, the first one read. On OK the ticked rows are added one by one through the list's
// own add, on the wait window (cancel between two rows), and a summary ends
// the import: what was added, skipped and failed, each row with its reason,
// in a text the user can copy.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TForm;
struct SheetTable;

class TListImport
{
public:
    struct Row
    {
        int line = 0; // 1-based, in the file
        QStringList values; // of the wanted columns, trimmed
        QString verdict;
        bool good = false;
        bool ticked = false;
    };
    // The verdict of one row's values (at line of the file, rows checked in
    // file order; another sheet starts again at a line not after the last);
    // true when the row can be added.
    using Check = std::function<bool(int line, const QStringList& values, QString& verdict)>;
    // Adds rows in order, as many as it gets through in one go (at least
    // one), so that a long import commits in few transactions: answers, for
    // each row it took, why it failed, empty when it was added.
    using Add = std::function<QStringList(const QList<QStringList>& rows)>;

    TListImport(QStringList titles, Check check, Add add);

    // Reads the file (the first visible sheet of a workbook) and gives
    // every row its verdict; raises QlError when the file cannot be read or
    // its title row lacks a wanted column.
    void Load(const QString& path);
    // The workbook's visible sheets (none for CSV), and which one is read.
    const QStringList& Sheets() const { return m_sheets; }
    int Sheet() const { return m_sheet; }
    // Reads another sheet of the loaded workbook, as Load does.
    void LoadSheet(int sheet);
    std::vector<Row>& Rows() { return m_rows; }
    // A line the preview shows above the rows, such as a check the list
    // could not make this time; none when empty.
    void SetNotice(const QString& notice) { m_notice = notice; }

    // The preview form; true when the user pressed OK.
    bool Preview();
    // Adds the ticked rows; answers how many were added.
    int Commit();
    // The summary of the last commit, as the summary form shows it.
    const QString& Summary() const { return m_summary; }
    void ShowSummary() const;

private:
    void Verdicts(SheetTable& table);

    QStringList m_titles;
    Check m_check;
    Add m_add;
    QString m_path;
    QStringList m_sheets;
    int m_sheet = 0;
    std::vector<Row> m_rows;
    QString m_notice;
    QString m_summary;
};
