#include "platform/core/data/HashIndex.h"

#include <algorithm>
#include <bit>

void HashIndex::reserve(size_t entries)
{
    const size_t needed = std::bit_ceil(std::max(entries + entries / 2 + 1, minimumCapacity));
    if (needed > m_marks.size())
        rehash(needed);
}

void HashIndex::insert(quint64 hash, quint32 entry)
{
    Q_ASSERT(entry != 0);
    roomForOneMore();
    const size_t mask = m_marks.size() - 1;
    size_t slot = tagOf(hash) & mask;
    while (m_marks[slot] != 0)
        slot = (slot + 1) & mask;
    fill(slot, markOf(hash), { tagOf(hash), entry });
}

size_t HashIndex::probeLength(quint64 hash) const
{
    if (m_marks.empty())
        return 0;
    const size_t mask = m_marks.size() - 1;
    size_t length = 1;
    for (size_t slot = tagOf(hash) & mask; m_marks[slot] != 0; slot = (slot + 1) & mask)
        ++length;
    return length;
}

void HashIndex::rehash(size_t capacity)
{
    std::vector<quint8> oldMarks(capacity, 0);
    std::vector<Slot> oldSlots(capacity);
    oldMarks.swap(m_marks);
    oldSlots.swap(m_slots);
    // From just after a free slot round to it: no run of filled slots is
    // then cut at the table's end, so the entries of one hash come in their
    // probe order and go in in that order again.
    const size_t oldCapacity = oldMarks.size();
    const size_t start = size_t(std::find(oldMarks.begin(), oldMarks.end(), 0) - oldMarks.begin());
    const size_t mask = capacity - 1;
    for (size_t k = 1; k <= oldCapacity; ++k) {
        const size_t from = (start + k) & (oldCapacity - 1);
        if (oldMarks[from] == 0)
            continue;
        size_t slot = oldSlots[from].tag & mask;
        while (m_marks[slot] != 0)
            slot = (slot + 1) & mask;
        m_marks[slot] = oldMarks[from];
        m_slots[slot] = oldSlots[from];
    }
}
