#include "host/service/ParamDocument.h"

#include <QRegularExpression>

#include <pugixml.hpp>

bool ParamDocument::parse(const QString& text, QString& error)
{
    m_values.clear();
    // XML allows no NUL, not even as a character reference; the parser would
    // decode "&#0;" and end the value there, so that "1101&#0;x" came out as
    // "1101" and named another record.
    static const QRegularExpression nulReference(QStringLiteral("&#(0+|[xX]0+);"));
    if (text.contains(QChar(0)) || text.contains(nulReference)) {
        error = QStringLiteral("参数文档格式错误：含有 NUL 字符");
        return false;
    }
    const QByteArray utf8 = text.toUtf8();
    pugi::xml_document doc;
    // The text is already decoded: an encoding named in its declaration
    // must not make the parser decode it again. Values are taken as written:
    // no end-of-line or white-space normalisation, so a value with line
    // breaks arrives as it was sent.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        utf8.constData(), size_t(utf8.size()), pugi::parse_cdata | pugi::parse_escapes, pugi::encoding_utf8);
    if (!parsed) {
        error = QStringLiteral("参数文档格式错误（第 %1 个字节处）：%2")
                    .arg(qint64(parsed.offset))
                    .arg(QString::fromUtf8(parsed.description()));
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    if (!root) {
        error = QStringLiteral("参数文档格式错误：没有根元素");
        return false;
    }
    for (const pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element)
            m_values.insert(QString::fromUtf8(child.name()), QString::fromUtf8(child.text().get()));
    }
    for (const pugi::xml_attribute attribute : root.attributes())
        m_values.insert(QString::fromUtf8(attribute.name()), QString::fromUtf8(attribute.value()));
    return true;
}
