#pragma once

// Internal to the record-set XML reader: the check of a document's
// characters and the reading of an attribute value, as functions of a byte
// range.

#include "platform/core/data/XmlText.h"

#include <QString>

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

namespace XmlCharacters {

inline constexpr size_t none = size_t(-1);

// Whether the '&' at `at` starts one of the five predefined entities or a
// character reference to an allowed character.
bool isAllowedReference(std::string_view text, size_t at);
// What is wrong at an offset that firstFault gave.
QString faultAt(std::string_view text, size_t at);

// A character of U+1000 to U+CFFF or U+E000 to U+EFFF (a lead byte E1 to
// EC or EE, two continuation bytes): always well-formed and allowed, with
// no exceptions to look for such as surrogates or U+FFFE.
inline bool isPlainThreeByte(const unsigned char* p)
{
    return (unsigned(p[0] - 0xE1) < 12 || p[0] == 0xEE) && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80;
}

// Sixteen bytes as one vector (GCC and Clang make SSE2 or NEON of it): a
// lane is 0xFF where its byte needs a look from the character check (a
// control character other than tab, line feed and carriage return, '&', a
// byte of a longer character), else 0. Exact in each lane, so that the
// line breaks and tabs between rows pass at full speed.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 bytesToLookAt(const char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return Bytes16((v >= 0x80) | ((v < 0x20) & (v != '\t') & (v != '\n') & (v != '\r')) | (v == '&'));
}

// The offset of the first fault of text[from, to), both where a character
// begins, or `none`: the text must be well-formed UTF-8 of characters that
// XML allows, and every reference one of the five predefined entities or a
// character reference to an allowed character (the parser would pass other
// forms through or cut a value at a reference to U+0000). Sixteen bytes at
// a time over plain ASCII, byte by byte from the first byte that needs a
// look. Inline: the reader's row scan checks each value as it reads it.
inline size_t firstFault(std::string_view text, size_t from, size_t to)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = from;
    while (i < to) {
        if (i + 16 <= n) {
            const Bytes16 look = bytesToLookAt(text.data() + i);
            quint64 halves[2];
            std::memcpy(halves, &look, sizeof halves);
            if ((halves[0] | halves[1]) == 0) {
                i += 16;
                continue;
            }
            i += size_t(
                halves[0] != 0 ? std::countr_zero(halves[0]) / 8 : 8 + std::countr_zero(halves[1]) / 8);
            if (i >= to)
                break;
        }
        const unsigned char c = p[i];
        if (c == '&') {
            if (!isAllowedReference(text, i))
                return i;
            ++i;
        } else if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return i;
            ++i;
        } else if (i + 3 <= n && isPlainThreeByte(p + i)) {
            // A run of them, the characters of Chinese text.
            do
                i += 3;
            while (i < to && i + 3 <= n && isPlainThreeByte(p + i));
        } else {
            char32_t cp = 0;
            const int length = XmlText::utf8Sequence(p + i, n - i, &cp);
            if (length == 0 || !XmlText::isXmlChar(cp))
                return i;
            i += size_t(length);
        }
    }
    return none;
}

// An attribute value as XML reads it, from a value whose characters have
// passed firstFault: references replaced, literal tab, line feed and
// carriage return (a CR LF pair counting once) turned into blanks.
void normaliseAttribute(std::string_view raw, std::string& out);

} // namespace XmlCharacters
