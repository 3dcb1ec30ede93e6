/*
 * Hashes text and doubles for the indexes: case-blind text is folded code point by code point, and
 * every path ends in finish, which spreads the bits.
 */
#include "platform/core/data/DataHash.h"

namespace {

quint64 ofFoldedText(QStringView text)
{
    quint64 h = 0xcbf29ce484222325ULL; // FNV-1a over the folded code points
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 128) {
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        } else {
            // A valid pair folds as one code point; a lone surrogate is hashed alone.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), p[i + 1]);
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001b3ULL;
    }
    return h;
}

} // namespace

namespace DataHash {

quint64 ofText(QStringView text, Qt::CaseSensitivity cs)
{
    return finish(cs == Qt::CaseSensitive ? quint64(qHash(text)) : ofFoldedText(text));
}

quint64 ofDouble(double d)
{
    // -0.0 compares equal to 0 but has its sign bit set.
    if (d == 0)
        d = 0;
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return finish(bits);
}

} // namespace DataHash
