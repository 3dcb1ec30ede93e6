#pragma once

#include <QHash>
#include <QString>

// The named string values of a business method's parameter document: the
// root element's attributes (<param ywlb="1"/>) or, for a document written
// with child elements, their text (<param><ywlb>1</ywlb></param>); an
// attribute wins when a name is given both ways.
//
// Only a well-formed XML 1.0 document is read: one root element, each
// attribute once, and no character that XML does not allow (a NUL written as
// "&#0;", a control character, a lone surrogate). A lenient reader would cut
// "1002&#0;zzz" to "1002" or let the last of two "km" win, and a document
// would then name another record than the one it shows. For the same reason
// each child element comes once and holds text only: "<km>10<b>x</b>02</km>"
// is refused, not read as "1002"; nor does the root hold text of its own.
//
// A document is at most kMaxChars characters with at most kMaxAttributes
// attributes (the methods' documents have a few short values): a larger one
// is refused before it is read, so that no caller can make the reader work
// for long.
class ParamDocument
{
public:
    static constexpr qsizetype kMaxChars = 64 * 1024;
    static constexpr qsizetype kMaxAttributes = 256;

    // Parses `text`. False, with a Chinese reason in `error`, when it is not
    // such a document.
    bool parse(const QString& text, QString& error);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }

private:
    QHash<QString, QString> m_values;
};
