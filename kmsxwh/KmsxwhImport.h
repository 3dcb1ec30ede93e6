#pragma once

// What an import of filter records checks and does: the columns 业务类别
// (a category's name or number), 借贷方向 (a direction's name or code 0 to
// 5) and 科目代码; each row's verdict against the host's categories and the
// records already there; and the add, through the same business method as
// the record dialog's, so that the service's checks and rights hold (the
// chart of accounts is the service's to check: a code it does not know
// fails there, with its reason).

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TKmsxwhImportRules
{
public:
    static const QStringList& Titles();
    // The format and a sample, for 导入说明.
    static QString Instructions();

    // Loads the categories and every record's key; false when a load failed
    // (reported as the methods report it).
    bool Load();

    bool Check(int line, const QStringList& values, QString& verdict);
    QString Add(const QStringList& values);

private:
    // The row's key as the methods carry it (category number, direction
    // code, account code); empty parts when they are not known.
    QStringList KeyOf(const QStringList& values) const;

    QHash<QString, QString> m_categoryByName; // name -> number
    QSet<QString> m_categoryNumbers;
    QSet<QString> m_existing; // "ywlb|jdfx|km"
    QHash<QString, int> m_inFile; // key -> line of the file's first row with it
};
