#pragma once

#include "platform/core/data/Recordset.h"

#include <QString>

#include <memory>
#include <vector>

class RecordStore;

// A parsed Filter expression, bound to a record set's fields:
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := "(" expression ")" | field operator value
//   field      := name | "[" any text but "]" "]"
//   operator   := = | <> | < | > | <= | >= | LIKE
//   value      := 'text with '' for an apostrophe' | number | #date# | NULL
//
// Keywords ignore case. Text is compared without regard to case; a value is
// converted to its field's type first (a number field compares numbers).
// LIKE takes % or * as "any text" anywhere in the pattern; [x] stands for
// x itself; it takes time linear in the value and the pattern. NULL matches
// only with = and <>; any other comparison with a Null field value fails.
// AND binds closer than OR. Parentheses nest up to 200 deep, and an
// expression holds at most 1000 comparisons: beyond either, parsing raises
// EDatabaseError.
class FilterExpression
{
public:
    // Raises EDatabaseError naming the 1-based character position where the
    // text fails to parse, or the field that is not there, or the value that
    // does not fit its field. An empty (blank) text gives nullptr: no filter.
    static std::shared_ptr<const FilterExpression> parse(const QString& text, const QList<FieldDef>& fields);
    ~FilterExpression();

    bool matches(const RecordStore& store, qsizetype row) const;
    // Keeps the rows that match, in their order: a test of a text field is
    // made once for each distinct string of the field.
    void keepMatching(const RecordStore& store, std::vector<int>& rows) const;

    struct Node;

private:
    FilterExpression() = default;
    std::vector<Node> m_nodes; // m_nodes.back() is the root
};
