#pragma once

#include "platform/core/Variant.h"
#include "platform/core/data/Recordset.h"

#include <QString>

// A field of an ADO record set as the record set's field collection hands it
// out: it reads the record set's current record. Default-constructed it is no
// field.
class ADOField
{
public:
    ADOField() = default;
    ADOField(RecordsetPtr recordset, int index);

    bool isAssigned() const { return m_recordset != nullptr; }
    QString Name() const;
    // The current record's value; Null at BOF or EOF.
    Variant Value() const;

private:
    RecordsetPtr m_recordset;
    int m_index = -1;
};

// The record set's field collection: a field by name (ignoring case) or by
// 0-based ordinal position (an integer key). Raises EDatabaseError for a key
// that names no field, or for no record set.
ADOField RecordsetField(const RecordsetPtr& recordset, const Variant& key);

// The host's record-set helpers.
class TpsADOData
{
public:
    // The field's value in the record set's current record; Null for no
    // field.
    static Variant GetFieldValue(const ADOField& field);
};

// Turns a result document (the record-set XML form, in code page 936,
// null-terminated) into a record set; nullptr for no text or empty text.
// Raises EDatabaseError, naming the position, for a document that is not a
// record set.
void XmlToRecordSet(const char* xml, RecordsetPtr& recordset);
// The same for the text as UTF-8 bytes (BussinessMethodUtf8's result).
void UTF8XmlToRecordSet(QByteArrayView xml, RecordsetPtr& recordset);
