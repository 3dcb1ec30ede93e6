#pragma once

// Internal to the record-set XML reader: byte-level tests that its row scan
// runs for every value, inline.

#include "platform/core/data/DataHash.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace ByteScan {

using DataHash::load32;
using DataHash::load64;

// Equality of n bytes, by word loads that stay within them: names and
// values are short, and this runs several times a value.
inline bool sameBytes(const char* a, const char* b, size_t n)
{
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (load64(a + i) != load64(b + i))
                return false;
        }
        return load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4)
        return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline bool sameBytes(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that may stand in an XML name (any byte of a multi-byte character
// among them).
constexpr std::array<bool, 256> nameBytes = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
    return table;
}();

inline bool isNameByte(char c)
{
    return nameBytes[static_cast<unsigned char>(c)];
}

inline bool isNameStart(char c)
{
    return isNameByte(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// Whether the bytes at p are the name followed by a byte that ends a name;
// avail bytes may be read at p.
inline bool nameAt(const char* p, size_t avail, std::string_view name)
{
    return avail > name.size() && sameBytes(p, name.data(), name.size()) && !isNameByte(p[name.size()]);
}

// The top bit of each byte of w that is below `bound` (at most 0x80),
// or equal to c; bits above the lowest one set may be false.
constexpr quint64 eachByte = 0x0101010101010101ULL;
inline quint64 bytesBelow(quint64 w, quint8 bound)
{
    return (w - eachByte * bound) & ~w & (eachByte * 0x80);
}
inline quint64 bytesEqual(quint64 w, char c)
{
    return bytesBelow(w ^ (eachByte * static_cast<unsigned char>(c)), 1);
}

// How many plain digits, at most nine, start at p within limit bytes, with
// their value; 0 for ten or more.
inline size_t plainDigits(const char* p, size_t limit, qint64* value)
{
    qint64 v = 0;
    size_t k = 0;
    while (k < limit && k < 10 && p[k] >= '0' && p[k] <= '9')
        v = v * 10 + (p[k++] - '0');
    *value = v;
    return k < 10 ? k : 0;
}

} // namespace ByteScan
