#include "platform/core/data/TextPool.h"

#include <algorithm>
#include <cstring>

// room and added are inline here, where add and addUtf8 use them: out of
// line, each text paid a call through the shared library's table.
inline char16_t* TextPool::room(size_t n)
{
    if (m_capacity - m_used < n) {
        m_capacity = std::max(m_used + n, 2 * m_capacity);
        auto grown = std::make_unique_for_overwrite<char16_t[]>(m_capacity);
        std::copy_n(m_chars.get(), m_used, grown.get());
        m_chars = std::move(grown);
    }
    return m_chars.get() + m_used;
}

inline quint32 TextPool::added()
{
    m_ends.push_back(qsizetype(m_used));
    return quint32(m_ends.size() - 1);
}

quint32 TextPool::add(QStringView text)
{
    if (text.isNull())
        return 0;
    std::copy_n(text.utf16(), text.size(), room(size_t(text.size())));
    m_used += size_t(text.size());
    return added();
}

namespace {

// UTF-16 of well-formed UTF-8, written from out on (at most one code unit a
// byte); returns the end. Nothing here checks the bytes: runs of ASCII go
// eight bytes at a time, other characters by their lead byte alone.
char16_t* decodeWellFormedUtf8(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    while (p < end) {
        for (quint64 w = 0; end - p >= 8; p += 8, out += 8) {
            std::memcpy(&w, p, sizeof w);
            if ((w & 0x8080808080808080ULL) != 0)
                break;
            for (int k = 0; k < 8; ++k)
                out[k] = char16_t(p[k]);
        }
        // A run of three-byte characters (CJK names) without going back to
        // the ASCII test for each.
        for (; p < end && (*p & 0xF0) == 0xE0; p += 3)
            *out++ = char16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
        if (p == end)
            break;
        const char32_t c = *p;
        if (c < 0x80) {
            *out++ = char16_t(c);
            p += 1;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else { // four bytes: three-byte characters are all taken above
            const char32_t cp
                = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD7C0 + (cp >> 10)); // the high surrogate of cp - 0x10000
            *out++ = char16_t(0xDC00 | (cp & 0x3FF));
            p += 4;
        }
    }
    return out;
}

} // namespace

quint32 TextPool::addUtf8(QByteArrayView utf8)
{
    if (utf8.isNull())
        return 0;
    Q_ASSERT(utf8.isValidUtf8());
    // A leading byte order mark is dropped, as QString::fromUtf8 drops it.
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0)
        utf8 = utf8.sliced(3);
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const char16_t* const end = decodeWellFormedUtf8(p, p + utf8.size(), room(size_t(utf8.size())));
    m_used = size_t(end - m_chars.get());
    return added();
}
