/*
 * Turns the text into a name-to-value map in two stages: plain scans for size, "=" signs and lone
 * surrogates, then one pass of a streaming XML reader steered by the nesting depth. Root
 * attributes and child texts gather in two local maps. They reach m_values only once the reader
 * has ended without error, so a refused document leaves the object empty, without values of an
 * earlier parse.
 */
#include "host/service/ParamDocument.h"

#include <QXmlStreamReader>

namespace {

// The reader checks characters given by reference ("&#0;") but takes a lone
// surrogate in the text as it stands.
qsizetype firstLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is stepped over whole; a high surrogate at the very end has no partner and
        // is reported below.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

} // namespace

bool ParamDocument::parse(const QString& text, QString& error)
{
    m_values.clear();
    if (text.size() > kMaxChars) {
        error = QStringLiteral("参数文档过大：有 %1 个字符，最多 %2 个").arg(text.size()).arg(kMaxChars);
        return false;
    }
    // Each attribute has its "=": a bound on them bounds the reader's check
    // of attributes given twice, which compares every pair.
    if (text.count(u'=') > kMaxAttributes) {
        // An "=" inside a value or text counts too: <param a="x=y"/> counts two.
        error = QStringLiteral("参数文档中的属性过多：最多 %1 个").arg(kMaxAttributes);
        return false;
    }
    if (const qsizetype at = firstLoneSurrogate(text); at >= 0) {
        error = QStringLiteral("参数文档格式错误（第 %1 个字符处）：含有 XML 不允许的字符").arg(at + 1);
        return false;
    }
    // The text is already decoded, so an encoding named in its declaration
    // is not applied again.
    QXmlStreamReader reader(text);
    QHash<QString, QString> attributes;
    QHash<QString, QString> elements;
    QString element; // the child element being read
    QString value;
    int depth = 0;
    const auto refuse = [&error, &reader](const QString& why) {
        error = QStringLiteral("参数文档格式错误（第 %1 行第 %2 列）：%3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(why);
        return false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth == 1) {
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            } else if (depth == 2) {
                element = reader.qualifiedName().toString();
                // A name enters `elements` at its end tag; as nested elements are refused, an
                // earlier sibling is already there.
                if (elements.contains(element))
                    return refuse(QStringLiteral("参数「%1」出现了不止一次").arg(element));
                value.clear();
            } else {
                return refuse(QStringLiteral("参数「%1」中含有元素「%2」，参数只能是文本")
                                  .arg(element, reader.qualifiedName().toString()));
            }
            break;
        case QXmlStreamReader::EndElement:
            // Compares the depth before lowering it: </km> in <param><km>1</km></param> finds 2
            // and stores, </param> finds 1 and does not. <km/> is stored with an empty value.
            if (depth-- == 2)
                elements.insert(element, value);
            break;
        case QXmlStreamReader::Characters:
            // Appends, since one element's text can come in several pieces, for instance around a
            // CDATA section.
            if (depth == 2)
                value += reader.text();
            else if (depth == 1 && !reader.isWhitespace())
                return refuse(QStringLiteral("根元素中含有参数以外的文本"));
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        // Empty text ends early at depth 0; "<param>" ends early at depth 1 and gets the position
        // and the reader's own message.
        error = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && depth == 0
            ? QStringLiteral("参数文档格式错误：没有根元素")
            : QStringLiteral("参数文档格式错误（第 %1 行第 %2 列）：%3")
                  .arg(reader.lineNumber())
                  .arg(reader.columnNumber())
                  .arg(reader.errorString());
        return false;
    }
    m_values = elements;
    // Must follow the elements, as insert replaces equal names: <param km="1"><km>2</km></param>
    // gives "1".
    m_values.insert(attributes);
    return true;
}
