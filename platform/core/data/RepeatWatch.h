#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

// Whether a store that gives each distinct text one string should look a
// value up in its table of texts seen and add it when new. It does while
// the table is small, and past that until values stop repeating: fewer
// than one in eight found over twice as many lookups as the table holds
// texts, so that a long stretch of new values (a category's part of a chart of
// accounts) does not stop it while its repeats are still to come. A field
// of keys, whose values nearly all differ, so keeps a table that the caches
// hold and gives its later values strings of their own without a lookup.
// Meanwhile a small array remembers a fingerprint of one value in eight, so
// that repeats (a chart of accounts listed once for each direction) are
// seen and looking up starts again.
class RepeatWatch
{
public:
    // After a value, looked up in a table of `known` texts or not: whether
    // it was found, and the value's 64-bit hash. Always inline: it runs for
    // each value, and a call cost more than the test that ends most.
    Q_ALWAYS_INLINE void looked(bool found, quint64 hash, size_t known)
    {
        // While not adding, one value in eight, chosen by its hash so that
        // its repeats are chosen too, stands for all.
        if (!m_adding && ((hash >> 40) & 7) != 0)
            return;
        count(m_adding ? found : seenRecently(hash), known);
    }
    // Whether to look the next value up, and add it when it is new.
    bool adds() const { return m_adding; }

private:
    static constexpr size_t window = 1024;
    static constexpr size_t smallTable = 16384;
    static constexpr size_t recentSlots = size_t(1) << 15;

    void count(bool found, size_t known)
    {
        m_found += found ? 1 : 0;
        if (++m_looked < m_windowLength)
            return;
        m_adding = known < smallTable || m_found * 8 >= m_looked;
        m_found = 0;
        m_looked = 0;
        // The next window: twice as long as the table, while adding.
        m_windowLength = m_adding ? std::max(window, 2 * known) : window;
    }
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
    size_t m_windowLength = window;
    std::vector<quint16> m_recent; // fingerprints of values left out, by hash
};
