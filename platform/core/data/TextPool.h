#pragma once

// Internal to the record set: the strings of a text column.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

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
