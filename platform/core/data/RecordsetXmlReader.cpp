#include "platform/core/data/RecordsetXml.h"

#include "platform/core/Errors.h"
#include "platform/core/data/DataHash.h"
#include "platform/core/data/HashIndex.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/RepeatWatch.h"
#include "platform/core/data/TextNumbers.h"
#include "platform/core/data/XmlText.h"

#include <QHash>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr int maxDepth = 32; // the format needs 5 levels

using DataHash::load32;
using DataHash::load64;

// Equality of n bytes, by word loads that stay within them: names and
// values are short, and this runs several times a value.
inline bool sameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (load64(a + i) != load64(b + i))
                return false;
        }
        return load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline bool sameBytes(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

// A text field's values as the document spells them, each distinct one
// once, with the string the column holds for it: a value seen before costs
// a hash of its bytes and no string (but see RepeatWatch).
class RawTexts
{
public:
    // plain: raw is the value as the document spells it, with nothing to
    // normalise.
    quint32 intern(std::string_view raw, bool plain, Column& column)
    {
        m_lastPlain = plain;
        if (m_last != 0 && sameAs(m_last, raw))
            return m_ids[m_last]; // runs of one text (category names)
        const quint64 hash = DataHash::ofBytes(raw);
        if (m_last != 0 && m_last + 1 < m_ids.size() && sameAs(m_last + 1, raw)) {
            // The text that came after the last one when it was new: a chart
            // of accounts listed again in its order (once for each direction)
            // is found without a probe into the index.
            m_repeats.looked(true, hash, m_index.size());
            return m_ids[++m_last];
        }
        if (!m_repeats.adds()) {
            // A key field's value: its own string, the index left alone.
            m_last = 0;
            const quint32 id = column.addTextUtf8(QByteArrayView(raw.data(), qsizetype(raw.size())));
            m_repeats.looked(false, hash, m_index.size());
            return id;
        }
        if (m_ids.empty()) {
            // Entry 0 is none.
            m_ids.push_back(0);
            m_starts.push_back(0);
        }
        const auto [entry, added] = m_index.findOrInsert(
            hash, [&](quint32 e) { return sameAs(e, raw); }, quint32(m_ids.size()));
        m_repeats.looked(!added, hash, m_index.size());
        m_last = entry;
        if (added) {
            m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
            m_starts.push_back(m_bytes.size());
            m_ids.push_back(column.addTextUtf8(QByteArrayView(raw.data(), qsizetype(raw.size()))));
        }
        return m_ids[entry];
    }

    // The value interned last when it was plain (its bytes are then the
    // document's own), else empty.
    std::string_view lastPlain() const
    {
        if (m_last == 0 || !m_lastPlain)
            return {};
        const size_t start = m_starts[m_last - 1];
        return std::string_view(m_bytes.data() + start, m_starts[m_last] - start);
    }
    quint32 lastId() const { return m_ids[m_last]; }

private:
    bool sameAs(quint32 entry, std::string_view raw) const
    {
        const size_t start = m_starts[entry - 1];
        return m_starts[entry] - start == raw.size()
            && sameBytes(m_bytes.data() + start, raw.data(), raw.size());
    }

    std::vector<char> m_bytes;
    std::vector<size_t> m_starts; // entry -> end of its bytes; its start is the end before
    std::vector<quint32> m_ids; // entry -> the column's string
    HashIndex m_index; // of the entries, by their bytes
    quint32 m_last = 0;
    bool m_lastPlain = false;
    RepeatWatch m_repeats;
};

// The reader's state for one document: the original text (for positions),
// the parsed copy, and the namespace lookups.
class Reader
{
public:
    explicit Reader(QByteArrayView utf8) : m_text(utf8) { }

    RecordsetPtr run();

private:
    // The whole document through pugixml's tree.
    RecordsetPtr runFull();
    // pugixml parses the document without its rows, which are read straight
    // from the text; nullptr when the rows are not all in the plain form
    // (then the whole document goes through runFull).
    RecordsetPtr runFast();
    RecordsetPtr parsed(qsizetype rows);
    pugi::xml_node parseTree();
    bool scanRows(size_t begin, size_t end, const pugi::xml_node& data, qsizetype* rows);

    [[noreturn]] void failAt(size_t offset, const QString& what) const;
    [[noreturn]] void failAt(const pugi::xml_node& node, const QString& what) const
    {
        failAt(original(size_t(std::max<ptrdiff_t>(node.offset_debug(), 0))), what);
    }
    // The offset in the original text of an offset in the parsed buffer,
    // which lacks the rows in the fast path.
    size_t original(size_t offset) const { return offset >= m_gapAt ? offset + m_gapSize : offset; }
    size_t offsetOf(const char* p) const { return size_t(p - m_buffer.constData()); }

    // Checks the characters of the text from `from` to `to`, both where a
    // character begins.
    void checkCharacters(size_t from, size_t to) const;
    void checkReference(size_t offset) const;
    // The character at a byte offset is not allowed: says which and where.
    [[noreturn]] void failAtCharacter(size_t offset) const;
    void checkDepth(const pugi::xml_node& root) const;
    QByteArray namespaceOf(const pugi::xml_node& element, std::string_view prefix) const;
    bool isElement(const pugi::xml_node& node, const char* ns, const char* local) const;
    // The value of an attribute given by namespace and local name; nullptr
    // when the element does not have it.
    const char* attribute(const pugi::xml_node& element, const char* ns, const char* local) const;

    void readSchema(const pugi::xml_node& schema);
    FieldDef readField(const pugi::xml_node& attributeType, int* number);
    void readRows(const pugi::xml_node& parent, qsizetype* rows);
    // Appends the row's values; true when the row declares namespaces.
    bool readRow(const pugi::xml_node& row);
    void store(int field, const char* value, size_t length, size_t offset);
    // Up to nine plain digits in the integer field's range, the usual case,
    // appended right here; false for any other form, left to store().
    bool appendPlainInt(int field, const char* value, size_t length)
    {
        qint64 v = 0;
        if (length == 0 || plainDigits(value, length, &v) != length || !inRange(field, v))
            return false;
        m_store->columnToFill(field).appendInt(v);
        return true;
    }
    // How many plain digits, at most nine, start at p within limit bytes,
    // with their value; 0 for ten or more.
    static size_t plainDigits(const char* p, size_t limit, qint64* value)
    {
        qint64 v = 0;
        size_t k = 0;
        while (k < limit && k < 10 && p[k] >= '0' && p[k] <= '9')
            v = v * 10 + (p[k++] - '0');
        *value = v;
        return k < 10 ? k : 0;
    }
    bool inRange(int field, qint64 v) const
    {
        return v >= m_low[size_t(field)] && v <= m_high[size_t(field)];
    }

    QByteArrayView m_text;
    QByteArray m_buffer;
    pugi::xml_document m_doc;
    size_t m_gapAt = size_t(-1);
    size_t m_gapSize = 0;
    pugi::xml_node m_schema;
    pugi::xml_node m_data;

    QList<FieldDef> m_fields;
    std::vector<QByteArray> m_attributeNames;
    std::vector<std::string_view> m_attributeViews;
    std::vector<std::string> m_leads; // per field: " name='"
    QHash<QByteArray, int> m_fieldByAttribute;
    QByteArray m_rowName; // the row element's local name
    // Rows are usually all written with one qualified name; its namespace is
    // checked once.
    QByteArray m_rowQualifiedName;
    pugi::xml_node m_rowScope;

    std::shared_ptr<RecordStore> m_store;
    std::vector<qint64> m_low; // per integer field: its range
    std::vector<qint64> m_high;
    std::vector<int> m_required; // the fields that may not be Null
    std::vector<quint32> m_seen; // per field: the row that last set it
    quint32 m_rowStamp = 0;
    std::vector<RawTexts> m_rawTexts; // per field, for text fields
    // Per field of other kinds: the last text read and its string, so that
    // repeated texts share one string.
    std::vector<std::string> m_lastRaw;
    std::vector<QString> m_lastText;
};

void Reader::failAt(size_t offset, const QString& what) const
{
    // Line and column (in characters) of a byte offset in the original text.
    offset = std::min(offset, size_t(m_text.size()));
    const char* data = m_text.data();
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (data[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    int column = 1;
    for (size_t i = lineStart; i < offset; ++i) {
        if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80)
            ++column;
    }
    throw EDatabaseError(
        QStringLiteral("Record set XML, line %1, column %2: %3").arg(line).arg(column).arg(what));
}

// A character of U+1000 to U+CFFF or U+E000 to U+EFFF (a lead byte E1 to
// EC or EE, two continuation bytes): always well-formed and allowed, with
// no exceptions to look for such as surrogates or U+FFFE.
inline bool isPlainThreeByte(const unsigned char* p)
{
    return (unsigned(p[0] - 0xE1) < 12 || p[0] == 0xEE) && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80;
}

// Sixteen bytes as one vector (GCC and Clang make SSE2 or NEON of it): a
// lane is 0xFF where its byte needs a look from the character check (a
// control character other than tab, line feed and carriage return, '&', a
// byte of a longer character), else 0. Exact in each lane, so that the
// line breaks and tabs between rows pass at full speed.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 bytesToLookAt(const char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return Bytes16((v >= 0x80) | ((v < 0x20) & (v != '\t') & (v != '\n') & (v != '\r')) | (v == '&'));
}

// Before parsing: the text must be well-formed UTF-8 of characters that
// XML allows, and every reference must be one of the five predefined
// entities or a character reference to an allowed character; the parser
// would pass other forms through or cut a value at a reference to U+0000.
// Sixteen bytes at a time over plain ASCII, byte by byte from the first
// byte that needs a look. The rows are checked value by value as they are
// read (runFast), so the document is not read a second time for it.
void Reader::checkCharacters(size_t from, size_t to) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text.data());
    const size_t n = size_t(m_text.size());
    size_t i = from;
    while (i < to) {
        if (i + 16 <= n) {
            const Bytes16 look = bytesToLookAt(m_text.data() + i);
            quint64 halves[2];
            std::memcpy(halves, &look, sizeof halves);
            if ((halves[0] | halves[1]) == 0) {
                i += 16;
                continue;
            }
            i += size_t(
                halves[0] != 0 ? std::countr_zero(halves[0]) / 8 : 8 + std::countr_zero(halves[1]) / 8);
            if (i >= to)
                break;
        }
        const unsigned char c = p[i];
        if (c == '&') {
            checkReference(i);
            ++i;
        } else if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                failAtCharacter(i);
            ++i;
        } else if (i + 3 <= n && isPlainThreeByte(p + i)) {
            // A run of them, the characters of Chinese text.
            do
                i += 3;
            while (i < to && i + 3 <= n && isPlainThreeByte(p + i));
        } else {
            char32_t cp = 0;
            const int length = XmlText::utf8Sequence(p + i, n - i, &cp);
            if (length == 0 || !XmlText::isXmlChar(cp))
                failAtCharacter(i);
            i += size_t(length);
        }
    }
}

void Reader::checkReference(size_t i) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text.data());
    const size_t n = size_t(m_text.size());
    size_t end = i + 1;
    while (end < n && end - i < 12 && p[end] != ';')
        ++end;
    if (end >= n || p[end] != ';')
        failAt(i, QStringLiteral("'&' that starts no reference"));
    const std::string_view ref(reinterpret_cast<const char*>(p + i + 1), end - i - 1);
    if (ref.size() > 1 && ref[0] == '#') {
        char32_t cp = 0;
        const bool hex = ref[1] == 'x';
        const std::string_view digits = ref.substr(hex ? 2 : 1);
        bool ok = !digits.empty() && digits.size() <= 8;
        for (char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0) {
                ok = false;
                break;
            }
            cp = cp * (hex ? 16 : 10) + char32_t(v);
        }
        if (!ok || !XmlText::isXmlChar(cp))
            failAt(i,
                QStringLiteral("character reference '&%1;' to no allowed character")
                    .arg(QString::fromLatin1(ref.data(), qsizetype(ref.size()))));
    } else if (ref != "amp" && ref != "lt" && ref != "gt" && ref != "quot" && ref != "apos") {
        failAt(i,
            QStringLiteral("unknown entity '&%1;'")
                .arg(QString::fromLatin1(ref.data(), qsizetype(ref.size()))));
    }
}

void Reader::failAtCharacter(size_t i) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(m_text.data());
    if (p[i] < 0x80)
        failAt(i, QStringLiteral("control character U+%1").arg(uint(p[i]), 4, 16, QLatin1Char('0')));
    char32_t cp = 0;
    if (XmlText::utf8Sequence(p + i, size_t(m_text.size()) - i, &cp) == 0)
        failAt(i, QStringLiteral("invalid UTF-8"));
    failAt(
        i, QStringLiteral("character U+%1 that XML does not allow").arg(uint(cp), 4, 16, QLatin1Char('0')));
}

void Reader::checkDepth(const pugi::xml_node& root) const
{
    // Iterative, so that a hostile depth cannot exhaust the stack here.
    pugi::xml_node node = root;
    int depth = 0;
    while (node) {
        if (node.first_child()) {
            node = node.first_child();
            if (++depth > maxDepth)
                failAt(node, QStringLiteral("elements nested more than %1 deep").arg(maxDepth));
            continue;
        }
        while (node && !node.next_sibling() && node != root) {
            node = node.parent();
            --depth;
        }
        if (!node || node == root)
            break;
        node = node.next_sibling();
    }
}

QByteArray Reader::namespaceOf(const pugi::xml_node& element, std::string_view prefix) const
{
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    QByteArray declaration = prefix.empty() ? QByteArray("xmlns")
                                            : "xmlns:" + QByteArray(prefix.data(), qsizetype(prefix.size()));
    for (pugi::xml_node e = element; e && e.type() == pugi::node_element; e = e.parent()) {
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            if (std::strcmp(a.name(), declaration.constData()) == 0)
                return QByteArray(a.value());
        }
    }
    return {};
}

bool Reader::isElement(const pugi::xml_node& node, const char* ns, const char* local) const
{
    if (node.type() != pugi::node_element)
        return false;
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    const std::string_view prefix
        = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    const std::string_view localName = colon == std::string_view::npos ? name : name.substr(colon + 1);
    return localName == local && namespaceOf(node, prefix) == ns;
}

const char* Reader::attribute(const pugi::xml_node& element, const char* ns, const char* local) const
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            if (ns == nullptr && name == local)
                return a.value();
            continue;
        }
        if (ns == nullptr || name.substr(colon + 1) != local)
            continue;
        if (namespaceOf(element, name.substr(0, colon)) == ns)
            return a.value();
    }
    return nullptr;
}

// name (null-terminated) equals expected; inline, as it runs for every value.

inline bool sameName(const char* name, const QByteArray& expected)
{
    const char* e = expected.constData();
    qsizetype i = 0;
    while (e[i] != 0 && name[i] == e[i])
        ++i;
    return e[i] == 0 && name[i] == 0;
}

bool isTrue(const char* value)
{
    return value
        && (std::strcmp(value, "true") == 0 || std::strcmp(value, "True") == 0
            || std::strcmp(value, "1") == 0);
}

FieldDef Reader::readField(const pugi::xml_node& at, int* number)
{
    FieldDef f;
    const char* name = attribute(at, nullptr, "name");
    if (!name || !*name)
        failAt(at, QStringLiteral("s:AttributeType without a name"));
    const char* realName = attribute(at, XmlText::rowsetNs, "name");
    f.name = QString::fromUtf8(realName && *realName ? realName : name);
    *number = -1;
    if (const char* n = attribute(at, XmlText::rowsetNs, "number")) {
        const std::optional<qint64> parsed = TextNumbers::parseInteger(std::string_view(n));
        if (!parsed || *parsed < 1 || *parsed > 100000)
            failAt(at,
                QStringLiteral("rs:number '%1' of field '%2' is not a field number")
                    .arg(QString::fromUtf8(n), f.name));
        *number = int(*parsed);
    }
    if (const char* nullable = attribute(at, XmlText::rowsetNs, "nullable"))
        f.nullable = isTrue(nullable);
    if (const char* maybenull = attribute(at, XmlText::rowsetNs, "maybenull"))
        f.nullable = f.nullable || isTrue(maybenull);
    f.hidden = isTrue(attribute(at, XmlText::rowsetNs, "hidden"));

    // The data type sits on an s:datatype child, or on the attribute type
    // itself in documents that leave the child out.
    pugi::xml_node typeNode = at;
    for (pugi::xml_node child = at.first_child(); child; child = child.next_sibling()) {
        if (isElement(child, XmlText::schemaNs, "datatype")) {
            typeNode = child;
            break;
        }
    }
    const auto typeAttribute = [&](const char* ns, const char* local) {
        const char* v = attribute(typeNode, ns, local);
        return v ? v : attribute(at, ns, local);
    };
    const std::string_view dtType
        = typeAttribute(XmlText::datatypeNs, "type") ? typeAttribute(XmlText::datatypeNs, "type") : "string";
    const char* dbTypeText = typeAttribute(XmlText::rowsetNs, "dbtype");
    const std::string_view dbType = dbTypeText ? dbTypeText : "";
    const bool fixed = isTrue(typeAttribute(XmlText::rowsetNs, "fixedlength"));
    const bool isLong = isTrue(typeAttribute(XmlText::rowsetNs, "long"));

    const auto number32 = [&](const char* ns, const char* local, int fallback) {
        const char* v = typeAttribute(ns, local);
        if (!v)
            return fallback;
        const std::optional<qint64> parsed = TextNumbers::parseInteger(std::string_view(v));
        if (!parsed || *parsed < 0 || *parsed > 0x7fffffff)
            failAt(typeNode,
                QStringLiteral("%1 '%2' of field '%3' is not a number")
                    .arg(QString::fromLatin1(local), QString::fromUtf8(v), f.name));
        return int(*parsed);
    };
    f.definedSize = number32(XmlText::datatypeNs, "maxLength", 0);
    f.precision = number32(XmlText::rowsetNs, "precision", 0);

    struct Mapping
    {
        const char* dtType;
        DataType type;
    };
    static const Mapping simple[] = {
        { "boolean", DataType::Boolean },
        { "i1", DataType::TinyInt },
        { "ui1", DataType::UnsignedTinyInt },
        { "i2", DataType::SmallInt },
        { "ui2", DataType::UnsignedSmallInt },
        { "int", DataType::Integer },
        { "i4", DataType::Integer },
        { "ui4", DataType::UnsignedInt },
        { "i8", DataType::BigInt },
        { "r4", DataType::Single },
        { "r8", DataType::Double },
        { "float", DataType::Double },
        { "date", DataType::DBDate },
        { "time", DataType::DBTime },
        { "time.tz", DataType::DBTime },
        { "uuid", DataType::Guid },
        { "fixed.14.4", DataType::Currency },
        { "char", DataType::WChar },
    };
    bool known = false;
    for (const Mapping& m : simple) {
        if (dtType == m.dtType) {
            f.type = m.type;
            known = true;
            break;
        }
    }
    if (!known) {
        if (dtType == "string") {
            if (dbType == "str")
                f.type = fixed ? DataType::Char : DataType::VarChar;
            else
                f.type = isLong ? DataType::LongVarWChar : (fixed ? DataType::WChar : DataType::VarWChar);
        } else if (dtType == "number") {
            if (dbType == "currency")
                f.type = DataType::Currency;
            else if (dbType == "decimal")
                f.type = DataType::Decimal;
            else if (dbType.empty() || dbType == "numeric" || dbType == "varnumeric")
                f.type = DataType::Numeric;
            else
                failAt(typeNode,
                    QStringLiteral("field '%1' has the unknown number type '%2'")
                        .arg(f.name, QString::fromUtf8(dbTypeText)));
        } else if (dtType == "dateTime" || dtType == "dateTime.tz") {
            f.type = dbType == "variantdate" ? DataType::Date : DataType::DBTimeStamp;
        } else if (dtType == "ui8") {
            f.type = DataType::BigInt;
        } else {
            failAt(typeNode,
                QStringLiteral("field '%1' has the type '%2', which is not supported")
                    .arg(f.name, QString::fromUtf8(dtType.data(), qsizetype(dtType.size()))));
        }
    }
    if (f.type == DataType::Currency)
        f.numericScale = 4;
    if (DataTypes::isBcd(f.type)) {
        f.numericScale = number32(XmlText::rowsetNs, "scale", 0);
        if (f.numericScale > Decimal::maxScale)
            failAt(typeNode,
                QStringLiteral("field '%1' has %2 decimals; at most %3 are supported")
                    .arg(f.name)
                    .arg(f.numericScale)
                    .arg(Decimal::maxScale));
    }
    if (!DataTypes::isText(f.type) || f.type == DataType::Guid)
        f.definedSize = 0; // the byte size of a fixed type says nothing more
    else if (f.definedSize == 1073741823 && f.type != DataType::VarChar)
        f.type = DataType::LongVarWChar;
    return f;
}

void Reader::readSchema(const pugi::xml_node& schema)
{
    pugi::xml_node elementType;
    for (pugi::xml_node child = schema.first_child(); child; child = child.next_sibling()) {
        if (isElement(child, XmlText::schemaNs, "ElementType")) {
            elementType = child;
            break;
        }
    }
    if (!elementType)
        failAt(schema, QStringLiteral("s:Schema without s:ElementType"));
    const char* rowName = attribute(elementType, nullptr, "name");
    if (!rowName || !*rowName)
        failAt(elementType, QStringLiteral("s:ElementType without a name"));
    m_rowName = rowName;

    std::vector<std::pair<int, FieldDef>> numbered;
    for (pugi::xml_node child = elementType.first_child(); child; child = child.next_sibling()) {
        if (!isElement(child, XmlText::schemaNs, "AttributeType"))
            continue;
        int number = -1;
        FieldDef f = readField(child, &number);
        const char* attributeName = attribute(child, nullptr, "name");
        if (m_fieldByAttribute.contains(attributeName))
            failAt(
                child, QStringLiteral("field '%1' is declared twice").arg(QString::fromUtf8(attributeName)));
        m_fieldByAttribute.insert(attributeName, int(numbered.size()));
        m_attributeNames.push_back(attributeName);
        numbered.emplace_back(number < 0 ? int(numbered.size()) + 1 : number, std::move(f));
    }
    // Fields come in rs:number order when the document gives numbers.
    std::vector<int> order(numbered.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return numbered[size_t(a)].first < numbered[size_t(b)].first; });
    std::vector<QByteArray> names(order.size());
    m_fieldByAttribute.clear();
    for (size_t i = 0; i < order.size(); ++i) {
        m_fields.push_back(numbered[size_t(order[i])].second);
        names[i] = m_attributeNames[size_t(order[i])];
        m_fieldByAttribute.insert(names[i], int(i));
    }
    m_attributeNames = std::move(names);
    for (const QByteArray& name : m_attributeNames) {
        m_attributeViews.emplace_back(name.constData(), size_t(name.size()));
        m_leads.push_back(' ' + name.toStdString() + "='");
    }
    m_leads.emplace_back(); // past the last field
    m_seen.assign(size_t(m_fields.size()), 0);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i].nullable)
            m_required.push_back(i);
    }
    for (const FieldDef& f : m_fields) {
        qint64 low = 0;
        qint64 high = 0;
        DataTypes::integerRange(f.type, &low, &high);
        m_low.push_back(low);
        m_high.push_back(high);
    }
    m_rawTexts.resize(size_t(m_fields.size()));
    m_lastRaw.resize(size_t(m_fields.size()));
    m_lastText.resize(size_t(m_fields.size()));
}

void Reader::store(int field, const char* value, size_t length, size_t offset)
{
    const FieldDef& f = m_fields[field];
    Column& column = m_store->columnToFill(field);
    const std::string_view text(value, length);
    const auto bad = [&](const char* what) {
        failAt(offset,
            QStringLiteral("the value '%1' of field '%2' is not %3")
                .arg(QString::fromUtf8(value, qsizetype(length)), f.name, QLatin1String(what)));
    };
    switch (column.kind()) {
    case Column::Kind::Int: {
        if (appendPlainInt(field, value, length))
            return;
        const std::optional<qint64> i = TextNumbers::parseInteger(text);
        if (!i || !inRange(field, *i))
            bad("an integer in the field's range");
        column.appendInt(*i);
        return;
    }
    case Column::Kind::Bool: {
        const std::optional<bool> b = TextNumbers::parseBool(text);
        if (!b)
            bad("a boolean");
        column.appendInt(*b ? 1 : 0);
        return;
    }
    case Column::Kind::Real: {
        const std::optional<double> d = TextNumbers::parseDouble(text);
        if (!d)
            bad("a number");
        column.appendReal(*d);
        return;
    }
    case Column::Kind::Decimal: {
        const std::optional<Decimal> d = Decimal::fromString(QString::fromLatin1(value, qsizetype(length)));
        const std::optional<Decimal> fitted
            = d ? TextNumbers::rescaleExact(*d, f.numericScale) : std::nullopt;
        if (!fitted)
            bad(qPrintable(QStringLiteral("a number with at most %1 decimals").arg(f.numericScale)));
        column.appendInt(fitted->units());
        return;
    }
    case Column::Kind::Date: {
        const std::optional<double> days = TextNumbers::parseDate(text);
        if (!days)
            bad("a date");
        column.appendReal(*days);
        return;
    }
    case Column::Kind::Text:
        column.appendTextId(m_rawTexts[size_t(field)].intern(text, false, column));
        return;
    case Column::Kind::Other:
        break;
    }
    std::string& last = m_lastRaw[size_t(field)];
    QString& lastText = m_lastText[size_t(field)];
    if (!sameBytes(last, std::string_view(value, length)) || lastText.isNull()) {
        last.assign(value, length);
        lastText = QString::fromUtf8(value, qsizetype(length));
    }
    column.append(Variant(lastText));
}

bool Reader::readRow(const pugi::xml_node& row)
{
    const int count = int(m_fields.size());
    ++m_rowStamp;
    bool declares = false;
    int next = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        int field = -1;
        // Attributes usually come in field order: try the next field first.
        if (next < count && sameName(name, m_attributeNames[size_t(next)])) {
            field = next;
        } else {
            if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':')) {
                declares = true;
                continue;
            }
            field = m_fieldByAttribute.value(QByteArray::fromRawData(name, qsizetype(std::strlen(name))), -1);
            if (field < 0)
                failAt(offsetOf(name),
                    QStringLiteral("attribute '%1' names no field of the record set")
                        .arg(QString::fromUtf8(name)));
        }
        if (m_seen[size_t(field)] == m_rowStamp)
            failAt(offsetOf(name),
                QStringLiteral("field '%1' is given twice in one row").arg(m_fields[field].name));
        m_seen[size_t(field)] = m_rowStamp;
        const char* value = a.value();
        store(field, value, std::strlen(value), offsetOf(value));
        next = field + 1;
    }
    for (int f = 0; f < count; ++f) {
        if (m_seen[size_t(f)] != m_rowStamp)
            m_store->columnToFill(f).appendNull(); // a missing attribute is Null
    }
    // A missing attribute is Null, which a field declared not nullable
    // cannot hold (the writer would refuse to write the row back).
    for (int f : m_required) {
        if (m_seen[size_t(f)] != m_rowStamp)
            failAt(row, QStringLiteral("field '%1' cannot be Null").arg(m_fields[f].name));
    }
    if (pugi::xml_node child = row.first_child())
        failAt(child, QStringLiteral("a row holds no elements or text"));
    return declares;
}

void Reader::readRows(const pugi::xml_node& parent, qsizetype* rows)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) {
            if (child.type() == pugi::node_comment || child.type() == pugi::node_pi)
                continue;
            failAt(child, QStringLiteral("text where rows are expected"));
        }
        // A row with the name and scope of a row already checked is a row
        // too; one that declares namespaces of its own is checked in full
        // afterwards (an element of that name that is no row is an error
        // here anyway).
        if (parent == m_rowScope && sameName(child.name(), m_rowQualifiedName)) {
            if (readRow(child) && !isElement(child, XmlText::rowNs, m_rowName.constData()))
                failAt(child,
                    QStringLiteral("unexpected element <%1> among the rows")
                        .arg(QString::fromUtf8(child.name())));
            ++*rows;
            continue;
        }
        if (isElement(child, XmlText::rowNs, m_rowName.constData())) {
            if (!readRow(child)) {
                m_rowQualifiedName = child.name();
                m_rowScope = parent;
            }
            ++*rows;
        } else if (isElement(child, XmlText::rowsetNs, "insert")
            || isElement(child, XmlText::rowsetNs, "update")) {
            // Pending inserts and updates: their rows are the record set's
            // current rows; an update's rs:original is the old value.
            readRows(child, rows);
        } else if (isElement(child, XmlText::rowsetNs, "delete")
            || isElement(child, XmlText::rowsetNs, "original")) {
            continue; // rows deleted or replaced
        } else {
            failAt(child,
                QStringLiteral("unexpected element <%1> among the rows")
                    .arg(QString::fromUtf8(child.name())));
        }
    }
}

pugi::xml_node Reader::parseTree()
{
    const unsigned flags = pugi::parse_default | pugi::parse_doctype;
    const pugi::xml_parse_result result
        = m_doc.load_buffer_inplace(m_buffer.data(), size_t(m_buffer.size()), flags, pugi::encoding_utf8);
    if (!result)
        failAt(original(size_t(result.offset)), QString::fromLatin1(result.description()));
    pugi::xml_node root;
    for (pugi::xml_node child = m_doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype)
            failAt(child, QStringLiteral("a document type declaration is not accepted"));
        if (child.type() == pugi::node_element) {
            if (root)
                failAt(child, QStringLiteral("a second root element"));
            root = child;
        }
    }
    if (!root)
        failAt(size_t(m_text.size()), QStringLiteral("no root element"));
    checkDepth(root);

    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (isElement(child, XmlText::schemaNs, "Schema")) {
            if (m_schema)
                failAt(child, QStringLiteral("a second s:Schema"));
            m_schema = child;
        } else if (isElement(child, XmlText::rowsetNs, "data")) {
            if (m_data)
                failAt(child, QStringLiteral("a second rs:data"));
            if (!m_schema)
                failAt(child, QStringLiteral("rs:data before s:Schema"));
            m_data = child;
        }
    }
    if (!m_schema)
        failAt(root, QStringLiteral("no s:Schema in the namespace ") + QLatin1String(XmlText::schemaNs));
    readSchema(m_schema);
    m_store = std::make_shared<RecordStore>(m_fields);
    return root;
}

RecordsetPtr Reader::parsed(qsizetype rows)
{
    m_store->addRows(rows);
    return Recordset::adopt(std::move(m_store));
}

RecordsetPtr Reader::runFull()
{
    m_buffer = QByteArray(m_text.data(), m_text.size());
    parseTree();
    qsizetype rows = 0;
    if (m_data) {
        // As many rows as the span of the rows holds rows as long as the first.
        const pugi::xml_node first = m_data.first_child();
        const pugi::xml_node second = first.next_sibling();
        const pugi::xml_node last = m_data.last_child();
        if (second && first.offset_debug() >= 0 && second.offset_debug() > first.offset_debug()) {
            const ptrdiff_t span = last.offset_debug() - first.offset_debug();
            const ptrdiff_t rowLength = second.offset_debug() - first.offset_debug();
            m_store->reserve(qsizetype(span / rowLength + 2) * 11 / 10);
        }
        readRows(m_data, &rows);
    }
    return parsed(rows);
}

namespace {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that may stand in an XML name (any byte of a multi-byte character
// among them).
constexpr std::array<bool, 256> nameBytes = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
    return table;
}();

inline bool isNameByte(char c)
{
    return nameBytes[static_cast<unsigned char>(c)];
}

bool isNameStart(char c)
{
    return isNameByte(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// An attribute value as XML reads it: references replaced (checkCharacters
// has made sure they are valid), literal tab, line feed and carriage return
// (a CR LF pair counting once) turned into blanks.
void normaliseAttribute(std::string_view raw, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += ' ';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (c == '\t' || c == '\n') {
            out += ' ';
        } else if (c == '&') {
            const size_t semicolon = raw.find(';', i);
            const std::string_view ref = raw.substr(i + 1, semicolon - i - 1);
            if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "amp")
                out += '&';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            else {
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                char32_t cp = 0;
                for (char d : ref.substr(hex ? 2 : 1))
                    cp = cp * (hex ? 16 : 10) + char32_t(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
                appendUtf8(out, cp);
            }
            i = semicolon;
        } else {
            out += c;
        }
    }
}

} // namespace

// Whether the bytes at p are the name followed by a byte that ends a name;
// avail bytes may be read at p.
inline bool nameAt(const char* p, size_t avail, std::string_view name)
{
    return avail > name.size() && sameBytes(p, name.data(), name.size()) && !isNameByte(p[name.size()]);
}

// The top bit of each byte of w that is below `bound` (at most 0x80),
// or equal to c; bits above the lowest one set may be false.
constexpr quint64 eachByte = 0x0101010101010101ULL;
inline quint64 bytesBelow(quint64 w, quint8 bound)
{
    return (w - eachByte * bound) & ~w & (eachByte * 0x80);
}
inline quint64 bytesEqual(quint64 w, char c)
{
    return bytesBelow(w ^ (eachByte * static_cast<unsigned char>(c)), 1);
}

// What a byte means inside an attribute value: 1 ends it or may (a quote,
// '<'), 2 makes it need normalising ('&', tab, line feed, carriage return).
constexpr std::array<quint8, 256> valueBytes = [] {
    std::array<quint8, 256> table {};
    table['\''] = table['"'] = table['<'] = 1;
    table['&'] = table['\t'] = table['\n'] = table['\r'] = 2;
    return table;
}();

bool Reader::scanRows(size_t begin, size_t end, const pugi::xml_node& data, qsizetype* rows)
{
    // t[end] is the '<' of the data element's end tag: scans that stop at
    // '<' need no bound.
    const char* t = m_text.data();
    const int count = int(m_fields.size());
    std::vector<Column::Kind> kinds;
    for (const Column& column : m_store->columns())
        kinds.push_back(column.kind());
    std::string_view rowName;
    std::string decoded;
    size_t i = begin;
    for (;;) {
        while (i < end && isBlank(t[i]))
            ++i;
        if (i >= end)
            return true;
        if (t[i] != '<')
            return false;
        const size_t nameStart = ++i;
        // The name of the rows before, compared in place; else read in full
        // and checked.
        if (!rowName.empty() && nameAt(t + i, end - i, rowName)) {
            i += rowName.size();
        } else {
            while (i < end && isNameByte(t[i]))
                ++i;
            const std::string_view name(t + nameStart, i - nameStart);
            if (!rowName.empty())
                return false;
            // The first row's name must be the row element in its namespace.
            const size_t colon = name.find(':');
            const std::string_view prefix
                = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
            const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            if (name.empty() || !isNameStart(name[0]) || local != std::string_view(m_rowName.constData())
                || namespaceOf(data, prefix) != XmlText::rowNs)
                return false;
            rowName = name;
        }
        ++m_rowStamp;
        int next = 0;
        int given = 0; // fields given, each once
        for (;;) {
            // The next field in the form the writer gives it, " name='", in
            // one compare; else the attribute read in full.
            const std::string& lead = next < count ? m_leads[size_t(next)] : m_leads.back();
            size_t attributeStart = i + 1;
            int field = -1;
            std::string_view attribute;
            char quote = '\'';
            if (next < count && end - i > lead.size() && sameBytes(t + i, lead.data(), lead.size())) {
                field = next;
                attribute = m_attributeViews[size_t(next)];
                i += lead.size();
            } else {
                const size_t blankStart = i;
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i + 1 < end && t[i] == '/' && t[i + 1] == '>') {
                    i += 2;
                    break;
                }
                if (i >= end || i == blankStart || !isNameStart(t[i]))
                    return false; // content, a missing blank or anything unusual
                attributeStart = i;
                while (i < end && isNameByte(t[i]))
                    ++i;
                attribute = std::string_view(t + attributeStart, i - attributeStart);
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i >= end || t[i] != '=')
                    return false;
                ++i;
                while (i < end && isBlank(t[i]))
                    ++i;
                if (i >= end || (t[i] != '\'' && t[i] != '"'))
                    return false;
                quote = t[i++];
            }
            if (attribute[0] == 'x' && sameBytes(attribute.substr(0, 5), "xmlns")
                && (attribute.size() == 5 || attribute[5] == ':'))
                return false; // a row with namespace declarations of its own
            const auto take = [&](int f) {
                if (m_seen[size_t(f)] == m_rowStamp)
                    failAt(attributeStart,
                        QStringLiteral("field '%1' is given twice in one row").arg(m_fields[f].name));
                m_seen[size_t(f)] = m_rowStamp;
                ++given;
                next = f + 1;
            };
            const size_t valueStart = i;
            if (field >= 0 && kinds[size_t(field)] == Column::Kind::Text) {
                // The plain value of the row before again (names come in
                // runs): no scan and no lookup.
                const std::string_view last = m_rawTexts[size_t(field)].lastPlain();
                if (!last.empty() && end - i > last.size() && t[i + last.size()] == quote
                    && sameBytes(t + i, last.data(), last.size())) {
                    take(field);
                    m_store->columnToFill(field).appendTextId(m_rawTexts[size_t(field)].lastId());
                    i += last.size() + 1;
                    continue;
                }
            }
            if (field >= 0 && kinds[size_t(field)] == Column::Kind::Int) {
                // Plain digits read as they are passed: no second scan.
                qint64 v = 0;
                const size_t digits = plainDigits(t + i, end - i, &v);
                if (digits > 0 && t[i + digits] == quote && inRange(field, v)) {
                    take(field);
                    m_store->columnToFill(field).appendInt(v);
                    i += digits + 1;
                    continue;
                }
            }
            bool plain = true;
            // Eight bytes at a time while none of them may end the value or
            // need normalising; then straight to the first that may (the
            // lowest byte flagged is always one).
            for (; i + 8 <= end; i += 8) {
                const quint64 w = load64(t + i);
                const quint64 flagged
                    = bytesBelow(w, 0x20) | bytesEqual(w, quote) | bytesEqual(w, '<') | bytesEqual(w, '&');
                if (flagged != 0) {
                    i += size_t(std::countr_zero(flagged) / 8);
                    break;
                }
            }
            for (;; ++i) {
                const quint8 meaning = valueBytes[static_cast<unsigned char>(t[i])];
                if (meaning == 0)
                    continue;
                if (meaning == 2) {
                    plain = false;
                    continue;
                }
                if (t[i] == quote)
                    break;
                if (t[i] == '<')
                    return false;
            }
            const size_t valueEnd = i++;
            checkCharacters(valueStart, valueEnd);
            if (field < 0) {
                field = m_fieldByAttribute.value(
                    QByteArray::fromRawData(attribute.data(), qsizetype(attribute.size())), -1);
                if (field < 0)
                    failAt(attributeStart,
                        QStringLiteral("attribute '%1' names no field of the record set")
                            .arg(QString::fromUtf8(attribute.data(), qsizetype(attribute.size()))));
            }
            take(field);
            const char* value = t + valueStart;
            size_t length = valueEnd - valueStart;
            if (!plain) {
                normaliseAttribute(std::string_view(value, length), decoded);
                value = decoded.data();
                length = decoded.size();
            }
            // The common kinds right here: text, and integers of up to nine
            // plain digits; the rest, and any fault, through store.
            Column& column = m_store->columnToFill(field);
            if (kinds[size_t(field)] == Column::Kind::Text) {
                column.appendTextId(
                    m_rawTexts[size_t(field)].intern(std::string_view(value, length), plain, column));
                continue;
            }
            if (kinds[size_t(field)] == Column::Kind::Int && appendPlainInt(field, value, length))
                continue;
            store(field, value, length, valueStart);
        }
        if (given != count) {
            for (int f : m_required) {
                if (m_seen[size_t(f)] != m_rowStamp)
                    return false; // the full reader tells where
            }
            for (int f = 0; f < count; ++f) {
                if (m_seen[size_t(f)] != m_rowStamp)
                    m_store->columnToFill(f).appendNull(); // a missing attribute is Null
            }
        }
        if (++*rows == 1) {
            // As many rows as the rest holds rows as long as the first.
            const size_t estimate = (end - i) / std::max<size_t>(i - nameStart, 1) * 11 / 10 + 1;
            m_store->reserve(qsizetype(estimate));
        }
    }
}

RecordsetPtr Reader::runFast()
{
    const std::string_view text(m_text.data(), size_t(m_text.size()));
    // The start tag of the data element: "data" after '<' or a prefix, then a
    // blank or '>'.
    size_t tagStart = std::string_view::npos;
    size_t rowsBegin = 0;
    for (size_t at = text.find("data"); at != std::string_view::npos; at = text.find("data", at + 4)) {
        if (at + 4 >= text.size() || !(isBlank(text[at + 4]) || text[at + 4] == '>'))
            continue;
        size_t p = at;
        while (p > 0 && isNameByte(text[p - 1]) && text[p - 1] != ':')
            --p;
        if (p != at)
            continue; // "...data" as the end of a longer name
        if (p > 0 && text[p - 1] == ':') {
            --p;
            while (p > 0 && isNameByte(text[p - 1]))
                --p;
        }
        if (p == 0 || text[p - 1] != '<')
            continue;
        tagStart = p - 1;
        // The end of the start tag, past quoted attribute values.
        char quote = 0;
        size_t k = at + 4;
        for (; k < text.size(); ++k) {
            if (quote) {
                if (text[k] == quote)
                    quote = 0;
            } else if (text[k] == '\'' || text[k] == '"') {
                quote = text[k];
            } else if (text[k] == '>') {
                break;
            }
        }
        if (k >= text.size() || text[k - 1] == '/')
            return nullptr; // an empty data element: nothing to gain
        rowsBegin = k + 1;
        break;
    }
    if (tagStart == std::string_view::npos)
        return nullptr;
    const std::string_view dataName
        = text.substr(tagStart + 1, text.find_first_of(" \t\r\n>", tagStart) - tagStart - 1);
    const std::string closing = "</" + std::string(dataName);
    const size_t rowsEnd = text.rfind(closing);
    if (rowsEnd == std::string_view::npos || rowsEnd < rowsBegin)
        return nullptr;

    m_buffer = QByteArray(text.data(), qsizetype(rowsBegin));
    m_buffer.append(text.data() + rowsEnd, qsizetype(text.size() - rowsEnd));
    m_gapAt = rowsBegin;
    m_gapSize = rowsEnd - rowsBegin;
    try {
        parseTree();
    } catch (const EDatabaseError&) {
        // The cut may have fallen where it does not belong (inside a
        // comment, say): the whole document decides.
        return nullptr;
    }
    // The element found by text must be the data element, and the rows
    // between its tags must all be plain rows.
    if (!m_data || size_t(m_data.offset_debug()) != tagStart + 1 || m_data.first_child())
        return nullptr;
    qsizetype rows = 0;
    try {
        // The rows' characters are checked as they are read: each value
        // (but one that repeats the row before's, or plain digits); the rest
        // of the rows is blanks and markup, every name of it compared with
        // the checked names of the schema.
        checkCharacters(0, rowsBegin);
        if (!scanRows(rowsBegin, rowsEnd, m_data, &rows))
            return nullptr;
        checkCharacters(rowsEnd, size_t(m_text.size()));
    } catch (const EDatabaseError&) {
        checkCharacters(0, size_t(m_text.size())); // a fault of the characters anywhere is the one told
        throw;
    }
    return parsed(rows);
}

RecordsetPtr Reader::run()
{
    if (m_text.size() >= 3 && std::memcmp(m_text.data(), "\xEF\xBB\xBF", 3) == 0)
        m_text = m_text.sliced(3);
    {
        // It checks the characters of the text as it reads, and all of
        // them before it gives a record set or a fault.
        Reader fast(m_text);
        if (RecordsetPtr rs = fast.runFast())
            return rs;
    }
    checkCharacters(0, size_t(m_text.size()));
    return runFull();
}

} // namespace

namespace RecordsetXml {

RecordsetPtr read(QByteArrayView utf8)
{
    Reader reader(utf8);
    return reader.run();
}

RecordsetPtr read(QStringView text)
{
    // A lone surrogate has no UTF-8 form: the conversion would put a
    // replacement character in its place without a word. Four code units
    // at a time pass when none is a surrogate; the line and column are
    // counted only for a fault.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    constexpr quint64 lows = 0x0001000100010001ULL;
    constexpr quint64 tops = 0x8000800080008000ULL;
    for (qsizetype i = 0; i < n;) {
        if (i + 4 <= n) {
            quint64 w = 0;
            std::memcpy(&w, p + i, sizeof w);
            // Lanes that are 0 once a surrogate's top five bits are cleared.
            const quint64 x = (w & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
            if (((x - lows) & ~x & tops) == 0) {
                i += 4;
                continue;
            }
        }
        if (!QChar::isSurrogate(p[i])) {
            ++i;
        } else if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            i += 2;
        } else {
            const QStringView before = text.first(i);
            const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
            throw EDatabaseError(QStringLiteral("Record set XML, line %1, column %2: a lone surrogate U+%3")
                                     .arg(before.count(u'\n') + 1)
                                     .arg(i - lineStart + 1)
                                     .arg(uint(p[i]), 4, 16, QLatin1Char('0')));
        }
    }
    const QByteArray utf8 = text.toUtf8();
    return read(QByteArrayView(utf8));
}

QByteArray write(const Recordset& recordset)
{
    RecordsetXmlWriter writer(recordset.fields());
    const qsizetype rows = recordset.recordCount();
    const int fields = recordset.fieldCount();
    for (qsizetype r = 0; r < rows; ++r) {
        writer.beginRow();
        for (int f = 0; f < fields; ++f)
            writer.addValue(recordset.valueAt(r, f));
        writer.endRow();
    }
    return writer.finish();
}

QString writeString(const Recordset& recordset)
{
    return QString::fromUtf8(write(recordset));
}

} // namespace RecordsetXml
