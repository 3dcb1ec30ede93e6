/*
 * Reads a parameter document in one pass into two maps, root attributes and child element texts,
 * and merges them only when the reader has ended without an error. A failed parse therefore leaves
 * no values, neither old nor partial.
 */
#include "host/service/ParamDocument.h"

#include <QXmlStreamReader>

namespace {

// The reader checks characters given by reference ("&#0;") but takes a lone
// surrogate in the text as it stands.
qsizetype firstLoneSurrogate(const QString& text)
{
    // A high surrogate followed by a low one is a valid pair and is stepped over whole; a
    // surrogate left over is the answer, as an index from 0.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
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
    if (const qsizetype at = firstLoneSurrogate(text); at >= 0) {
        error = QStringLiteral("参数文档格式错误（第 %1 个字符处）：含有 XML 不允许的字符").arg(at + 1);
        return false;
    }
    // The text is already decoded, so an encoding named in its declaration
    // is not applied again.
    QXmlStreamReader reader(text);
    QHash<QString, QString> attributes;
    QHash<QString, QString> elements;
    int depth = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (++depth == 1) {
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        } else {
            const QString name = reader.qualifiedName().toString();
            // Reads through the child's end tag, hence the manual step back to depth 1. Text
            // inside nested elements is dropped.
            elements.insert(name, reader.readElementText(QXmlStreamReader::SkipChildElements));
            --depth;
        }
    }
    if (reader.hasError()) {
        error = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && depth == 0
            ? QStringLiteral("参数文档格式错误：没有根元素")
            : QStringLiteral("参数文档格式错误（第 %1 行第 %2 列）：%3")
                  .arg(reader.lineNumber())
                  .arg(reader.columnNumber())
                  .arg(reader.errorString());
        return false;
    }
    m_values = elements;
    // Inserted last, so that an attribute replaces a child element of the same name.
    m_values.insert(attributes);
    return true;
}
