/*
 * Files every row of a store, deleted ones included, under one hash of its key fields, so that a
 * lookup compares only the rows whose hash agrees. The constructor hashes straight from the
 * columns, while a lookup hashes its values through hashOf. Both must combine the fields in the
 * same order and by the same steps, or a stored row would never be met.
 */
#include "platform/core/data/KeyIndex.h"

#include "platform/core/data/DataHash.h"
#include "platform/core/data/RecordStore.h"

quint64 KeyIndex::hashOf(const Variant& value, Qt::CaseSensitivity cs)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return 0x51ed27;
    case Variant::Type::Bool:
        return value.toBool() ? 2 : 1;
    case Variant::Type::String:
        return DataHash::ofText(value.textView(), cs);
    case Variant::Type::Array: {
        quint64 h = 0xa77a;
        for (qsizetype i = 0; i < value.count(); ++i)
            h = DataHash::combine(h, hashOf(value.at(i), cs));
        return h;
    }
    // Integers, doubles and dates all pass through double, so an integer 3 and a double 3.0 hash
    // alike.
    default:
        return DataHash::ofDouble(value.isDate() ? value.toOleDate() : value.toDouble());
    }
}

quint64 KeyIndex::hashOf(std::span<const Variant> values, Qt::CaseSensitivity cs)
{
    quint64 h = 0;
    for (const Variant& v : values)
        h = DataHash::combine(h, hashOf(v, cs));
    return DataHash::finish(h);
}

KeyIndex::KeyIndex(const RecordStore& store, std::vector<int> fields, Qt::CaseSensitivity cs)
    : m_fields(std::move(fields)), m_cs(cs), m_appendGeneration(store.appendGeneration())
{
    const qsizetype rows = store.rowCount();
    // Each key field's hash for every row, as hashOf gives it for the row's
    // value: a text field hashes each distinct string once.
    std::vector<quint64> hashes(size_t(rows), 0);
    for (int f : m_fields) {
        const Column& column = store.column(f);
        std::vector<quint64> textHashes;
        if (column.kind() == Column::Kind::Text) {
            const TextPool& texts = column.texts();
            textHashes.resize(texts.size());
            for (size_t id = 0; id < texts.size(); ++id)
                textHashes[id] = DataHash::ofText(texts[id], cs);
        }
        // A Null row takes the hash of a Null value, not that of the placeholder its column holds.
        const quint64 nullHash = hashOf(Variant::null(), cs);
        for (qsizetype row = 0; row < rows; ++row) {
            quint64 h = 0;
            if (column.isNull(row))
                h = nullHash;
            else if (column.kind() == Column::Kind::Text)
                h = textHashes[column.textIdAt(row)];
            else if (column.kind() == Column::Kind::Int)
                h = DataHash::ofDouble(double(column.intAt(row)));
            else
                h = hashOf(column.value(row), cs);
            // Starts from 0 and goes in field order, as the span form of hashOf does; finish
            // follows once every field is in.
            hashes[size_t(row)] = DataHash::combine(hashes[size_t(row)], h);
        }
    }
    // Filed from the first row up, so that the rows of one key come in
    // store order along their probe.
    m_rows.reserve(size_t(rows));
    for (qsizetype row = 0; row < rows; ++row)
        m_rows.insert(DataHash::finish(hashes[size_t(row)]), quint32(row + 1));
}
