#pragma once

// Internal to the record-set XML reader: a record set made row by row.

#include "platform/core/data/RecordStore.h"
#include "platform/core/data/TextInterner.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The rows of a record set as a reader meets them, a row at a time and in
// it a value at a time; each rule of a row stands here once, for every
// reader: an attribute names a field, a field is given once in a row, a
// missing attribute is Null (which a field that is not nullable cannot
// hold), a value fits its field's type (integers in their range), and a
// text's distinct values are held once. A fault goes to the reader's
// failAt, which throws, with the offset in the document that it names.
class RowBuilder
{
public:
    using FailAt = std::function<void(size_t offset, const QString& what)>;

    // The fields, and the attribute that names each in a row.
    RowBuilder(QList<FieldDef> fields, std::vector<QByteArray> attributeNames, FailAt failAt);
    // Rows added to a store that holds rows already (a list streamed in
    // batches), its fields those the attributes name; `texts`, when given,
    // are the text fields' values met in the batches before, kept by the
    // caller from one batch to the next, so that each is held once.
    RowBuilder(std::shared_ptr<RecordStore> store, std::vector<QByteArray> attributeNames, FailAt failAt,
        std::vector<TextInterner>* texts = nullptr);

    int fieldCount() const { return int(m_attributeNames.size()); }
    const FieldDef& field(int f) const { return m_store->fields()[f]; }
    Column::Kind kind(int f) const { return m_kinds[size_t(f)]; }
    const QByteArray& attributeName(int f) const { return m_attributeNames[size_t(f)]; }
    // The field an attribute names; a fault when it names none.
    int fieldNamed(std::string_view attribute, size_t offset) const;

    void beginRow()
    {
        ++m_rowStamp;
        m_given = 0;
    }
    // The field's value comes next, from the attribute at offset.
    Q_ALWAYS_INLINE void take(int f, size_t offset)
    {
        if (m_seen[size_t(f)] == m_rowStamp)
            failGivenTwice(f, offset);
        m_seen[size_t(f)] = m_rowStamp;
        ++m_given;
    }
    // A value as XML reads it (references replaced, blanks normalised);
    // plain when the document spells it so. Raises a fault when it does not
    // fit the field's type.
    void addValue(int f, std::string_view value, bool plain, size_t offset)
    {
        if (m_kinds[size_t(f)] == Column::Kind::Text) {
            // Inline: most values are text.
            Column& column = m_store->columnToFill(f);
            column.appendTextId((*m_texts)[size_t(f)].intern(value, plain, column));
            return;
        }
        addOtherValue(f, value, offset);
    }
    // An integer of plain digits, appended when it is in the field's range.
    Q_ALWAYS_INLINE bool addPlainInt(int f, qint64 v)
    {
        if (v < m_low[size_t(f)] || v > m_high[size_t(f)])
            return false;
        m_store->columnToFill(f).appendInt(v);
        return true;
    }
    // The text field's last value again, when it was plain and the bytes at
    // p (avail of them) are it, closed by the quote: their count, else 0.
    Q_ALWAYS_INLINE size_t addRepeatedText(int f, const char* p, size_t avail, char quote)
    {
        TextInterner& texts = (*m_texts)[size_t(f)];
        const std::string_view last = texts.lastPlain();
        if (last.empty() || avail <= last.size() || p[last.size()] != quote
            || !ByteScan::sameBytes(p, last.data(), last.size()))
            return 0;
        m_store->columnToFill(f).appendTextId(texts.lastId());
        return last.size();
    }
    // Ends the row: the fields not given are Null. Gives the first of them
    // that may not be Null, -1 when there is none.
    int endRow();

    qsizetype rows() const { return m_rows; }
    void reserve(qsizetype rows) { m_store->reserve(rows); }
    // The record set of the rows ended.
    RecordsetPtr finish();
    // The rows ended, added to the store given.
    void finishAppend();

private:
    void addOtherValue(int f, std::string_view value, size_t offset);
    [[noreturn]] void failGivenTwice(int f, size_t offset) const;
    [[noreturn]] void failNotOfType(int f, std::string_view value, const QString& type, size_t offset) const;

    std::shared_ptr<RecordStore> m_store;
    std::vector<QByteArray> m_attributeNames;
    QHash<QByteArray, int> m_fieldByAttribute;
    FailAt m_failAt;
    std::vector<Column::Kind> m_kinds;
    std::vector<qint64> m_low; // per integer field: its range
    std::vector<qint64> m_high;
    std::vector<int> m_required; // the fields that may not be Null
    std::vector<quint32> m_seen; // per field: the row that last set it
    quint32 m_rowStamp = 0;
    int m_given = 0; // fields given in the row, each once
    qsizetype m_rows = 0;
    std::vector<TextInterner> m_ownTexts;
    std::vector<TextInterner>* m_texts; // per field, for text fields: the caller's or m_ownTexts
    // Per field of other kinds: the last text read and its string, so that
    // repeated texts share one string.
    std::vector<std::string> m_lastRaw;
    std::vector<QString> m_lastText;
};

// Reads a record-set XML document whose fields are the store's and appends
// its rows; a fault (EDatabaseError, as RecordsetXml::read raises it, or
// fields other than the store's) appends none.
// `texts`: as for RowBuilder.
void appendXmlRows(
    const std::shared_ptr<RecordStore>& store, QByteArrayView utf8, std::vector<TextInterner>& texts);
