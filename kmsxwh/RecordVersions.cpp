/*
 * Adds a record's version to parameter documents, and finds versions by key in a list read once.
 * The constructor of Index and its lookup must build the same key text, with category, direction
 * and account code in that order.
 */
#include "kmsxwh/RecordVersions.h"

#include "kmsxwh/KmsxwhMethods.h"
#include "module/host/Qlxmloperate.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/TADODataSet.h"

namespace RecordVersions {

namespace {

// The separator keeps parts apart: "1", "12" and "11", "2" would otherwise join to the same text.
QString keyText(const QStringList& key)
{
    return key.join(u'\x1f');
}

} // namespace

QString withVersion(const QString& params, const QString& version)
{
    if (version.isEmpty())
        return params;
    TXMLOperator xml(params);
    xml.SetElement(QString(), { name() }, { version }, QString(), 0);
    return xml.DOMDocument().xml();
}

Index::Index(const TADODataSet& records)
{
    const RecordsetPtr rows = records.Recordset();
    if (!rows)
        return;
    int fields[4];
    int i = 0;
    for (const char* field : { "l_ywlb", "l_jdfx", "vc_km", "l_bb" }) {
        fields[i] = rows->fieldIndex(QString::fromLatin1(field));
        // One missing field leaves the index empty, so each lookup answers an empty version.
        if (fields[i++] < 0)
            return;
    }
    const qsizetype count = rows->recordCount();
    m_versions.reserve(count);
    for (qsizetype row = 0; row < count; ++row) {
        const QStringList key { rows->valueAt(row, fields[0]).toString(),
            rows->valueAt(row, fields[1]).toString(), rows->valueAt(row, fields[2]).toString() };
        m_versions.insert(keyText(key), rows->valueAt(row, fields[3]).toString());
    }
}

QString Index::of(const Variant& nodeId) const
{
    return m_versions.value(keyText(KmsxwhMethods::keyTexts(nodeId)));
}

} // namespace RecordVersions
