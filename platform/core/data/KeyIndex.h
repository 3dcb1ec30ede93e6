#pragma once

// Internal to the record set: the hash index of find.

#include "platform/core/Variant.h"
#include "platform/core/data/HashIndex.h"

#include <span>
#include <vector>

class RecordStore;

// The rows of a store by their values in some fields, text with or without
// case, as they stood at one append generation: a lookup reads the rows
// whose key hashes alike, and of those only the ones that may match.
class KeyIndex
{
public:
    KeyIndex(const RecordStore& store, std::vector<int> fields, Qt::CaseSensitivity cs);

    bool isFor(const std::vector<int>& fields, Qt::CaseSensitivity cs) const
    {
        return m_fields == fields && m_cs == cs;
    }
    quint64 appendGeneration() const { return m_appendGeneration; }

    // Calls visit(row) for each row whose key hashes as the values do (of
    // the fields' types), in store order, until it returns true. The caller
    // compares the values.
    template<class Visit> void visitCandidates(std::span<const Variant> values, Visit&& visit) const
    {
        m_rows.visit(hashOf(values, m_cs), [&](quint32 entry) { return visit(int(entry - 1)); });
    }

    // The hash of a value, consistent with Variant equality of values of
    // one field type: numbers by value, text with or without case.
    static quint64 hashOf(const Variant& value, Qt::CaseSensitivity cs);

private:
    static quint64 hashOf(std::span<const Variant> values, Qt::CaseSensitivity cs);

    std::vector<int> m_fields;
    Qt::CaseSensitivity m_cs;
    quint64 m_appendGeneration;
    HashIndex m_rows; // a row's entry is its number + 1
};
