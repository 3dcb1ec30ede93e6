#include "platform/core/data/RecordsetXml.h"

#include "platform/core/Errors.h"
#include "platform/core/data/ByteScan.h"
#include "platform/core/data/RowBuilder.h"
#include "platform/core/data/RowScanner.h"
#include "platform/core/data/XmlCharacters.h"
#include "platform/core/data/XmlSchemaReader.h"
#include "platform/core/data/XmlText.h"
#include "platform/core/data/XmlTree.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using ByteScan::isBlank;
using ByteScan::isNameByte;
using XmlTree::isElement;
using XmlTree::namespaceOf;

constexpr int maxDepth = 32; // the format needs 5 levels

// The reader of one document: pugixml's tree for all but the rows, which
// RowScanner reads straight from the text when they are plain, else the
// tree for them too; the schema's fields, and the rows through one
// RowBuilder.
class Reader
{
public:
    // target: the store the rows are added to, nullptr for a new one.
    explicit Reader(QByteArrayView utf8, std::shared_ptr<RecordStore> target = nullptr,
        std::vector<TextInterner>* targetTexts = nullptr)
        : m_text(utf8.data(), size_t(utf8.size())), m_target(std::move(target)), m_targetTexts(targetTexts)
    {
    }

    RecordsetPtr run();

private:
    // The whole document through pugixml's tree.
    RecordsetPtr runFull();
    // pugixml parses the document without its rows, which are read straight
    // from the text; nullptr when the rows are not all in the plain form
    // (then the whole document goes through runFull).
    RecordsetPtr runFast();
    pugi::xml_node parseTree();

    [[noreturn]] void failAt(size_t offset, const QString& what) const;
    [[noreturn]] void failAt(const pugi::xml_node& node, const QString& what) const
    {
        failAt(original(size_t(std::max<ptrdiff_t>(node.offset_debug(), 0))), what);
    }
    // The offset in the original text of an offset in the parsed buffer,
    // which lacks the rows in the fast path.
    size_t original(size_t offset) const { return offset >= m_gapAt ? offset + m_gapSize : offset; }
    size_t offsetOf(const char* p) const { return original(size_t(p - m_buffer.constData())); }

    // Checks the characters of the text from `from` to `to`, both where a
    // character begins.
    void checkCharacters(size_t from, size_t to) const;
    // What XML forbids and pugixml lets pass, and depth, node by node.
    void checkTree(const pugi::xml_node& root) const;
    void checkNode(const pugi::xml_node& node) const;
    // Whether a qualified name is the rows' element in its namespace, in
    // the scope of the data element.
    bool isRowName(std::string_view name) const;
    void readRows(const pugi::xml_node& parent);
    // Adds the row; true when the row declares namespaces.
    bool readRow(const pugi::xml_node& row);

    std::string_view m_text;
    QByteArray m_buffer;
    pugi::xml_document m_doc;
    size_t m_gapAt = size_t(-1);
    size_t m_gapSize = 0;
    pugi::xml_node m_schema;
    pugi::xml_node m_data;

    QByteArray m_rowName; // the row element's local name
    // Rows are usually all written with one qualified name; its namespace is
    // checked once.
    QByteArray m_rowQualifiedName;
    pugi::xml_node m_rowScope;
    std::shared_ptr<RecordStore> m_target;
    std::vector<TextInterner>* m_targetTexts;
    std::optional<RowBuilder> m_rows;
};

// What a run of the reader gives: a new record set, or for rows added to a
// store the store's own (a record set made over it would cost a pass over
// every row it holds).
RecordsetPtr finishRows(RowBuilder& rows, const std::shared_ptr<RecordStore>& target)
{
    if (!target)
        return rows.finish();
    rows.finishAppend();
    static const RecordsetPtr added = Recordset::create({});
    return added;
}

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

void Reader::checkCharacters(size_t from, size_t to) const
{
    const size_t fault = XmlCharacters::firstFault(m_text, from, to);
    if (fault != XmlCharacters::none)
        failAt(fault, XmlCharacters::faultAt(m_text, fault));
}

void Reader::checkNode(const pugi::xml_node& node) const
{
    switch (node.type()) {
    case pugi::node_element:
        // A raw '<' in a value, which the parser takes as a character:
        // looked for in the original text of each value.
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* value = a.value();
            if (value < m_buffer.constData() || value >= m_buffer.constData() + m_buffer.size())
                continue; // an empty value pugixml keeps outside the buffer
            const size_t start = offsetOf(value);
            const char quote = m_text[start - 1];
            for (size_t i = start; i < m_text.size() && m_text[i] != quote; ++i) {
                if (m_text[i] == '<')
                    failAt(i,
                        QStringLiteral("'<' in the value of attribute '%1'")
                            .arg(QString::fromUtf8(a.name())));
            }
        }
        break;
    case pugi::node_declaration:
        if (node.parent() != m_doc || node != m_doc.first_child() || node.offset_debug() != 2)
            failAt(node, QStringLiteral("an XML declaration that does not start the document"));
        break;
    case pugi::node_comment: {
        const std::string_view text = node.value();
        if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
            failAt(original(size_t(node.offset_debug()) - 4), QStringLiteral("'--' inside a comment"));
        break;
    }
    default:
        break;
    }
}

bool Reader::isRowName(std::string_view name) const
{
    const XmlTree::QualifiedName q = XmlTree::split(name);
    return q.local == std::string_view(m_rowName.constData())
        && namespaceOf(m_data, q.prefix) == XmlText::rowNs;
}

void Reader::checkTree(const pugi::xml_node& root) const
{
    // Iterative, so that a hostile depth cannot exhaust the stack here.
    pugi::xml_node node = root;
    int depth = 0;
    while (node) {
        checkNode(node);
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

// name (null-terminated) equals expected; inline, as it runs for every value.
inline bool sameName(const char* name, const QByteArray& expected)
{
    const char* e = expected.constData();
    qsizetype i = 0;
    while (e[i] != 0 && name[i] == e[i])
        ++i;
    return e[i] == 0 && name[i] == 0;
}

bool Reader::readRow(const pugi::xml_node& row)
{
    RowBuilder& rows = *m_rows;
    const int count = rows.fieldCount();
    rows.beginRow();
    bool declares = false;
    int next = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        int field = -1;
        // Attributes usually come in field order: try the next field first.
        if (next < count && sameName(name, rows.attributeName(next))) {
            field = next;
        } else {
            if (std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':')) {
                declares = true;
                continue;
            }
            field = rows.fieldNamed(name, offsetOf(name));
        }
        rows.take(field, offsetOf(name));
        const char* value = a.value();
        rows.addValue(field, value, false, offsetOf(value));
        next = field + 1;
    }
    // A missing attribute is Null, which a field declared not nullable
    // cannot hold (the writer would refuse to write the row back).
    if (const int missing = rows.endRow(); missing >= 0)
        failAt(row, QStringLiteral("field '%1' cannot be Null").arg(rows.field(missing).name));
    if (pugi::xml_node child = row.first_child())
        failAt(child, QStringLiteral("a row holds no elements or text"));
    return declares;
}

void Reader::readRows(const pugi::xml_node& parent)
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
            continue;
        }
        if (isElement(child, XmlText::rowNs, m_rowName.constData())) {
            if (!readRow(child)) {
                m_rowQualifiedName = child.name();
                m_rowScope = parent;
            }
        } else if (isElement(child, XmlText::rowsetNs, "insert")
            || isElement(child, XmlText::rowsetNs, "update")) {
            // Pending inserts and updates: their rows are the record set's
            // current rows; an update's rs:original is the old value.
            readRows(child);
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
    // Comments, declarations and text outside the root as nodes, so that
    // checkTree sees them.
    const unsigned flags = pugi::parse_default | pugi::parse_doctype | pugi::parse_comments
        | pugi::parse_declaration | pugi::parse_pi | pugi::parse_fragment;
    const pugi::xml_parse_result result
        = m_doc.load_buffer_inplace(m_buffer.data(), size_t(m_buffer.size()), flags, pugi::encoding_utf8);
    if (!result)
        failAt(original(size_t(result.offset)), QString::fromLatin1(result.description()));
    pugi::xml_node root;
    for (pugi::xml_node child = m_doc.first_child(); child; child = child.next_sibling()) {
        checkNode(child);
        if (child.type() == pugi::node_doctype)
            failAt(child, QStringLiteral("a document type declaration is not accepted"));
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            size_t at = original(size_t(child.offset_debug()));
            while (at < m_text.size() && isBlank(m_text[at]))
                ++at;
            failAt(at,
                root ? QStringLiteral("text after the root element")
                     : QStringLiteral("text before the root element"));
        }
        if (child.type() == pugi::node_element) {
            if (root)
                failAt(child, QStringLiteral("a second root element"));
            root = child;
        }
    }
    if (!root)
        failAt(size_t(m_text.size()), QStringLiteral("no root element"));
    checkTree(root);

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
    XmlSchemaReader::Schema schema = XmlSchemaReader([this](const pugi::xml_node& node, const QString& what) {
        failAt(node, what);
    }).read(m_schema);
    m_rowName = schema.rowName;
    auto fail = [this](size_t offset, const QString& what) { failAt(offset, what); };
    if (!m_target) {
        m_rows.emplace(std::move(schema.fields), std::move(schema.attributeNames), fail);
    } else {
        if (schema.fields != m_target->fields())
            failAt(m_schema, QStringLiteral("the fields differ from those of the record set added to"));
        m_rows.emplace(m_target, std::move(schema.attributeNames), fail, m_targetTexts);
    }
    return root;
}

RecordsetPtr Reader::runFull()
{
    m_buffer = QByteArray(m_text.data(), qsizetype(m_text.size()));
    parseTree();
    if (m_data) {
        // As many rows as the span of the rows holds rows as long as the first.
        const pugi::xml_node first = m_data.first_child();
        const pugi::xml_node second = first.next_sibling();
        const pugi::xml_node last = m_data.last_child();
        if (second && first.offset_debug() >= 0 && second.offset_debug() > first.offset_debug()) {
            const ptrdiff_t span = last.offset_debug() - first.offset_debug();
            const ptrdiff_t rowLength = second.offset_debug() - first.offset_debug();
            m_rows->reserve(qsizetype(span / rowLength + 2) * 11 / 10);
        }
        readRows(m_data);
    }
    return finishRows(*m_rows, m_target);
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
    try {
        // The rows' characters are checked as they are read: each value
        // (but one that repeats the row before's, or plain digits); the rest
        // of the rows is blanks and markup, every name of it compared with
        // the checked names of the schema.
        checkCharacters(0, rowsBegin);
        RowScanner scanner(
            text, *m_rows, [this](size_t offset, const QString& what) { failAt(offset, what); },
            [this](std::string_view name) { return isRowName(name); });
        if (!scanner.scan(rowsBegin, rowsEnd))
            return nullptr;
        checkCharacters(rowsEnd, size_t(m_text.size()));
    } catch (const EDatabaseError&) {
        checkCharacters(0, size_t(m_text.size())); // a fault of the characters anywhere is the one told
        throw;
    }
    return finishRows(*m_rows, m_target);
}

RecordsetPtr Reader::run()
{
    if (m_text.starts_with("\xEF\xBB\xBF"))
        m_text.remove_prefix(3);
    {
        // It checks the characters of the text as it reads, and all of
        // them before it gives a record set or a fault.
        Reader fast(QByteArrayView(m_text.data(), qsizetype(m_text.size())), m_target, m_targetTexts);
        if (RecordsetPtr rs = fast.runFast())
            return rs;
    }
    if (m_target)
        m_target->dropUnfinishedRows(); // what the fast scan took before it gave up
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

} // namespace RecordsetXml

void appendXmlRows(
    const std::shared_ptr<RecordStore>& store, QByteArrayView utf8, std::vector<TextInterner>& texts)
{
    try {
        Reader(utf8, store, &texts).run();
    } catch (...) {
        store->dropUnfinishedRows();
        throw;
    }
}
