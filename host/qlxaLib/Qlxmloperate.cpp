/*
 * Parses XML into a pugixml document, sets and reads its contents by slash-separated paths, and
 * writes it back as raw text without a declaration. The constructor throws unless the text parses
 * and has a root element, which the path methods start from. Paths begin below that root, so an
 * empty path means the root itself. SetElement creates the elements missing on its way, while
 * GetElementAttr changes nothing and answers null for what it cannot find.
 */
#include "module/host/Qlxmloperate.h"

#include "platform/core/Errors.h"

#include <pugixml.hpp>

#include <sstream>

struct TDOMDocument::Impl
{
    pugi::xml_document doc;
};

namespace {

// XML 1.0 names, restricted to what pugixml writes back unchanged: a letter,
// "_" or ":" first, then letters, digits, ".", "-", "_", ":"; any character
// beyond ASCII counts as a letter.
bool isXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool start = c.isLetter() || c == u'_' || c == u':';
        const bool rest = start || c.isDigit() || c == u'.' || c == u'-' || c.unicode() == 0xB7;
        if (i == 0 ? !start : !rest)
            return false;
    }
    return true;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

QStringList pathSteps(const QString& path)
{
    // Empty parts are skipped: "/a//b/" gives the steps a and b, and "/" gives none.
    return path.split(u'/', Qt::SkipEmptyParts);
}

pugi::xml_node nthChild(pugi::xml_node parent, const QByteArray& name, int index)
{
    // Counts from zero among children of this name alone: under the children a, b, a, the name a
    // with index 1 gives the third child.
    int seen = 0;
    for (pugi::xml_node child = parent.child(name.constData()); child;
         child = child.next_sibling(name.constData())) {
        if (seen++ == index)
            return child;
    }
    return pugi::xml_node();
}

} // namespace

Variant GetVarValue(const TVarRec& element)
{
    if (element.isObject() || element.isNil())
        return Variant::null();
    return element.value();
}

QString TDOMDocument::xml() const
{
    std::ostringstream out;
    d->doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

TXMLOperator::TXMLOperator(const QString& xmlText)
{
    m_document.d = std::make_shared<TDOMDocument::Impl>();
    const QByteArray text = utf8(xmlText);
    const pugi::xml_parse_result parsed = m_document.d->doc.load_buffer(
        text.constData(), static_cast<size_t>(text.size()), pugi::parse_default, pugi::encoding_utf8);
    // The offset is zero-based and counts UTF-8 bytes, so after non-ASCII text it differs from the
    // position in the QString.
    if (!parsed)
        throw QlError(QStringLiteral("XML 文档无法解析（第 %1 个字节处）：%2")
                          .arg(parsed.offset + 1)
                          .arg(QString::fromUtf8(parsed.description())));
    if (!m_document.d->doc.document_element())
        throw QlError(QStringLiteral("XML 文档没有根元素"));
}

void TXMLOperator::SetElement(
    const QString& path, const QStringList& names, const QStringList& values, const QString& text, int index)
{
    if (names.size() != values.size())
        throw QlError(QStringLiteral("XML 元素的名称与值个数不同（%1 个名称，%2 个值）")
                          .arg(names.size())
                          .arg(values.size()));
    for (const QString& name : names) {
        if (!isXmlName(name))
            throw QlError(QStringLiteral("“%1”不能用作 XML 属性名").arg(name));
    }
    for (const QString& value : values) {
        // pugixml takes the value as a C string, so a null character would silently cut it short.
        if (value.contains(QChar(u'\0')))
            throw QlError(QStringLiteral("XML 属性值中不能含有空字符"));
    }
    if (!text.isEmpty() && text.contains(QChar(u'\0')))
        throw QlError(QStringLiteral("XML 元素文本中不能含有空字符"));

    const QStringList steps = pathSteps(path);
    for (const QString& step : steps) {
        if (!isXmlName(step))
            throw QlError(QStringLiteral("“%1”不能用作 XML 元素名").arg(step));
    }

    // Validation comes first, so a refused call leaves the document as it was.
    pugi::xml_node node = m_document.d->doc.document_element();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QByteArray name = utf8(steps.at(i));
        // The index applies to the last step alone; earlier steps take the first element of their
        // name. Path a/b with index 2 means the third b in the first a.
        const int wanted = i + 1 == steps.size() ? index : 0;
        pugi::xml_node child = nthChild(node, name, wanted);
        // Fills up with empty siblings until the wanted one exists: with one b present and index
        // 2, two more are appended.
        while (!child) {
            node.append_child(name.constData());
            child = nthChild(node, name, wanted);
        }
        node = child;
    }

    // An attribute already present is overwritten in place, so a name listed twice ends up with
    // its last value.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = utf8(names.at(i));
        pugi::xml_attribute attr = node.attribute(name.constData());
        if (!attr)
            attr = node.append_attribute(name.constData());
        attr.set_value(utf8(values.at(i)).constData());
    }
    // Empty text means the element keeps the text it has, so a call can change attributes alone.
    if (!text.isEmpty())
        node.text().set(utf8(text).constData());
}

Variant TXMLOperator::GetElementAttr(const QString& path, const QString& name, int index) const
{
    pugi::xml_node node = m_document.d->doc.document_element();
    const QStringList steps = pathSteps(path);
    // Follows the same index rule as SetElement, but stops at the first step that is not found.
    for (qsizetype i = 0; i < steps.size() && node; ++i)
        node = nthChild(node, utf8(steps.at(i)), i + 1 == steps.size() ? index : 0);
    if (!node)
        return Variant::null();
    const pugi::xml_attribute attr = node.attribute(utf8(name).constData());
    // A missing attribute answers null, while one that is present but empty answers an empty
    // string, so callers can tell them apart.
    if (!attr)
        return Variant::null();
    return Variant(QString::fromUtf8(attr.value()));
}
