/*
 * Holds the columns and the alive flags that several cursors share, and hands out hash indexes
 * over them. The length of m_alive decides how many rows exist, so columns are filled first and
 * addRows then makes the rows count. Each append or delete raises a generation by which views and
 * indexes notice that they are behind.
 */
#include "platform/core/data/RecordStore.h"

#include "platform/core/data/KeyIndex.h"

RecordStore::RecordStore(QList<FieldDef> fields) : m_fields(std::move(fields))
{
    for (FieldDef& f : m_fields) {
        if (f.type == DataType::Currency)
            f.numericScale = 4; // currency is fixed at four decimals
        m_columns.emplace_back(f);
    }
}

RecordStore::~RecordStore() = default;

void RecordStore::reserve(qsizetype rows)
{
    for (Column& column : m_columns)
        column.reserve(rows);
    m_alive.reserve(size_t(rows));
}

void RecordStore::appendRow(std::span<const Variant> values)
{
    for (size_t f = 0; f < m_columns.size(); ++f)
        m_columns[f].append(f < values.size() ? values[f] : Variant::null());
    addRows(1);
}

void RecordStore::addRows(qsizetype count)
{
    m_alive.resize(m_alive.size() + size_t(count), 1);
    m_liveCount += count;
    ++m_appendGeneration;
}

// After 100 added rows, a column already filled to 103 is cut back to 100.
void RecordStore::dropUnfinishedRows()
{
    for (Column& column : m_columns)
        column.truncate(rowCount());
}

void RecordStore::deleteRow(qsizetype row)
{
    // A second delete of the same row must change neither the count nor the generation.
    if (!m_alive[size_t(row)])
        return;
    m_alive[size_t(row)] = 0;
    --m_liveCount;
    ++m_deleteGeneration;
}

const KeyIndex& RecordStore::keyIndex(const std::vector<int>& fields, Qt::CaseSensitivity cs)
{
    // An append ends the life of every older index here, and of references to it. Deletes leave
    // indexes standing, so their users must test isAlive.
    std::erase_if(
        m_indexes, [&](const auto& index) { return index->appendGeneration() != m_appendGeneration; });
    for (const auto& index : m_indexes) {
        if (index->isFor(fields, cs))
            return *index;
    }
    m_indexes.push_back(std::make_unique<KeyIndex>(*this, fields, cs));
    return *m_indexes.back();
}

const KeyIndex* RecordStore::keyIndexOnRepeat(const std::vector<int>& fields, Qt::CaseSensitivity cs)
{
    for (const auto& index : m_indexes) {
        if (index->isFor(fields, cs) && index->appendGeneration() == m_appendGeneration)
            return index.get();
    }
    std::erase_if(m_scanned, [&](const Scanned& s) { return s.appendGeneration != m_appendGeneration; });
    for (const Scanned& s : m_scanned) {
        if (s.fields == fields && s.cs == cs)
            return &keyIndex(fields, cs);
    }
    m_scanned.push_back({ fields, cs, m_appendGeneration });
    return nullptr;
}
