#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

// Whether a store that gives each distinct text one string should add a new
// value to its table of texts seen. Every value is looked up; new ones are
// added while the table is small, and past that only while values repeat
// (at least one in eight of the last 1,024). A field of keys, whose values
// nearly all differ, so keeps a table that the caches hold and gives its
// later values strings of their own. A field whose values come new for a
// long stretch and then repeat (a chart of accounts listed once for each
// direction) must go on sharing its strings: while new values are left out
// of the table, a small array remembers a fingerprint of each of them, so
// that their repeats are seen and adding starts again.
class RepeatWatch
{
public:
    // After a lookup in the table: whether it found the value, and the
    // value's 64-bit hash.
    void looked(bool found, quint64 hash)
    {
        if (!found && !m_repeating)
            found = seenRecently(hash);
        m_found += found ? 1 : 0;
        if (++m_looked < window)
            return;
        m_repeating = m_found * 8 >= m_looked;
        m_found = 0;
        m_looked = 0;
    }
    // Whether a value not found joins a table of `known` texts.
    bool adds(size_t known) const { return m_repeating || known < smallTable; }

private:
    static constexpr quint32 window = 1024;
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

    bool m_repeating = true;
    quint32 m_looked = 0;
    quint32 m_found = 0;
    std::vector<quint16> m_recent; // fingerprints of values left out, by hash
};
