#pragma once

// Internal to the record set: the shared rows and one cursor's view of them.

#include "platform/core/data/Recordset.h"
#include "platform/core/data/RepeatWatch.h"

#include <memory>
#include <vector>

class FilterExpression;

// A text column's distinct strings, their UTF-16 one after another in one
// buffer: a string costs its characters and an offset instead of a heap
// block of its own, which at a million distinct codes was most of a load.
// The string at 0 is the null string; every other one is not null, even
// when empty.
class TextPool
{
public:
    size_t size() const { return m_ends.size(); }
    QStringView operator[](size_t id) const
    {
        if (id == 0)
            return {};
        const qsizetype begin = m_ends[id - 1];
        // A non-null pointer even for an empty string, which is not null.
        return QStringView(m_chars.get() + begin, m_ends[id] - begin);
    }
    quint32 add(QStringView text);
    // Well-formed UTF-8 (the XML reader has checked the whole document),
    // decoded as QString::fromUtf8 decodes it, straight into the pool.
    quint32 addUtf8(QByteArrayView utf8);

private:
    quint32 added();

    // Room for n more characters at the end of the buffer, which grows
    // without zeroing what it adds: each string is written before it is read.
    char16_t* room(size_t n);

    // The strings start after one unused character, so that the buffer is
    // never null; m_ends holds where each string ends.
    std::unique_ptr<char16_t[]> m_chars = std::make_unique_for_overwrite<char16_t[]>(1);
    size_t m_used = 1;
    size_t m_capacity = 1;
    std::vector<qsizetype> m_ends = std::vector<qsizetype>(1, 1);
};

// One field's values, row by row, held by kind: a few bytes a value instead
// of a whole Variant, and typed reads for filters and sorts. Text is held as
// its distinct strings, each once, and one number a row naming its string:
// lists repeat codes and names, so most rows cost four bytes and no string,
// and a sort or an index works on the distinct strings.
class Column
{
public:
    enum class Kind { Int, Bool, Decimal, Real, Date, Text, Other };

    explicit Column(const FieldDef& field);

    Kind kind() const { return m_kind; }
    qsizetype rows() const;
    void reserve(qsizetype rows);
    void appendNull();
    // A value already of the field's type (DataTypes::coerce).
    void append(const Variant& value);
    // Int and Bool; Decimal as units of the field's scale.
    Q_ALWAYS_INLINE void appendInt(qint64 value) { m_ints.push_back(value); }
    // Real and Date (an OLE date).
    Q_ALWAYS_INLINE void appendReal(double value) { m_reals.push_back(value); }
    void appendText(QStringView value);
    // Text for a caller that tells repeated texts apart itself (the XML
    // reader, by their bytes): addTextUtf8 adds a string the column does not
    // look up, appendTextId appends a row holding a string already added.
    quint32 addTextUtf8(QByteArrayView utf8) { return m_texts.addUtf8(utf8); }
    Q_ALWAYS_INLINE void appendTextId(quint32 id) { m_textIds.push_back(id); }

    bool isNull(qsizetype row) const { return size_t(row) < m_nulls.size() && m_nulls[size_t(row)] != 0; }
    Variant value(qsizetype row) const;
    // Whether the value at row equals a key of the field's type, text with
    // or without case.
    bool sameAs(qsizetype row, const Variant& key, Qt::CaseSensitivity cs) const;
    qint64 intAt(qsizetype row) const { return m_ints[size_t(row)]; }
    double realAt(qsizetype row) const { return m_reals[size_t(row)]; }
    QStringView textAt(qsizetype row) const { return m_texts[m_textIds[size_t(row)]]; }
    // The text's strings: the one at 0 is the null string that Null rows
    // name; the same text may stand more than once (addTextUtf8), so
    // compare strings, not numbers.
    quint32 textIdAt(qsizetype row) const { return m_textIds[size_t(row)]; }
    const TextPool& texts() const { return m_texts; }

private:
    quint32 internText(QStringView value);

    Kind m_kind;
    int m_scale = 0;
    // A flag for each row up to the last Null one; the rows after it are not
    // Null. A column without Nulls so keeps no flags: they were a byte a
    // row to write while reading and to read while sorting.
    std::vector<quint8> m_nulls;
    std::vector<qint64> m_ints;
    std::vector<double> m_reals;
    TextPool m_texts;
    std::vector<quint32> m_textIds;
    // Open addressing over m_texts for appendText (0 is a free slot); made at
    // the first appendText and kept up with texts added since, except those
    // that RepeatWatch leaves out.
    std::vector<quint32> m_textSlots;
    size_t m_textsInSlots = 1;
    size_t m_slotted = 0; // texts in m_textSlots
    RepeatWatch m_repeats;
    std::vector<Variant> m_others;
};

// The rows that a record set and its clones share: values field by field,
// and which rows are deleted. Rows are never moved; a bookmark is a row's
// index here.
class RecordStore
{
public:
    explicit RecordStore(QList<FieldDef> fields);
    ~RecordStore();

    Variant at(qsizetype row, int field) const { return columns[size_t(field)].value(row); }
    qsizetype rowCount() const { return qsizetype(alive.size()); }
    // Marks rows appended to every column as present.
    void addRows(qsizetype count);

    QList<FieldDef> fields;
    int stride = 0;
    std::vector<Column> columns;
    std::vector<quint8> alive;
    qsizetype liveCount = 0;
    // Counts deletes and appends, so that views and indexes made earlier
    // know to catch up.
    quint64 deleteGeneration = 0;
    quint64 appendGeneration = 0;

    // Hash indexes for find, one per field list and case sensitivity.
    struct KeyIndex
    {
        std::vector<int> fields;
        Qt::CaseSensitivity cs;
        quint64 appendGeneration;
        // Open addressing: a slot holds a row (-1 for none) and the top half
        // of its key's hash, so that a lookup reads one slot for each
        // candidate and the rows' values only for a key that may match.
        // Rows of one key follow each other in store order along the probe.
        struct Slot
        {
            quint32 tag = 0;
            int row = -1;
        };
        std::vector<Slot> entries;
        size_t mask = 0;
    };
    const KeyIndex& keyIndex(const std::vector<int>& fields, Qt::CaseSensitivity cs);
    // The index for a repeated find: nullptr at the first find for these
    // fields since the last append (a pass over the rows costs less than
    // making the index, and a reload locates one record), the index from the
    // second on.
    const KeyIndex* keyIndexOnRepeat(const std::vector<int>& fields, Qt::CaseSensitivity cs);

private:
    std::vector<std::unique_ptr<KeyIndex>> m_indexes;
    struct Scanned
    {
        std::vector<int> fields;
        Qt::CaseSensitivity cs;
        quint64 appendGeneration;
    };
    std::vector<Scanned> m_scanned;
};

// Hash of a value consistent with Variant equality of values of one field
// type: numbers by value, text with or without case.
size_t hashValue(const Variant& value, Qt::CaseSensitivity cs);
// The slot hash of a key index for the combined hashes of a key's values:
// every bit reaches the low bits that pick the slot.
size_t keyIndexHash(size_t combined);

// One cursor over the store: the rows that pass its filter, in its sort
// order, and its position. Deleting marks a position dead instead of moving
// the rows after it; dead positions are skipped by moves (through
// path-compressed next/previous links) and squeezed out at the next access
// by index, so a run of deletes costs constant time each.
class RecordView
{
public:
    std::vector<int> order; // store rows by position
    std::vector<quint8> dead;
    qsizetype deadCount = 0;
    qsizetype pos = -1; // physical position; -1 BOF, order.size() EOF
    quint64 seenDeleteGeneration = 0;
    quint64 seenAppendGeneration = 0;

    QString filterText;
    std::shared_ptr<const FilterExpression> filter;
    QString sortText;
    struct SortKey
    {
        int field;
        bool descending;
    };
    std::vector<SortKey> sortKeys;

    qsizetype liveCount() const { return qsizetype(order.size()) - deadCount; }
    // First live position at or after p (order.size() when none), last live
    // position at or before p (-1 when none).
    qsizetype nextLive(qsizetype p);
    qsizetype prevLive(qsizetype p);
    qsizetype rank(qsizetype p); // live positions before p
    void markDead(qsizetype p);
    void compact();
    // Position of a store row, -1 when not shown; needs a compact view.
    qsizetype positionOf(int row);
    void invalidatePositions() { m_positionOf.clear(); }

    // Rebuilds order from the store with the filter and sort.
    void rebuild(const RecordStore& store);

private:
    void ensureLinks();
    std::vector<int> m_next;
    std::vector<int> m_prev;
    std::vector<int> m_fenwick; // live counts, 1-based, only while dead > 0
    std::vector<int> m_positionOf;
};

// The order a Sort expression gives two rows of the store, key by key: Null
// first, numbers and dates by value, text in the locale's order without
// regard to case (Collation); a
// descending key reversed; 0 when every key ties. sortRows leaves rows as a
// stable sort by this comparison would, by faster means.
int compareForSort(const RecordStore& store, const std::vector<RecordView::SortKey>& keys, int a, int b);
void sortRows(const RecordStore& store, std::vector<int>& rows, const std::vector<RecordView::SortKey>& keys);
