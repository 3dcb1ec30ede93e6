#pragma once

#include <QHash>
#include <QString>

// The named string values of a business method's parameter document: the
// root element's attributes (<param ywlb="1"/>) or, for a document written
// with child elements, their text (<param><ywlb>1</ywlb></param>); an
// attribute wins when a name is given both ways.
class ParamDocument
{
public:
    // Parses `text`. False, with a Chinese reason in `error`, when it is no
    // well-formed XML or has no root element.
    bool parse(const QString& text, QString& error);

    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const { return m_values.value(name); }

private:
    QHash<QString, QString> m_values;
};
