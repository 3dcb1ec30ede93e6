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
// would then name another record than the one it shows.
class ParamDocument
{
public:
    // Parses `text`. False, with a Chinese reason in `error`, when it is not
    // such a document.
    bool parse(const QString& text, QString& error);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }

private:
    QHash<QString, QString> m_values;
};
