#pragma once

// What an import of filter records checks and does: the columns 业务类别
// (a category's name or number), 借贷方向 (a direction's name or code 0 to
// 5) and 科目代码; each row's verdict against the host's categories, its
// chart of accounts and the records already there; and the add, through the
// same business method as the record dialog's, so that the service's checks
// and rights hold. Where the chart cannot be read the codes go unchecked
// here, and a code the service does not know fails there, with its reason.

#include "kmsxwh/AccountChart.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class TKmsxwhImportRules
{
public:
    static const QStringList& Titles();
    // A row of the titles' values, for the template's example.
    static const QStringList& Example();
    // The format and a sample, for 导入说明.
    static QString Instructions();

    // Loads the categories and the chart of accounts; false when the
    // categories could not be loaded (reported as the methods report it).
    // The import goes on without the chart, and Notice() says so. Check asks
    // the service for the records of the file's keys.
    bool Load();
    // What the preview tells the user once about the checks: empty, or that
    // the chart could not be read.
    QString Notice() const;

    bool Check(int line, const QStringList& values, QString& verdict);
    // Whether a verdict of Check says the row's record is there already (in
    // the list, or from an earlier row of the file): skipped, not wrong.
    static bool AlreadyThere(const QString& verdict);
    // Adds rows in order, as many as the service takes in one group: for
    // each, why it failed, empty when added.
    QStringList Add(const QList<QStringList>& rows);

private:
    // The row's key as the methods carry it (category number, direction
    // code, account code); empty parts when they are not known.
    QStringList KeyOf(const QStringList& values) const;
    // Whether the service has a record of the key (`text` its KeyText).
    bool Exists(const QStringList& key, const QString& text);

    QHash<QString, QStringList> m_categoryByName; // name -> numbers (more than one: the name is ambiguous)
    QSet<QString> m_categoryNumbers;
    std::optional<AccountChart> m_chart;
    QHash<QString, bool> m_existing; // "ywlb|jdfx|km" -> whether the service has the record
    QHash<QString, int> m_inFile; // key -> line of the file's first row with it
    int m_lastLine = 0; // of the last row checked
};
