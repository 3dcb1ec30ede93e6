#pragma once

// Internal to the data layer: the one hash of its indexes. Every index picks
// its slot from the low bits of these hashes and its tag from the high ones,
// so every bit of a key must reach both: codes that share their first bytes
// (1002xx, 9000xxxx) must not crowd into a few slots.

#include <QHash>
#include <QStringView>

#include <bit>
#include <cstring>
#include <string_view>

namespace DataHash {

inline constexpr quint64 golden = 0x9e3779b97f4a7c15ULL;

// The 64-bit finaliser of MurmurHash3: each input bit flips about half of
// the output bits.
constexpr quint64 finish(quint64 h)
{
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
    h = (h ^ (h >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// The hash of several values from theirs, in order.
constexpr quint64 combine(quint64 h, quint64 v)
{
    return h ^ (v + golden + (h << 6) + (h >> 2));
}

inline quint64 load64(const char* p)
{
    quint64 w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline quint32 load32(const char* p)
{
    quint32 w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Bytes as the XML reader meets them, a value at a time: the bytes
// themselves when there are at most eight (with the length they say which
// bytes), else a digest of the first, last and middle eight. Cheap for the
// short codes and names of a list; a longer text that differs only
// elsewhere costs a comparison more, never a wrong answer.
inline quint64 ofBytes(std::string_view bytes)
{
    const char* p = bytes.data();
    const size_t n = bytes.size();
    quint64 key = 0;
    if (n > 8) {
        key = load64(p) ^ std::rotl(load64(p + n - 8), 29) ^ (n > 16 ? load64(p + n / 2 - 4) * 31 : 0);
    } else if (n >= 4) {
        key = load32(p) | (quint64(load32(p + n - 4)) << 32);
    } else {
        for (size_t i = 0; i < n; ++i)
            key = (key << 8) | static_cast<unsigned char>(p[i]);
    }
    return finish(key ^ (n * golden));
}

// Text by its characters, or by their case-folded forms: texts equal but
// for case then hash alike.
quint64 ofText(QStringView text, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// A number by its value: -0 and +0 alike.
quint64 ofDouble(double d);

} // namespace DataHash
