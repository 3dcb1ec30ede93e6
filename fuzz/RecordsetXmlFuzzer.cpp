// The record-set XML reader against a plain pugixml walk of the same text:
// whatever the reader accepts, the walk must see the same fields and, row by
// row, the same text values and the same missing (Null) values. A document
// pugixml cannot parse must be refused. What the reader accepts must also
// survive the writer: written and read again, every value is the same.

#include "fuzz/FuzzCheck.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordsetXml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kSchemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
const char* const kRowsetNs = "urn:schemas-microsoft-com:rowset";
const char* const kRowNs = "#RowsetSchema";

std::string prefixOf(const std::string& qualified)
{
    const size_t colon = qualified.find(':');
    return colon == std::string::npos ? std::string() : qualified.substr(0, colon);
}

std::string localOf(const std::string& qualified)
{
    const size_t colon = qualified.find(':');
    return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
}

// The namespace a prefix stands for at an element: the nearest declaration.
std::string namespaceAt(pugi::xml_node element, const std::string& prefix)
{
    const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (; element.type() == pugi::node_element; element = element.parent()) {
        if (pugi::xml_attribute a = element.attribute(declaration.c_str()))
            return a.value();
    }
    return {};
}

bool is(pugi::xml_node node, const char* ns, const std::string& local)
{
    if (node.type() != pugi::node_element)
        return false;
    const std::string name = node.name();
    return localOf(name) == local && namespaceAt(node, prefixOf(name)) == ns;
}

// The rs:number of a field, as the walk reads it; position + 1 without one.
int numberOf(pugi::xml_node attributeType, int position)
{
    for (pugi::xml_attribute a : attributeType.attributes()) {
        const std::string name = a.name();
        if (localOf(name) == "number" && !prefixOf(name).empty()
            && namespaceAt(attributeType, prefixOf(name)) == kRowsetNs)
            return std::atoi(a.value());
    }
    return position + 1;
}

struct Walk
{
    std::vector<std::string> attributes; // the rows' attribute name of each field, in field order
    std::vector<std::vector<const char*>> rows; // per row and field: the value, nullptr when missing
};

void collectRows(pugi::xml_node parent, const std::string& rowName, Walk& walk)
{
    for (pugi::xml_node child : parent.children()) {
        if (is(child, kRowNs, rowName)) {
            std::vector<const char*> row(walk.attributes.size(), nullptr);
            for (size_t f = 0; f < walk.attributes.size(); ++f) {
                if (pugi::xml_attribute a = child.attribute(walk.attributes[f].c_str()))
                    row[f] = a.value();
            }
            walk.rows.push_back(std::move(row));
        } else if (is(child, kRowsetNs, "insert") || is(child, kRowsetNs, "update")) {
            collectRows(child, rowName, walk);
        }
    }
}

Walk walkDocument(const pugi::xml_document& doc)
{
    Walk walk;
    const pugi::xml_node root = doc.document_element();
    pugi::xml_node schema;
    pugi::xml_node data;
    for (pugi::xml_node child : root.children()) {
        if (!schema && is(child, kSchemaNs, "Schema"))
            schema = child;
        else if (!data && is(child, kRowsetNs, "data"))
            data = child;
    }
    pugi::xml_node elementType;
    for (pugi::xml_node child : schema.children()) {
        if (is(child, kSchemaNs, "ElementType")) {
            elementType = child;
            break;
        }
    }
    std::vector<std::pair<int, std::string>> fields;
    for (pugi::xml_node child : elementType.children()) {
        if (is(child, kSchemaNs, "AttributeType"))
            fields.emplace_back(numberOf(child, int(fields.size())), child.attribute("name").value());
    }
    std::stable_sort(
        fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : fields)
        walk.attributes.push_back(f.second);
    if (data)
        collectRows(data, elementType.attribute("name").value(), walk);
    return walk;
}

bool isTextField(DataType type)
{
    return DataTypes::isText(type) && type != DataType::Guid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    RecordsetPtr read;
    try {
        read = RecordsetXml::read(input);
    } catch (const EDatabaseError&) {
        return 0;
    }
    FUZZ_CHECK(read, "an accepted document gives a record set");

    std::string copy(input.data(), size_t(input.size()));
    if (copy.size() >= 3 && copy.compare(0, 3, "\xEF\xBB\xBF") == 0)
        copy.erase(0, 3);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed
        = doc.load_buffer(copy.data(), copy.size(), pugi::parse_default, pugi::encoding_utf8);
    FUZZ_CHECK(parsed, "the reader accepted what pugixml cannot parse");

    const Walk walk = walkDocument(doc);
    FUZZ_CHECK(qsizetype(walk.attributes.size()) == read->fieldCount(), "field count");
    FUZZ_CHECK(qsizetype(walk.rows.size()) == read->recordCount(), "row count");
    for (size_t r = 0; r < walk.rows.size(); ++r) {
        for (int f = 0; f < read->fieldCount(); ++f) {
            const Variant& value = read->valueAt(qsizetype(r), f);
            const char* expected = walk.rows[r][size_t(f)];
            FUZZ_CHECK((expected == nullptr) == value.isNull(), "a missing attribute is Null, no other");
            if (expected && isTextField(read->field(f).type))
                FUZZ_CHECK(value.toString() == QString::fromUtf8(expected), "text value");
        }
    }

    const QByteArray written = RecordsetXml::write(*read);
    RecordsetPtr again;
    try {
        again = RecordsetXml::read(QByteArrayView(written));
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), written.constData());
        FUZZ_CHECK(false, "what the writer wrote reads back");
    }
    for (int f = 0; f < read->fieldCount(); ++f) {
        FieldDef written = again->field(f);
        // The writer spells out a number's default precision and leaves out
        // a precision on other types, where it means nothing.
        if (read->field(f).precision == 0 || !DataTypes::isNumber(read->field(f).type))
            written.precision = read->field(f).precision;
        FUZZ_CHECK(written == read->field(f), "fields survive the writer");
    }
    FUZZ_CHECK(again->recordCount() == read->recordCount(), "rows survive the writer");
    for (qsizetype r = 0; r < read->recordCount(); ++r) {
        for (int f = 0; f < read->fieldCount(); ++f) {
            const Variant& a = read->valueAt(r, f);
            const Variant& b = again->valueAt(r, f);
            FUZZ_CHECK(a.type() == b.type() && a.toString() == b.toString(), "value survives the writer");
        }
    }
    return 0;
}
