#pragma once

// A ready file to fill in for a list's import: an XLSX workbook whose first
// sheet has the list's title row (bold, in view when scrolling) and one
// example row, every column formatted as text so that codes keep their
// leading zeros, and a second sheet "导入说明" with the notes, a line to a
// row. Written with libxlsxwriter into a temporary folder, then put in
// place safely (the old file stays whole until the new one is).

#include <QString>
#include <QStringList>

class TImportTemplate
{
public:
    TImportTemplate(QString sheetName, QStringList titles, QStringList example, QString notes);

    // Raises QlError with the reason in Chinese when it cannot be written.
    void Write(const QString& path) const;

private:
    QString m_sheetName;
    QStringList m_titles;
    QStringList m_example;
    QString m_notes;
};
