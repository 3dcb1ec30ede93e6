#pragma once

// Internal to the record-set XML reader: the schema of a document.

#include "platform/core/data/Recordset.h"

#include <QByteArray>
#include <QList>

#include <pugixml.hpp>

#include <functional>
#include <vector>

// The fields of an s:Schema, in rs:number order when the document gives
// numbers: names, types (XmlFieldTypes), sizes, decimals, whether each may
// be Null. A fault goes to failAt, which throws, with the node it names.
class XmlSchemaReader
{
public:
    using FailAt = std::function<void(const pugi::xml_node& node, const QString& what)>;
    explicit XmlSchemaReader(FailAt failAt) : m_failAt(std::move(failAt)) { }

    struct Schema
    {
        QList<FieldDef> fields;
        std::vector<QByteArray> attributeNames; // the attribute that names each field in a row
        QByteArray rowName; // the row element's local name
    };
    Schema read(const pugi::xml_node& schema) const;

private:
    FieldDef readField(const pugi::xml_node& attributeType, int* number) const;
    [[noreturn]] void failAt(const pugi::xml_node& node, const QString& what) const
    {
        m_failAt(node, what);
        Q_UNREACHABLE();
    }

    FailAt m_failAt;
};
