#pragma once

// Internal to the data layer: the open-addressing table behind its indexes
// of texts and keys.

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// Numbers (entries, never 0) filed by a 64-bit hash (DataHash), for a
// caller that keeps what they stand for and says which one it looks for.
// Linear probing from the slot that the hash's low bits pick; a slot holds
// the hash's low half as its tag (which picks the slot again when the table
// grows) and the entry, and beside the slots a byte a slot marks it free
// (0) or holds seven of the hash's top bits, so that a probe reads a small
// array the caches keep and a slot only where the mark agrees. Entries of one hash come along the probe in
// the order they were inserted, also after the table has grown. Never more than two thirds full: it grows
// fourfold before an insert would pass that, so a probe stays short and rehashing is rare.
class HashIndex
{
public:
    size_t size() const { return m_size; }
    size_t capacity() const { return m_marks.size(); }
    // Room for this many entries in all without growing.
    void reserve(size_t entries);

    // Calls visit(entry) for each entry filed with a tag like the hash's,
    // in probe order, until it returns true.
    template<class Visit> void visit(quint64 hash, Visit&& visit) const
    {
        if (m_marks.empty())
            return;
        const size_t mask = m_marks.size() - 1;
        const quint8 mark = markOf(hash);
        const auto tag = tagOf(hash);
        for (size_t slot = tagOf(hash) & mask; m_marks[slot] != 0; slot = (slot + 1) & mask) {
            if (m_marks[slot] == mark && m_slots[slot].tag == tag && visit(m_slots[slot].entry))
                return;
        }
    }
    // The entry that same(entry) accepts among those of the hash's tag; 0
    // when there is none.
    template<class Same> quint32 find(quint64 hash, Same&& same) const
    {
        quint32 found = 0;
        visit(hash, [&](quint32 entry) { return same(entry) && (found = entry) != 0; });
        return found;
    }
    // As find; when there is none, files `entry` for the hash in the same
    // probe. Gives the entry and whether it was filed.
    template<class Same> std::pair<quint32, bool> findOrInsert(quint64 hash, Same&& same, quint32 entry)
    {
        roomForOneMore();
        const size_t mask = m_marks.size() - 1;
        const quint8 mark = markOf(hash);
        const auto tag = tagOf(hash);
        size_t slot = tagOf(hash) & mask;
        for (; m_marks[slot] != 0; slot = (slot + 1) & mask) {
            if (m_marks[slot] == mark && m_slots[slot].tag == tag && same(m_slots[slot].entry))
                return { m_slots[slot].entry, false };
        }
        fill(slot, mark, { tag, entry });
        return { entry, true };
    }
    // Files an entry, after any others of its hash.
    void insert(quint64 hash, quint32 entry);

    // Slots a lookup of the hash reads up to the free one that ends it.
    size_t probeLength(quint64 hash) const;

private:
    struct Slot
    {
        quint32 tag = 0;
        quint32 entry = 0;
    };
    static quint32 tagOf(quint64 hash) { return quint32(hash); }
    static quint8 markOf(quint64 hash) { return quint8(0x80 | (hash >> 57)); }
    void roomForOneMore()
    {
        if ((m_size + 1) * 3 > m_marks.size() * 2)
            rehash(std::max<size_t>(m_marks.size() * 4, minimumCapacity));
    }
    void fill(size_t slot, quint8 mark, Slot s)
    {
        m_marks[slot] = mark;
        m_slots[slot] = s;
        ++m_size;
    }
    void rehash(size_t capacity);

    static constexpr size_t minimumCapacity = 16;
    std::vector<quint8> m_marks;
    std::vector<Slot> m_slots;
    size_t m_size = 0;
};
