#pragma once

// Internal to the record set: the rows that a record set and its clones
// share.

#include "platform/core/data/Column.h"
#include "platform/core/data/Recordset.h"

#include <memory>
#include <span>
#include <vector>

class KeyIndex;

// Values field by field, and which rows are deleted. Rows are never moved;
// a bookmark is a row's index here. Counts its deletes and appends, so that
// the views and indexes made earlier know to catch up.
class RecordStore
{
public:
    explicit RecordStore(QList<FieldDef> fields);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    const QList<FieldDef>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_columns.size()); }
    const Column& column(int field) const { return m_columns[size_t(field)]; }
    const std::vector<Column>& columns() const { return m_columns; }
    Variant at(qsizetype row, int field) const { return m_columns[size_t(field)].value(row); }

    // Rows ever added, deleted ones included.
    qsizetype rowCount() const { return qsizetype(m_alive.size()); }
    qsizetype liveCount() const { return m_liveCount; }
    bool isAlive(qsizetype row) const { return m_alive[size_t(row)] != 0; }
    quint64 deleteGeneration() const { return m_deleteGeneration; }
    quint64 appendGeneration() const { return m_appendGeneration; }

    void reserve(qsizetype rows);
    // A row of values already of the fields' types (Null for those left out).
    void appendRow(std::span<const Variant> values);
    // For a builder that appends to the columns itself: a field's column,
    // and then addRows for the rows that every column has been given.
    Column& columnToFill(int field) { return m_columns[size_t(field)]; }
    void addRows(qsizetype count);
    // Drops what a builder gave the columns past the rows added.
    void dropUnfinishedRows();
    void deleteRow(qsizetype row);

    const KeyIndex& keyIndex(const std::vector<int>& fields, Qt::CaseSensitivity cs);
    // The index for a repeated find: nullptr at the first find for these
    // fields since the last append (a pass over the rows costs less than
    // making the index, and a reload locates one record), the index from the
    // second on.
    const KeyIndex* keyIndexOnRepeat(const std::vector<int>& fields, Qt::CaseSensitivity cs);

private:
    QList<FieldDef> m_fields;
    std::vector<Column> m_columns;
    std::vector<quint8> m_alive;
    qsizetype m_liveCount = 0;
    quint64 m_deleteGeneration = 0;
    quint64 m_appendGeneration = 0;

    std::vector<std::unique_ptr<KeyIndex>> m_indexes; // of the current append generation
    struct Scanned
    {
        std::vector<int> fields;
        Qt::CaseSensitivity cs;
        quint64 appendGeneration;
    };
    std::vector<Scanned> m_scanned;
};
