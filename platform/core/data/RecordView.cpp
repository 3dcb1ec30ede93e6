/*
 * Keeps the store's row numbers in m_order, filtered and sorted, with m_pos as the cursor. rebuild
 * makes the list from scratch, while takeAppendedRows extends it where that is enough. A delete
 * only marks a position dead: moves step over it through the links, and compact removes it before
 * work by index. Links, counts and row positions hold for one order alone, so whoever changes
 * m_order must drop or extend them.
 */
#include "platform/core/data/RecordView.h"

#include "platform/core/data/FilterExpression.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/RowSort.h"

#include <algorithm>

RecordView::RecordView(const RecordStore& store)
{
    rebuild(store);
    m_pos = 0;
}

void RecordView::setFilter(
    const RecordStore& store, std::shared_ptr<const FilterExpression> filter, const QString& text)
{
    m_filter = std::move(filter);
    m_filterText = m_filter ? text : QString();
    rebuild(store);
    moveFirst();
}

void RecordView::setSort(const RecordStore& store, std::vector<SortKey> keys, const QString& text)
{
    m_sortKeys = std::move(keys);
    m_sortText = m_sortKeys.empty() ? QString() : text;
    rebuild(store);
    moveFirst();
}

bool RecordView::isStale(const RecordStore& store) const
{
    return m_seenDeleteGeneration != store.deleteGeneration()
        || m_seenAppendGeneration != store.appendGeneration();
}

bool RecordView::takeAppendedRows(const RecordStore& store)
{
    // Sorted rows would have to go in between the others, and rows deleted elsewhere are still in
    // m_order, so both cases need a rebuild.
    if (!m_sortKeys.empty() || m_seenDeleteGeneration != store.deleteGeneration())
        return false;
    compact();
    const bool atEnd = m_pos >= qsizetype(m_order.size());
    const size_t before = m_order.size();
    const qsizetype rows = store.rowCount();
    for (qsizetype row = m_seenRows; row < rows; ++row) {
        if (store.isAlive(row) && (!m_filter || m_filter->matches(store, int(row))))
            m_order.push_back(int(row));
    }
    // The row lookup is extended rather than dropped; rows + 1 is never below its present size,
    // the highest shown row + 2.
    if (!m_positionOf.empty()) {
        m_positionOf.resize(size_t(rows + 1), -1);
        for (size_t i = before; i < m_order.size(); ++i)
            m_positionOf[size_t(m_order[i])] = int(i);
    }
    // A cursor at EOF stays there instead of landing on the first new row.
    if (atEnd && m_pos >= 0)
        m_pos = qsizetype(m_order.size());
    m_seenRows = rows;
    noteSeen(store);
    return true;
}

void RecordView::catchUp(const RecordStore& store)
{
    if (takeAppendedRows(store))
        return;
    compact();
    const qsizetype oldPos = m_pos;
    const int oldRow = currentRow();
    rebuild(store);
    const qsizetype n = qsizetype(m_order.size());
    if (oldRow >= 0 && store.isAlive(oldRow))
        m_pos = indexOf(oldRow);
    else
        m_pos = std::clamp<qsizetype>(oldPos, oldPos < 0 ? -1 : 0, n);
    // A row that is alive but no longer shown gave -1, which would read as BOF; the old place is
    // taken instead.
    if (m_pos < 0 && oldPos >= 0)
        m_pos = std::min<qsizetype>(oldPos, n);
}

void RecordView::rowAppended(const RecordStore& store, int row)
{
    const bool atEnd = m_pos >= qsizetype(m_order.size());
    if (!m_filter || m_filter->matches(store, row)) {
        if (m_sortKeys.empty()) {
            // The dead flags and links are sized for the old order, so they must go before it
            // grows.
            compact();
            m_order.push_back(row);
            m_positionOf.clear();
            if (atEnd)
                m_pos = qsizetype(m_order.size());
        } else {
            rebuild(store);
            m_pos = 0;
        }
    }
    m_seenRows = store.rowCount();
    noteSeen(store);
    if (m_pos < 0 || liveCount() == 1)
        moveFirst();
}

void RecordView::deleteCurrent(RecordStore& store)
{
    Q_ASSERT(!atBof() && !atEof());
    store.deleteRow(currentRow());
    markDead(m_pos);
    // The view has applied this delete itself; if it were not noted as seen, the next access would
    // rebuild the whole view.
    noteSeen(store);
    moveNext();
}

void RecordView::moveLast()
{
    m_pos = prevLive(qsizetype(m_order.size()) - 1);
    if (m_pos < 0)
        m_pos = qsizetype(m_order.size()); // empty: BOF and EOF
}

int RecordView::rowAt(qsizetype index)
{
    compact();
    return index >= 0 && index < qsizetype(m_order.size()) ? m_order[size_t(index)] : -1;
}

qsizetype RecordView::currentIndex()
{
    if (m_pos < 0)
        return -1;
    return rank(std::min<qsizetype>(m_pos, qsizetype(m_order.size())));
}

void RecordView::setCurrentIndex(qsizetype index)
{
    compact();
    m_pos = std::clamp<qsizetype>(index, -1, qsizetype(m_order.size()));
}

const std::vector<int>& RecordView::rows()
{
    compact();
    return m_order;
}

// Holds only for a view that has caught up: until then a row deleted through another cursor is
// still in m_order, and the sizes would agree.
bool RecordView::showsEveryRowAsStored(const RecordStore& store) const
{
    return !m_filter && m_sortKeys.empty() && m_deadCount == 0
        && qsizetype(m_order.size()) == store.rowCount();
}

// Leaves m_pos alone; each caller sets it afterwards, as the old position may lie outside the new
// order.
void RecordView::rebuild(const RecordStore& store)
{
    m_order.clear();
    m_order.reserve(size_t(store.liveCount()));
    const qsizetype rows = store.rowCount();
    for (qsizetype row = 0; row < rows; ++row) {
        if (store.isAlive(row))
            m_order.push_back(int(row));
    }
    if (m_filter)
        m_filter->keepMatching(store, m_order);
    if (!m_sortKeys.empty())
        sortRows(store, m_order, m_sortKeys);
    m_seenRows = rows;
    m_deadCount = 0;
    dropCaches();
    noteSeen(store);
}

void RecordView::noteSeen(const RecordStore& store)
{
    m_seenDeleteGeneration = store.deleteGeneration();
    m_seenAppendGeneration = store.appendGeneration();
}

void RecordView::dropCaches()
{
    m_dead.clear();
    m_next.clear();
    m_prev.clear();
    m_fenwick.clear();
    m_positionOf.clear();
}

void RecordView::ensureLinks()
{
    if (!m_next.empty())
        return;
    const size_t n = m_order.size();
    m_dead.assign(n, 0);
    // One slot more than there are positions: the last slot of m_next is EOF, the first of m_prev
    // is BOF. A slot that points to itself is live or such an end.
    m_next.resize(n + 1);
    m_prev.resize(n + 1);
    for (size_t i = 0; i <= n; ++i) {
        m_next[i] = int(i);
        m_prev[i] = int(i);
    }
}

qsizetype RecordView::nextLive(qsizetype p)
{
    const qsizetype n = qsizetype(m_order.size());
    p = std::clamp<qsizetype>(p, 0, n);
    if (m_deadCount == 0)
        return p;
    int root = int(p);
    while (m_next[size_t(root)] != root)
        root = m_next[size_t(root)];
    // With 2, 3 and 4 dead, the links run 2 to 3 to 4 to 5; after one search from 2, both 2 and 3
    // point straight to 5.
    for (int i = int(p); m_next[size_t(i)] != root;) {
        const int following = m_next[size_t(i)];
        m_next[size_t(i)] = root;
        i = following;
    }
    return root;
}

qsizetype RecordView::prevLive(qsizetype p)
{
    const qsizetype n = qsizetype(m_order.size());
    p = std::clamp<qsizetype>(p, -1, n - 1);
    if (m_deadCount == 0)
        return p;
    // Slot j stands for position j - 1; slot 0 is the start sentinel.
    const int start = int(p + 1);
    int root = start;
    while (m_prev[size_t(root)] != root)
        root = m_prev[size_t(root)];
    for (int i = start; m_prev[size_t(i)] != root;) {
        const int preceding = m_prev[size_t(i)];
        m_prev[size_t(i)] = root;
        i = preceding;
    }
    return root - 1;
}

qsizetype RecordView::rank(qsizetype p)
{
    if (m_deadCount == 0)
        return p;
    const size_t n = m_order.size();
    // A Fenwick tree of the dead. i & (~i + 1) is the lowest set bit of i, so entry 6 (binary 110)
    // covers the two positions 4 and 5 and passes its sum on to entry 8.
    if (m_fenwick.empty()) {
        m_fenwick.assign(n + 1, 0);
        for (size_t i = 1; i <= n; ++i) {
            m_fenwick[i] += m_dead[i - 1];
            const size_t parent = i + (i & (~i + 1));
            if (parent <= n)
                m_fenwick[parent] += m_fenwick[i];
        }
    }
    qsizetype deadBefore = 0;
    // For p = 6 this adds entry 6 (positions 4 and 5) and entry 4 (positions 0 to 3).
    for (size_t i = size_t(p); i > 0; i -= i & (~i + 1))
        deadBefore += m_fenwick[i];
    return p - deadBefore;
}

// The position must be live: marking it twice would count it twice.
void RecordView::markDead(qsizetype p)
{
    ensureLinks();
    m_dead[size_t(p)] = 1;
    ++m_deadCount;
    m_next[size_t(p)] = int(p + 1);
    m_prev[size_t(p + 1)] = int(p);
    if (!m_fenwick.empty()) {
        for (size_t i = size_t(p) + 1; i < m_fenwick.size(); i += i & (~i + 1))
            ++m_fenwick[i];
    }
    m_positionOf.clear();
}

void RecordView::compact()
{
    if (m_deadCount == 0)
        return;
    const qsizetype n = qsizetype(m_order.size());
    qsizetype out = 0;
    qsizetype newPos = m_pos < 0 ? -1 : -2;
    for (qsizetype i = 0; i < n; ++i) {
        // With rows 10, 11, 12, 13, position 1 dead and the cursor at 2, the order becomes 10, 12,
        // 13 and the cursor 1. A cursor on a dead position lands on the next live one.
        if (i == m_pos)
            newPos = out;
        if (!m_dead[size_t(i)])
            m_order[size_t(out++)] = m_order[size_t(i)];
    }
    if (newPos == -2)
        newPos = out; // was at EOF
    m_order.resize(size_t(out));
    m_pos = newPos;
    m_deadCount = 0;
    dropCaches();
}

qsizetype RecordView::indexOf(int row)
{
    compact();
    if (m_positionOf.empty()) {
        int maxRow = -1;
        for (int r : m_order)
            maxRow = std::max(maxRow, r);
        // Sized so that even an empty view gets one entry, since an empty vector means that the
        // lookup is not made yet.
        m_positionOf.assign(size_t(maxRow + 2), -1);
        for (size_t i = 0; i < m_order.size(); ++i)
            m_positionOf[size_t(m_order[i])] = int(i);
    }
    if (row < 0 || size_t(row) >= m_positionOf.size())
        return -1;
    return m_positionOf[size_t(row)];
}
