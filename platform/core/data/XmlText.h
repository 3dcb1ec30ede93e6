#pragma once

// Internal to the record-set XML form: UTF-8 checks and the text of the
// format's fixed parts, shared by the reader and the writers.

#include <QByteArray>

#include <cstddef>

namespace XmlText {

inline constexpr const char* schemaNs = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
inline constexpr const char* datatypeNs = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
inline constexpr const char* rowsetNs = "urn:schemas-microsoft-com:rowset";
inline constexpr const char* rowNs = "#RowsetSchema";

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), 0
// when it is not one. Overlong forms, surrogates and code points above
// U+10FFFF are not well-formed. The code point goes to *codePoint.
inline int utf8Sequence(const unsigned char* p, size_t left, char32_t* codePoint)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        *codePoint = c;
        return 1;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2, cp = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, cp = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, cp = c & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (size_t(length) > left)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *codePoint = cp;
    return length;
}

// A character that XML 1.0 allows in a document.
inline bool isXmlChar(char32_t c)
{
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

} // namespace XmlText
