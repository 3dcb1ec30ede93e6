#pragma once

// Internal to the record-set XML reader: the fast read of the rows.

#include "platform/core/data/RowBuilder.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The rows of a data element read straight from the document's text, with
// no tree, when they are all in the plain form (an empty element of the
// row's name, attributes and nothing else), which is what writers give: the
// values go to the row builder as they are passed, and each value's
// characters are checked as it is read. Anything else (a comment, content,
// a row that declares namespaces, a required field left out) makes it give
// up, for the reader to read the document through the tree instead; a
// fault of a plain row is raised here.
class RowScanner
{
public:
    // isRowName: whether the first row's qualified name is the row element
    // (its prefix bound to the rows' namespace).
    RowScanner(std::string_view text, RowBuilder& rows, RowBuilder::FailAt failAt,
        std::function<bool(std::string_view name)> isRowName);

    // Reads the rows from begin to end, where text[end] is the '<' of the
    // data element's end tag; false when it gives up.
    bool scan(size_t begin, size_t end);

private:
    void checkCharacters(size_t from, size_t to) const;

    std::string_view m_text;
    RowBuilder& m_rows;
    RowBuilder::FailAt m_failAt;
    std::function<bool(std::string_view)> m_isRowName;
    std::vector<std::string> m_leads; // per field: " name='", then an empty one
    std::string m_decoded;
};
