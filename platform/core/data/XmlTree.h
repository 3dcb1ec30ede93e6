#pragma once

// Internal to the record-set XML reader: names and namespaces in pugixml's
// tree. Elements and attributes are matched by namespace URI, never by
// prefix.

#include <QByteArray>

#include <pugixml.hpp>

#include <string_view>

namespace XmlTree {

struct QualifiedName
{
    std::string_view prefix; // empty: none
    std::string_view local;
};
QualifiedName split(std::string_view name);

// The namespace a prefix (empty: the default namespace) stands for at an
// element; empty when none is declared.
QByteArray namespaceOf(const pugi::xml_node& element, std::string_view prefix);
bool isElement(const pugi::xml_node& node, const char* ns, const char* local);
// The value of an attribute given by namespace (nullptr: none) and local
// name; nullptr when the element does not have it.
const char* attribute(const pugi::xml_node& element, const char* ns, const char* local);
// true, True or 1.
bool isTrue(const char* value);

} // namespace XmlTree
