/*
 * Gathers account codes from a record set into sets keyed by category and direction, so a lookup
 * is a hash access instead of a scan. Read builds such an index, Merge folds in another, and
 * Covers tells a category that was read but has no codes from one that was not read.
 */
#include "kmsxwh/UsedAccounts.h"

#include "platform/core/Variant.h"
#include "platform/core/data/Recordset.h"

UsedAccounts UsedAccounts::Read(const Recordset& records, const QString& category)
{
    UsedAccounts used;
    if (category == QLatin1String("0"))
        used.m_allCategories = true;
    else
        used.m_categories.insert(category);
    const int ywlb = records.fieldIndex(QStringLiteral("l_ywlb"));
    const int jdfx = records.fieldIndex(QStringLiteral("l_jdfx"));
    const int km = records.fieldIndex(QStringLiteral("vc_km"));
    // The category already counts as covered here, so Covers answers true while Codes stays empty.
    if (ywlb < 0 || jdfx < 0 || km < 0)
        return used;
    for (qsizetype row = 0; row < records.recordCount(); ++row) {
        used.m_codes[Key(records.valueAt(row, ywlb).toString(), records.valueAt(row, jdfx).toString())]
            .insert(records.valueAt(row, km).toString());
    }
    return used;
}

bool UsedAccounts::Covers(const QString& category) const
{
    return m_allCategories || m_categories.contains(category);
}

void UsedAccounts::Merge(const UsedAccounts& other)
{
    m_allCategories = m_allCategories || other.m_allCategories;
    m_categories.unite(other.m_categories);
    for (auto it = other.m_codes.cbegin(); it != other.m_codes.cend(); ++it)
        m_codes[it.key()].unite(it.value());
}

QSet<QString> UsedAccounts::Codes(const QString& category, const QString& direction) const
{
    return m_codes.value(Key(category, direction));
}

// The bar keeps pairs apart: "1" with "12" gives "1|12", "11" with "2" gives "11|2"; joined bare,
// both would be "112".
QString UsedAccounts::Key(const QString& category, const QString& direction)
{
    return category + u'|' + direction;
}
