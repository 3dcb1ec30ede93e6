/*
 * Finds pugixml elements and attributes by namespace and local name. pugixml keeps names as
 * written, so prefixes are resolved here by searching the xmlns declarations, and a document may
 * choose its own prefixes.
 */
#include "platform/core/data/XmlTree.h"

#include <cstring>

namespace XmlTree {

QualifiedName split(std::string_view name)
{
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos)
        return { {}, name };
    return { name.substr(0, colon), name.substr(colon + 1) };
}

// Walks from the element outwards, so the nearest declaration wins. An empty prefix looks for the
// default xmlns; an undeclared one gives an empty result.
QByteArray namespaceOf(const pugi::xml_node& element, std::string_view prefix)
{
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    QByteArray declaration = prefix.empty() ? QByteArray("xmlns")
                                            : "xmlns:" + QByteArray(prefix.data(), qsizetype(prefix.size()));
    for (pugi::xml_node e = element; e && e.type() == pugi::node_element; e = e.parent()) {
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
            if (std::strcmp(a.name(), declaration.constData()) == 0)
                return QByteArray(a.value());
        }
    }
    return {};
}

bool isElement(const pugi::xml_node& node, const char* ns, const char* local)
{
    if (node.type() != pugi::node_element)
        return false;
    const QualifiedName name = split(node.name());
    return name.local == local && namespaceOf(node, name.prefix) == ns;
}

// With a null ns, only names without a prefix match. The default namespace does not apply to
// attributes, so an unprefixed one never matches a given ns. The pointer returned belongs to the
// document.
const char* attribute(const pugi::xml_node& element, const char* ns, const char* local)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            if (ns == nullptr && name == local)
                return a.value();
            continue;
        }
        if (ns == nullptr || name.substr(colon + 1) != local)
            continue;
        if (namespaceOf(element, name.substr(0, colon)) == ns)
            return a.value();
    }
    return nullptr;
}

// Null counts as false, so the result of attribute can be passed in directly. Other spellings,
// "TRUE" among them, are false too.
bool isTrue(const char* value)
{
    return value
        && (std::strcmp(value, "true") == 0 || std::strcmp(value, "True") == 0
            || std::strcmp(value, "1") == 0);
}

} // namespace XmlTree
