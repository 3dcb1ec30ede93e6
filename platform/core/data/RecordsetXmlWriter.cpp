/*
 * Builds a record set as one XML document in memory. The constructor writes the schema, each row
 * becomes a z:row element with its values as attributes, and finish closes the document and hands
 * it out. A row is beginRow, one add call per field in field order, then endRow. m_column is the
 * position in the row and is negative between rows, which is how calls out of order are noticed.
 * The typed add methods pass whatever they do not write directly to addValue, which coerces it to
 * the field's type.
 */
#include "platform/core/data/RecordsetXml.h"

#include "platform/core/Errors.h"
#include "platform/core/data/TextNumbers.h"
#include "platform/core/data/XmlFieldTypes.h"
#include "platform/core/data/XmlText.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A field name that can stand as an XML attribute name as it is: a name
// of letters, digits, '_', '-' and '.', starting with a letter or '_', no
// ':' (that would be a prefix) and not starting with "xml".
bool isPlainAttributeName(const QString& name)
{
    // XML reserves this prefix in any case, so "XmlData" is refused too.
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = c.isLetter() || c == u'_';
        // "a1" passes and "1a" does not. The loop sees UTF-16 units, so a letter outside the basic
        // plane comes as two surrogates, which are no letters, and its field gets a substitute
        // name.
        if (i == 0 ? !letter : !(letter || c.isDigit() || c == u'-' || c == u'.' || c.isMark()))
            return false;
    }
    return true;
}

// The value goes in as it is, so the caller has to escape it first.
void appendAttribute(QByteArray& out, const char* name, const QByteArray& value)
{
    out.append(' ').append(name).append("='").append(value).append('\'');
}

// Escapes text for an attribute in apostrophes. Tab, line feed and carriage
// return go as character references: a reader's attribute normalisation
// would turn them into blanks otherwise.
// The reference of a character that needs one; empty for the others.
std::string_view escapeOf(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#x9;";
    case '\n':
        return "&#xA;";
    case '\r':
        return "&#xD;";
    // Control characters without a reference also end here, so appendEscaped refuses them before
    // it asks.
    default:
        return {};
    }
}

// The bytes of a multi-byte UTF-8 character are all above 0x7F, match no case of escapeOf and pass
// unchanged.
void escapeAscii(QByteArray& out, char c)
{
    const std::string_view escaped = escapeOf(c);
    if (escaped.empty())
        out.append(c);
    else
        out.append(escaped.data(), qsizetype(escaped.size()));
}

bool needsEscape(unsigned char c)
{
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '\'' || c == '"';
}

QByteArray schemaAttributeText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8)
        escapeAscii(out, c);
    return out;
}

} // namespace

RecordsetXmlWriter::RecordsetXmlWriter(QList<FieldDef> fields) : m_fields(std::move(fields))
{
    QSet<QString> used;
    for (const FieldDef& f : m_fields) {
        // Collected before any substitute is made up, because a substitute must not take a later
        // field's name. With the fields "a b" and "c0", the first tries c0, finds it here and
        // becomes c1.
        if (isPlainAttributeName(f.name))
            used.insert(f.name);
    }
    m_out.append("<xml xmlns:s='")
        .append(XmlText::schemaNs)
        .append("'\n\txmlns:dt='")
        .append(XmlText::datatypeNs)
        .append("'\n\txmlns:rs='")
        .append(XmlText::rowsetNs)
        .append("'\n\txmlns:z='")
        .append(XmlText::rowNs)
        .append("'>\n<s:Schema id='RowsetSchema'>\n\t<s:ElementType name='row' content='eltOnly'>\n");
    QSet<QString> attributeNames;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldDef& f = m_fields[i];
        // A name that cannot stand as an attribute name (or a second field
        // of the same name) is written as c<n>, its real name in rs:name.
        QString attribute = f.name;
        // Names are compared in lower case: "id" after "ID" is a repeat and, at index 1, becomes
        // c1 if that is free.
        if (!isPlainAttributeName(attribute) || attributeNames.contains(attribute.toLower())) {
            int n = int(i);
            do {
                attribute = QStringLiteral("c%1").arg(n++);
            } while (used.contains(attribute) || attributeNames.contains(attribute.toLower()));
        }
        attributeNames.insert(attribute.toLower());
        // Joined once here, so that beginValue has just one ready piece to copy for a value.
        m_attributeNames.push_back(' ' + attribute.toUtf8() + "='");

        m_out.append("\t\t<s:AttributeType");
        appendAttribute(m_out, "name", schemaAttributeText(attribute));
        if (attribute != f.name)
            appendAttribute(m_out, "rs:name", schemaAttributeText(f.name));
        appendAttribute(m_out, "rs:number", QByteArray::number(i + 1));
        appendAttribute(m_out, "rs:nullable", f.nullable ? "true" : "false");
        if (f.hidden)
            appendAttribute(m_out, "rs:hidden", "true");
        appendAttribute(m_out, "rs:writeunknown", "true");
        m_out.append(">\n\t\t\t<s:datatype");
        const XmlFieldTypes::Spelling& t = XmlFieldTypes::spellingOf(f.type);
        appendAttribute(m_out, "dt:type", QByteArray(t.dtType.data(), qsizetype(t.dtType.size())));
        if (!t.dbType.empty())
            appendAttribute(m_out, "rs:dbtype", QByteArray(t.dbType.data(), qsizetype(t.dbType.size())));
        // A defined size of 50 gives a dt:maxLength of 50; 0 or less leaves the attribute out. A
        // Guid has a fixed size and takes the other branch.
        if (DataTypes::isText(f.type) && f.type != DataType::Guid) {
            const int size = f.type == DataType::LongVarWChar ? 1073741823 : f.definedSize;
            if (size > 0)
                appendAttribute(m_out, "dt:maxLength", QByteArray::number(size));
            if (t.isLong)
                appendAttribute(m_out, "rs:long", "true");
        } else {
            appendAttribute(m_out, "dt:maxLength", QByteArray::number(t.fixedSize));
        }
        // The scale of a BCD field is written even when it is 0, a precision just when it is above
        // 0.
        if (DataTypes::isBcd(f.type)) {
            appendAttribute(m_out, "rs:scale", QByteArray::number(f.numericScale));
            if (f.precision > 0)
                appendAttribute(m_out, "rs:precision", QByteArray::number(f.precision));
        } else if (f.precision > 0 && DataTypes::isNumber(f.type)) {
            appendAttribute(m_out, "rs:precision", QByteArray::number(f.precision));
        }
        if (t.fixedLength)
            appendAttribute(m_out, "rs:fixedlength", "true");
        m_out.append("/>\n\t\t</s:AttributeType>\n");
    }
    m_out.append("\t\t<s:extends type='rs:rowbase'/>\n\t</s:ElementType>\n</s:Schema>\n<rs:data>\n");
    // From here on m_size counts the bytes in use, while m_out.size() is the room available.
    m_size = m_out.size();
}

RecordsetXmlWriter::~RecordsetXmlWriter() = default;

void RecordsetXmlWriter::reserve(qsizetype bytes)
{
    m_out.reserve(bytes);
}

void RecordsetXmlWriter::grow(qsizetype size)
{
    // Doubling keeps reallocations rare; the first term covers a piece larger than that. With 990
    // of 1000 bytes used, a piece of 50 gives 2000 and one of 5000 gives 5990.
    m_out.resize(std::max(m_size + size, 2 * m_out.size())); // new bytes are not initialised
}

void RecordsetXmlWriter::fail(const QString& message)
{
    // Set before the throw, so that a caller who catches the error and goes on is refused at the
    // next call and cannot fetch a document with a broken row.
    m_finished = true;
    m_out.clear();
    m_size = 0;
    throw EDatabaseError(QStringLiteral("Record set XML writer: ") + message);
}

void RecordsetXmlWriter::beginRow()
{
    if (m_finished)
        fail(QStringLiteral("the document is already finished"));
    // m_rows counts the ended rows, so the open one is m_rows + 1.
    if (m_column >= 0)
        fail(QStringLiteral("row %1 is not ended").arg(m_rows + 1));
    put("\t<z:row");
    m_column = 0;
}

// Claims the next column: m_column moves past the field that is returned.
const FieldDef& RecordsetXmlWriter::nextField()
{
    if (m_finished)
        fail(QStringLiteral("the document is already finished"));
    if (m_column < 0)
        fail(QStringLiteral("a value is added outside a row"));
    if (m_column >= m_fields.size())
        fail(
            QStringLiteral("row %1 has more values than the %2 fields").arg(m_rows + 1).arg(m_fields.size()));
    return m_fields[m_column++];
}

// Has to follow the claim, since the name is that of the column before m_column. The apostrophe
// stays open until the caller has written the value and closes it.
void RecordsetXmlWriter::beginValue(const FieldDef&)
{
    put(m_attributeNames[m_column - 1]);
}

void RecordsetXmlWriter::endRow()
{
    if (m_finished)
        fail(QStringLiteral("the document is already finished"));
    if (m_column < 0)
        fail(QStringLiteral("endRow without beginRow"));
    // Nulls count as values here, because addNull claims a column too.
    if (m_column != m_fields.size())
        fail(QStringLiteral("row %1 has %2 values for %3 fields")
                 .arg(m_rows + 1)
                 .arg(m_column)
                 .arg(m_fields.size()));
    put("/>\n");
    m_column = -1;
    ++m_rows;
}

void RecordsetXmlWriter::addNull()
{
    // A missing attribute is the Null value. A field declared not nullable
    // still takes it: the reader takes such rows too, so what was read can
    // always be written again.
    nextField();
}

void RecordsetXmlWriter::addInt(qint64 value)
{
    // The common case of a result with many rows, without a Variant: a
    // 32-bit or 64-bit integer field and a value that fits it. Everything
    // else takes the checked way through addValue.
    if (m_column >= 0 && m_column < m_fields.size() && !m_finished) {
        // Looked at without claiming the column, as addValue claims it itself if the value does
        // not fit. 3000000000 fits a BigInt field, but not an Integer one, which ends at
        // 2147483647.
        const FieldDef& f = m_fields[m_column];
        const bool fits = f.type == DataType::BigInt
            || (f.type == DataType::Integer && value >= std::numeric_limits<qint32>::min()
                && value <= std::numeric_limits<qint32>::max());
        if (fits) {
            ++m_column;
            beginValue(f);
            // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run
            // out of room.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
            put(digits, end - digits);
            put("'");
            return;
        }
    }
    addValue(Variant(value));
}

void RecordsetXmlWriter::addDouble(double value)
{
    addValue(Variant(value));
}

void RecordsetXmlWriter::addDecimal(const Decimal& value)
{
    addValue(Variant(value));
}

void RecordsetXmlWriter::addBool(bool value)
{
    addValue(Variant(value));
}

// Copies stretches of ordinary characters in one piece. For "a<b" it puts "a", then the reference
// for '<', sets run to 2 and puts "b" at the end. Output already written when a bad character
// turns up does no harm, as fail discards it all.
void RecordsetXmlWriter::appendEscaped(std::string_view utf8, const FieldDef& field)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t run = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (needsEscape(c)) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    fail(QStringLiteral(
                        "field '%1' holds the control character U+%2, which XML cannot carry (row %3)")
                             .arg(field.name)
                             .arg(uint(c), 4, 16, QLatin1Char('0'))
                             .arg(m_rows + 1));
                put(utf8.data() + run, qsizetype(i - run));
                put(escapeOf(char(c)));
                run = i + 1;
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int length = XmlText::utf8Sequence(p + i, n - i, &cp);
        // This must end in fail: with a length of 0, i would not advance and the loop would not
        // end.
        if (length == 0)
            fail(QStringLiteral("field '%1' holds text that is not valid UTF-8 (row %2)")
                     .arg(field.name)
                     .arg(m_rows + 1));
        if (!XmlText::isXmlChar(cp))
            fail(QStringLiteral("field '%1' holds the character U+%2, which XML cannot carry (row %3)")
                     .arg(field.name)
                     .arg(uint(cp), 4, 16, QLatin1Char('0'))
                     .arg(m_rows + 1));
        i += size_t(length);
    }
    put(utf8.data() + run, qsizetype(n - run));
}

void RecordsetXmlWriter::appendEscaped(QStringView text, const FieldDef& field)
{
    // Lone surrogates have no UTF-8 form; toUtf8 would replace them
    // silently, so they are refused first.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The i + 1 test keeps a high surrogate at the very end from reading past the text; the
        // next branch then refuses it.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            fail(QStringLiteral("field '%1' holds a lone surrogate U+%2 (row %3)")
                     .arg(field.name)
                     .arg(uint(c.unicode()), 4, 16, QLatin1Char('0'))
                     .arg(m_rows + 1));
        }
    }
    const QByteArray utf8 = text.toUtf8();
    appendEscaped(std::string_view(utf8.constData(), size_t(utf8.size())), field);
}

void RecordsetXmlWriter::addText(QStringView value)
{
    const FieldDef& f = nextField();
    if (DataTypes::isText(f.type)) {
        // An empty text still gets its attribute, with an empty value, which keeps it apart from
        // Null.
        beginValue(f);
        appendEscaped(value, f);
        put("'");
        return;
    }
    // addValue claims the column again, so the claim is taken back first; otherwise the value
    // would land in the next field.
    --m_column;
    addValue(Variant(value.toString()));
}

void RecordsetXmlWriter::addUtf8(std::string_view value)
{
    const FieldDef& f = nextField();
    if (DataTypes::isText(f.type)) {
        beginValue(f);
        appendEscaped(value, f);
        put("'");
        return;
    }
    // Gives the column back for addValue, as in addText.
    --m_column;
    addValue(Variant(QString::fromUtf8(value.data(), qsizetype(value.size()))));
}

void RecordsetXmlWriter::addValue(const Variant& value)
{
    if (value.isNullOrEmpty()) {
        addNull();
        return;
    }
    const FieldDef& f = nextField();
    bool ok = false;
    // The branches below rely on v having the field's type, so ok is tested before v is used.
    const Variant v = DataTypes::coerce(value, f.type, f.numericScale, &ok);
    if (!ok) {
        fail(QStringLiteral("the value '%1' does not fit field '%2' (row %3)")
                 .arg(value.toString(), f.name)
                 .arg(m_rows + 1));
    }
    if (DataTypes::isText(f.type)) {
        beginValue(f);
        appendEscaped(v.toString(), f);
        put("'");
        return;
    }
    // These spellings are put without escaping; a type whose text can hold markup characters has
    // to go through appendEscaped instead.
    QByteArray text;
    if (f.type == DataType::Boolean) {
        text = v.toBool() ? "True" : "False";
    } else if (DataTypes::isInteger(f.type)) {
        TextNumbers::appendInteger(text, v.toInt());
    } else if (DataTypes::isFloat(f.type)) {
        TextNumbers::appendDouble(text, v.toDouble());
    } else if (DataTypes::isDate(f.type)) {
        const double days = v.toOleDate();
        const bool dateOnly = f.type == DataType::DBDate;
        const bool timeOnly = f.type == DataType::DBTime;
        if (!TextNumbers::appendDate(text, days))
            fail(QStringLiteral("the date of field '%1' is out of range (row %2)")
                     .arg(f.name)
                     .arg(m_rows + 1));
        // The date takes ten characters, then come a separator and the time: of
        // 2024-03-05T14:30:00, DBDate keeps 2024-03-05 and DBTime 14:30:00.
        if (dateOnly)
            text.truncate(10);
        else if (timeOnly)
            text = text.mid(11);
    } else {
        text = v.toString().toLatin1(); // currency and BCD: plain decimal text
    }
    beginValue(f);
    put(text);
    put("'");
}

// Needs one value per field: a surplus is stopped by nextField, a shortage by endRow.
void RecordsetXmlWriter::addRow(std::span<const Variant> values)
{
    beginRow();
    for (const Variant& v : values)
        addValue(v);
    endRow();
}

QByteArray RecordsetXmlWriter::finish()
{
    if (m_finished)
        fail(QStringLiteral("the document is already finished"));
    if (m_column >= 0)
        fail(QStringLiteral("row %1 is not ended").arg(m_rows + 1));
    put("</rs:data>\n</xml>\n");
    // Cuts off the spare room from grow, whose uninitialised bytes would otherwise follow the
    // closing tag.
    m_out.resize(m_size);
    m_finished = true;
    return std::move(m_out);
}

// Ends the writer just as finish does; the UTF-8 and UTF-16 forms are both in memory during the
// conversion.
QString RecordsetXmlWriter::finishString()
{
    return QString::fromUtf8(finish());
}
