#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

// Whether a store that gives each distinct text one string should add a new
// value to its table of texts seen. Every value is looked up. New values
// are added while the table is small, and past that until values stop
// repeating: fewer than one in eight found over as many lookups as the
// table holds texts, so that a long stretch of new values (a category's
// part of a chart of accounts) does not stop the adding while its repeats
// are still to come. A field of keys, whose values nearly all differ, so
// keeps a table that the caches hold and gives its later values strings of
// their own. While new values are left out, a small array remembers a
// fingerprint of each, so that repeats of them (a chart of accounts listed
// once for each direction) are seen and adding starts again.
class RepeatWatch
{
public:
    // After a lookup in a table of `known` texts: whether it found the
    // value, and the value's 64-bit hash.
    void looked(bool found, quint64 hash, size_t known)
    {
        if (!found && !m_adding)
            found = seenRecently(hash);
        m_found += found ? 1 : 0;
        if (++m_looked < (m_adding ? std::max<size_t>(window, known) : window))
            return;
        m_adding = known < smallTable || m_found * 8 >= m_looked;
        m_found = 0;
        m_looked = 0;
    }
    // Whether a value that was not found joins the table.
    bool adds() const { return m_adding; }

private:
    static constexpr size_t window = 1024;
    static constexpr size_t smallTable = 16384;
    static constexpr size_t recentSlots = size_t(1) << 18;

    // Whether the fingerprint of the hash is in its slot; puts it there.
    bool seenRecently(quint64 hash)
    {
        if (m_recent.empty())
            m_recent.assign(recentSlots, 0);
        const auto print = quint16((hash >> 48) | 1);
        quint16& slot = m_recent[size_t(hash) & (recentSlots - 1)];
        const bool seen = slot == print;
        slot = print;
        return seen;
    }

    bool m_adding = true;
    size_t m_looked = 0;
    size_t m_found = 0;
    std::vector<quint16> m_recent; // fingerprints of values left out, by hash
};
