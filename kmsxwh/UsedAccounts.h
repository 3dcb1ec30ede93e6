#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class Recordset;

// The account codes that filter records use already, per business category
// and direction: what the record dialog marks 已用 in its drop-down and its
// reference, since a second record of the same category, direction and code
// would be refused. Read from a record list, it knows which categories that
// list held: a list of category "0" (全部) holds them all.
class UsedAccounts
{
public:
    UsedAccounts() = default;

    // The records of a list of `category` (fields l_ywlb, l_jdfx, vc_km;
    // a list without them uses nothing).
    static UsedAccounts Read(const Recordset& records, const QString& category);

    // Whether the records of this category were read.
    bool Covers(const QString& category) const;
    // Adds what another list read.
    void Merge(const UsedAccounts& other);

    // The codes used under the category and direction.
    QSet<QString> Codes(const QString& category, const QString& direction) const;

private:
    static QString Key(const QString& category, const QString& direction);

    QHash<QString, QSet<QString>> m_codes;
    QSet<QString> m_categories;
    bool m_allCategories = false;
};
