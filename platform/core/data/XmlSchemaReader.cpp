/*
 * Turns the s:ElementType of a schema into field definitions and the attribute names that go with
 * them. read walks the s:AttributeType children, has readField build each definition, and then
 * sorts by number. Names are matched through XmlTree by namespace, and the type is settled by
 * XmlFieldTypes. The failure callback must throw: the code after each check uses the value as
 * valid.
 */
#include "platform/core/data/XmlSchemaReader.h"

#include "platform/core/data/TextNumbers.h"
#include "platform/core/data/XmlFieldTypes.h"
#include "platform/core/data/XmlText.h"
#include "platform/core/data/XmlTree.h"

#include <QSet>

#include <algorithm>

using XmlTree::attribute;
using XmlTree::isElement;
using XmlTree::isTrue;

// Sets *number to -1 when the document gives none, which leaves the numbering to read.
FieldDef XmlSchemaReader::readField(const pugi::xml_node& at, int* number) const
{
    FieldDef f;
    const char* name = attribute(at, nullptr, "name");
    if (!name || !*name)
        failAt(at, QStringLiteral("s:AttributeType without a name"));
    const char* realName = attribute(at, XmlText::rowsetNs, "name");
    // rs:name holds the field's real name when the attribute name is a substitute; an empty one
    // counts as missing.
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
    // Either attribute can make the field nullable; rs:maybenull never takes back what rs:nullable
    // granted.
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
    // Looks on the s:datatype child first and then on the attribute type, one attribute at a time,
    // so a document may split them between the two.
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

    // A missing attribute gives the fallback, but one that is present must be a whole number from
    // 0 to 0x7fffffff, which keeps the cast to int exact.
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

    const XmlFieldTypes::Read read = XmlFieldTypes::typeOf(dtType, dbType, fixed, isLong);
    // Both failures leave read.type empty; knownDtType decides whether the message blames the
    // rs:dbtype or the dt:type.
    if (!read.type && read.knownDtType)
        failAt(typeNode,
            QStringLiteral("field '%1' has the unknown %2 type '%3'")
                .arg(f.name, QString::fromUtf8(dtType.data(), qsizetype(dtType.size())),
                    QString::fromUtf8(dbType.data(), qsizetype(dbType.size()))));
    if (!read.type)
        failAt(typeNode,
            QStringLiteral("field '%1' has the type '%2', which is not supported")
                .arg(f.name, QString::fromUtf8(dtType.data(), qsizetype(dtType.size()))));
    f.type = *read.type;
    if (f.type == DataType::Currency)
        f.numericScale = 4;
    if (DataTypes::isBcd(f.type)) {
        // The scale is checked here, before the definition is used, so that no field asks for more
        // decimals than Decimal can hold.
        f.numericScale = number32(XmlText::rowsetNs, "scale", 0);
        if (f.numericScale > Decimal::maxScale)
            failAt(typeNode,
                QStringLiteral("field '%1' has %2 decimals; at most %3 are supported")
                    .arg(f.name)
                    .arg(f.numericScale)
                    .arg(Decimal::maxScale));
    }
    // The type must be final before this step, as it decides whether dt:maxLength is kept. A text
    // field of exactly 1073741823 becomes LongVarWChar even without rs:long, except for VarChar.
    if (!DataTypes::isText(f.type) || f.type == DataType::Guid)
        f.definedSize = 0; // the byte size of a fixed type says nothing more
    else if (f.definedSize == 1073741823 && f.type != DataType::VarChar)
        f.type = DataType::LongVarWChar;
    return f;
}

XmlSchemaReader::Schema XmlSchemaReader::read(const pugi::xml_node& schema) const
{
    pugi::xml_node elementType;
    // The first s:ElementType is taken; later ones are not looked at.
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
    Schema read;
    read.rowName = rowName;

    std::vector<std::pair<int, FieldDef>> numbered;
    std::vector<QByteArray> attributeNames;
    QSet<QByteArray> declared;
    for (pugi::xml_node child = elementType.first_child(); child; child = child.next_sibling()) {
        // Other children, such as comments or s:extends, are passed over and take no number.
        if (!isElement(child, XmlText::schemaNs, "AttributeType"))
            continue;
        int number = -1;
        FieldDef f = readField(child, &number);
        const char* attributeName = attribute(child, nullptr, "name");
        // Duplicates are judged by the attribute name, not by rs:name, because it is the attribute
        // that finds a field's value in a row. readField has already refused a missing or empty
        // name.
        if (declared.contains(attributeName))
            failAt(
                child, QStringLiteral("field '%1' is declared twice").arg(QString::fromUtf8(attributeName)));
        declared.insert(attributeName);
        attributeNames.push_back(attributeName);
        // A field without a number gets its place in the document, counted from 1. Three fields
        // numbered 3, none and 1 get the keys 3, 2 and 1 and so come out in reverse.
        numbered.emplace_back(number < 0 ? int(numbered.size()) + 1 : number, std::move(f));
    }
    // Fields come in rs:number order when the document gives numbers.
    std::vector<int> order(numbered.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Sorting indices keeps the two parallel vectors in step: entry i of fields and of
    // attributeNames is the same field. Being stable, the sort leaves equal numbers in document
    // order.
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return numbered[size_t(a)].first < numbered[size_t(b)].first; });
    for (int i : order) {
        read.fields.push_back(numbered[size_t(i)].second);
        read.attributeNames.push_back(attributeNames[size_t(i)]);
    }
    return read;
}
