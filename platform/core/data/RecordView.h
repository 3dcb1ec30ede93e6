#pragma once

// Internal to the record set: one cursor's view of the shared rows.

#include <QString>

#include <memory>
#include <vector>

class FilterExpression;
class RecordStore;

// The rows that pass a filter, in a sort order, and a position among them.
// Deleting marks a position dead instead of moving the rows after it; dead
// positions are skipped by moves (through path-compressed next/previous
// links) and squeezed out at the next access by index, so a run of deletes
// costs constant time each. Positions here count the dead ones until then;
// an index counts live rows only.
class RecordView
{
public:
    struct SortKey
    {
        int field;
        bool descending;
    };

    // Made from the store, on its first row.
    explicit RecordView(const RecordStore& store);

    const QString& filterText() const { return m_filterText; }
    const QString& sortText() const { return m_sortText; }
    bool isSorted() const { return !m_sortKeys.empty(); }
    // A new filter or sort: the rows again, on the first.
    void setFilter(
        const RecordStore& store, std::shared_ptr<const FilterExpression> filter, const QString& text);
    void setSort(const RecordStore& store, std::vector<SortKey> keys, const QString& text);

    // Whether the store changed since the view last saw it; catchUp then
    // makes the rows again, staying on the same record when it is still
    // there, else at the same place.
    bool isStale(const RecordStore& store) const;
    void catchUp(const RecordStore& store);
    // A row appended to the store through this view: shown at the end when
    // it passes the filter, or in its place when sorted.
    void rowAppended(const RecordStore& store, int row);
    // Deletes the current row from the store; the view moves to the row
    // that followed it. Not at BOF or EOF.
    void deleteCurrent(RecordStore& store);

    qsizetype liveCount() const { return qsizetype(m_order.size()) - m_deadCount; }
    bool atBof() const { return m_pos < 0 || liveCount() == 0; }
    bool atEof() const { return m_pos >= qsizetype(m_order.size()) || liveCount() == 0; }
    // The current row; -1 at BOF or EOF.
    int currentRow() const
    {
        return m_pos >= 0 && m_pos < qsizetype(m_order.size()) ? m_order[size_t(m_pos)] : -1;
    }
    bool beforeFirst() const { return m_pos < 0; }
    bool afterLast() const { return m_pos >= qsizetype(m_order.size()); }
    void moveFirst() { m_pos = nextLive(0); }
    void moveLast();
    void moveNext() { m_pos = nextLive(m_pos + 1); }
    void movePrevious() { m_pos = prevLive(m_pos - 1); }

    // The row at an index; -1 outside the rows.
    int rowAt(qsizetype index);
    // The index of a store row, -1 when not shown.
    qsizetype indexOf(int row);
    // The index of the current row: -1 at BOF, liveCount() at EOF.
    qsizetype currentIndex();
    void setCurrentIndex(qsizetype index); // clamped to -1 .. liveCount()
    // The rows by index (the dead squeezed out).
    const std::vector<int>& rows();
    // Whether the view shows every stored row in store order: no filter, no
    // sort, nothing deleted. Then a row's index is its number and every row
    // is alive, and a lookup need read neither (two more cache misses a
    // lookup on a large record set).
    bool showsEveryRowAsStored(const RecordStore& store) const;

private:
    // Makes the rows from the store with the filter and sort.
    void rebuild(const RecordStore& store);
    // Takes in the rows appended since the view last saw the store, when
    // it has no sort and the store no delete it has not seen: a list that
    // grows batch by batch costs each batch, not the rows before it.
    bool takeAppendedRows(const RecordStore& store);
    void noteSeen(const RecordStore& store);
    // First live position at or after p (order.size() when none), last live
    // position at or before p (-1 when none).
    qsizetype nextLive(qsizetype p);
    qsizetype prevLive(qsizetype p);
    qsizetype rank(qsizetype p); // live positions before p
    void markDead(qsizetype p);
    void compact();
    void ensureLinks();
    // Drops what is worked out from the order: links, counts of the dead,
    // row positions.
    void dropCaches();

    std::vector<int> m_order; // store rows by position
    std::vector<quint8> m_dead; // per position, only while some are dead
    qsizetype m_deadCount = 0;
    qsizetype m_pos = -1; // -1 BOF, m_order.size() EOF
    quint64 m_seenDeleteGeneration = 0;
    quint64 m_seenAppendGeneration = 0;
    qsizetype m_seenRows = 0; // rows of the store the view has looked at

    QString m_filterText;
    std::shared_ptr<const FilterExpression> m_filter;
    QString m_sortText;
    std::vector<SortKey> m_sortKeys;

    std::vector<int> m_next;
    std::vector<int> m_prev;
    std::vector<int> m_fenwick; // live counts, 1-based, only while dead > 0
    std::vector<int> m_positionOf;
};
