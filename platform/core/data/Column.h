#pragma once

// Internal to the record set: one field's values.

#include "platform/core/data/HashIndex.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/RepeatWatch.h"
#include "platform/core/data/TextPool.h"

#include <vector>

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
    // Drops the values from row `rows` on (a batch that failed half read).
    void truncate(qsizetype rows);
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
    // The strings of m_texts by their text, for appendText: filled at the
    // first appendText with the strings added before (by the XML reader) and
    // kept up with those added since, except those that RepeatWatch leaves
    // out. The strings before m_indexedUpTo are filed or left out.
    HashIndex m_textIndex;
    size_t m_indexedUpTo = 1;
    RepeatWatch m_repeats;
    std::vector<Variant> m_others;
};
