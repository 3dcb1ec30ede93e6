/*
 * Reads fields from recordsets and builds recordsets from XML. RecordsetField resolves a name or
 * ordinal to an index once; the ADOField it returns keeps the recordset pointer and that index,
 * and fetches the value only when asked, from the row that is current then.
 */
#include "module/host/Psadodb.h"

#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/data/RecordsetXml.h"

ADOField::ADOField(RecordsetPtr recordset, int index) : m_recordset(std::move(recordset)), m_index(index)
{
}

QString ADOField::Name() const
{
    return m_recordset ? m_recordset->field(m_index).name : QString();
}

Variant ADOField::Value() const
{
    if (!m_recordset || m_recordset->bof() || m_recordset->eof())
        return Variant::null();
    return m_recordset->value(m_index);
}

ADOField RecordsetField(const RecordsetPtr& recordset, const Variant& key)
{
    if (!recordset)
        throw EDatabaseError(QStringLiteral("没有记录集，无法取字段“%1”").arg(key.toString()));
    int index = -1;
    // A numeric key is a zero-based ordinal: with 3 fields, 0 to 2 are accepted, while 3 or -1
    // leaves index at -1 and so ends in the exception below.
    if (key.isNumeric()) {
        const qint64 ordinal = key.toInt();
        if (ordinal >= 0 && ordinal < recordset->fieldCount())
            index = static_cast<int>(ordinal);
    } else if (key.isString()) {
        index = recordset->fieldIndex(key.toString());
    }
    if (index < 0)
        throw EDatabaseError(QStringLiteral("记录集中没有字段“%1”").arg(key.toString()));
    return ADOField(recordset, index);
}

Variant TpsADOData::GetFieldValue(const ADOField& field)
{
    return field.Value();
}

void XmlToRecordSet(const char* xml, RecordsetPtr& recordset)
{
    // Reset first, so that a read that throws does not leave the caller holding the old recordset.
    recordset = nullptr;
    if (!xml || !*xml)
        return;
    recordset = RecordsetXml::read(QByteArrayView(Gbk::toUtf8(QByteArrayView(xml))));
}

void UTF8XmlToRecordSet(QByteArrayView xml, RecordsetPtr& recordset)
{
    recordset = xml.isEmpty() ? nullptr : RecordsetXml::read(xml);
}
