#pragma once

#include "platform/core/data/Recordset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>
#include <string_view>

// The XML form of a record set: the ADO persisted XML rowset format.
//
//   <xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
//        xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
//        xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
//   <s:Schema id='RowsetSchema'>
//     <s:ElementType name='row' content='eltOnly'>
//       <s:AttributeType name='vc_km' rs:number='1' rs:nullable='true'>
//         <s:datatype dt:type='string' dt:maxLength='20'/>
//       </s:AttributeType> ...
//     </s:ElementType></s:Schema>
//   <rs:data><z:row vc_km='1001'/> ...</rs:data></xml>
//
// Elements are matched by namespace URI, never by prefix. In a row a
// missing attribute is Null and an empty one the empty string.
namespace RecordsetXml {

// Reads a whole document. Anything malformed or hostile (bad XML, any
// document type declaration, nesting deeper than the format needs, invalid
// UTF-8, an attribute for an unknown field, a value that does not fit its
// field's type) raises EDatabaseError naming the line and column; no record
// set is returned then. A document without rs:data gives an empty record set.
RecordsetPtr read(QByteArrayView utf8);
RecordsetPtr read(QStringView text);

// Writes the rows the record set shows (its filter and sort apply), as UTF-8
// without an XML declaration. A character XML cannot carry (a control
// character other than tab, line feed and carriage return) raises
// EDatabaseError naming the field.
QByteArray write(const Recordset& recordset);
QString writeString(const Recordset& recordset);

} // namespace RecordsetXml

// Writes the XML form row by row without building a record set, for results
// of many rows: begin with the field definitions, add rows value by value,
// finish to text. Values are checked against their field's type as the
// reader checks them, so what this writes reads back.
//
//   RecordsetXmlWriter w(fields);
//   w.beginRow(); w.addInt(1); w.addUtf8("1001"); w.addNull(); w.endRow();
//   QByteArray xml = w.finish();
//
// Misuse (too many or too few values in a row, a value that does not fit,
// adding after finish) raises EDatabaseError naming the row and field; the
// writer is then unusable.
class RecordsetXmlWriter
{
public:
    explicit RecordsetXmlWriter(QList<FieldDef> fields);
    ~RecordsetXmlWriter();
    RecordsetXmlWriter(const RecordsetXmlWriter&) = delete;
    RecordsetXmlWriter& operator=(const RecordsetXmlWriter&) = delete;

    void reserve(qsizetype bytes);

    void beginRow();
    void addNull();
    void addInt(qint64 value);
    void addDouble(double value);
    void addDecimal(const Decimal& value);
    void addBool(bool value);
    void addText(QStringView value);
    void addUtf8(std::string_view value); // text as SQLite hands it over
    void addValue(const Variant& value);
    void endRow();

    // A whole row at once: beginRow, addValue for each, endRow.
    void addRow(std::span<const Variant> values);
    void addRow(std::initializer_list<Variant> values)
    {
        addRow(std::span<const Variant>(values.begin(), values.size()));
    }

    qsizetype rowCount() const { return m_rows; }

    // Closes the document and hands over the UTF-8 text (no declaration).
    QByteArray finish();
    QString finishString();

private:
    const FieldDef& nextField();
    void beginValue(const FieldDef& field);
    void appendEscaped(std::string_view utf8, const FieldDef& field);
    void appendEscaped(QStringView text, const FieldDef& field);
    [[noreturn]] void fail(const QString& message);
    // Appends to m_out, whose bytes from m_size on are room to grow into:
    // one copy per piece, without QByteArray's general append per call.
    void put(const char* data, qsizetype size)
    {
        if (m_out.size() - m_size < size)
            grow(size);
        std::memcpy(m_out.data() + m_size, data, size_t(size));
        m_size += size;
    }
    void grow(qsizetype size);
    void put(std::string_view text) { put(text.data(), qsizetype(text.size())); }
    void put(const QByteArray& bytes) { put(bytes.constData(), bytes.size()); }
    template<size_t N> void put(const char (&literal)[N]) { put(literal, qsizetype(N - 1)); }

    QList<FieldDef> m_fields;
    QList<QByteArray> m_attributeNames; // " name='" of each field
    QByteArray m_out;
    qsizetype m_size = 0; // bytes of m_out written
    qsizetype m_rows = 0;
    int m_column = -1; // next value's field; -1 outside a row
    bool m_finished = false;
};
