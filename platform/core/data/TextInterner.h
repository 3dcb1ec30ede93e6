#pragma once

// Internal to the record-set XML reader: a text field's distinct values.

#include "platform/core/data/ByteScan.h"
#include "platform/core/data/Column.h"
#include "platform/core/data/DataHash.h"
#include "platform/core/data/HashIndex.h"
#include "platform/core/data/RepeatWatch.h"

#include <string_view>
#include <vector>

// A text field's values as the document spells them, each distinct one
// once, with the string the column holds for it: a value seen before costs
// a hash of its bytes and no string (but see RepeatWatch).
class TextInterner
{
public:
    // plain: raw is the value as the document spells it, with nothing to
    // normalise.
    quint32 intern(std::string_view raw, bool plain, Column& column)
    {
        m_lastPlain = plain;
        if (m_last != 0 && sameAs(m_last, raw))
            return m_ids[m_last]; // runs of one text (category names)
        const quint64 hash = DataHash::ofBytes(raw);
        if (m_last != 0 && m_last + 1 < m_ids.size() && sameAs(m_last + 1, raw)) {
            // The text that came after the last one when it was new: a chart
            // of accounts listed again in its order (once for each direction)
            // is found without a probe into the index.
            m_repeats.looked(true, hash, m_index.size());
            return m_ids[++m_last];
        }
        if (!m_repeats.adds()) {
            // A key field's value: its own string, the index left alone.
            m_last = 0;
            const quint32 id = column.addTextUtf8(QByteArrayView(raw.data(), qsizetype(raw.size())));
            m_repeats.looked(false, hash, m_index.size());
            return id;
        }
        if (m_ids.empty()) {
            // Entry 0 is none.
            m_ids.push_back(0);
            m_starts.push_back(0);
        }
        const auto [entry, added] = m_index.findOrInsert(
            hash, [&](quint32 e) { return sameAs(e, raw); }, quint32(m_ids.size()));
        m_repeats.looked(!added, hash, m_index.size());
        m_last = entry;
        if (added) {
            m_bytes.insert(m_bytes.end(), raw.begin(), raw.end());
            m_starts.push_back(m_bytes.size());
            m_ids.push_back(column.addTextUtf8(QByteArrayView(raw.data(), qsizetype(raw.size()))));
        }
        return m_ids[entry];
    }

    // The value interned last when it was plain (its bytes are then the
    // document's own), else empty.
    std::string_view lastPlain() const
    {
        if (m_last == 0 || !m_lastPlain)
            return {};
        const size_t start = m_starts[m_last - 1];
        return std::string_view(m_bytes.data() + start, m_starts[m_last] - start);
    }
    quint32 lastId() const { return m_ids[m_last]; }

private:
    bool sameAs(quint32 entry, std::string_view raw) const
    {
        const size_t start = m_starts[entry - 1];
        return m_starts[entry] - start == raw.size()
            && ByteScan::sameBytes(m_bytes.data() + start, raw.data(), raw.size());
    }

    std::vector<char> m_bytes;
    std::vector<size_t> m_starts; // entry -> end of its bytes; its start is the end before
    std::vector<quint32> m_ids; // entry -> the column's string
    HashIndex m_index; // of the entries, by their bytes
    quint32 m_last = 0;
    bool m_lastPlain = false;
    RepeatWatch m_repeats;
};
