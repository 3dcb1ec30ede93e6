#include "platform/core/data/LikePattern.h"

#include <QChar>
#include <QString>

#include <algorithm>

namespace {

// The text's characters (code points; a lone surrogate stands for itself)
// with their case folded, as Qt compares text without regard to case.
void fold(QStringView text, std::u32string& out)
{
    out.clear();
    out.reserve(size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        out.push_back(QChar::toCaseFolded(c));
    }
}

// The character at i of a folded text, or the unit at i of a text matched
// as it stands (against a caseless pattern, which no unit of a surrogate
// pair equals).
char32_t at(const std::u32string& text, qsizetype i)
{
    return text[size_t(i)];
}

char32_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

template<typename Text> bool sameAt(const Text& text, qsizetype from, const std::u32string& piece)
{
    for (size_t k = 0; k < piece.size(); ++k) {
        if (at(text, from + qsizetype(k)) != piece[k])
            return false;
    }
    return true;
}

// Knuth-Morris-Pratt: the first place at or after from where the piece
// starts, or -1.
template<typename Text>
qsizetype find(
    const std::u32string& piece, const std::vector<qsizetype>& border, const Text& text, qsizetype from)
{
    const qsizetype m = qsizetype(piece.size());
    const qsizetype n = qsizetype(text.size());
    for (qsizetype i = from, k = 0; i < n; ++i) {
        const char32_t c = at(text, i);
        while (k > 0 && c != piece[size_t(k)])
            k = border[size_t(k - 1)];
        if (c == piece[size_t(k)] && ++k == m)
            return i + 1 - m;
    }
    return -1;
}

} // namespace

LikePattern::LikePattern(QStringView pattern)
{
    QString current;
    bool first = true;
    const auto endPiece = [&] {
        if (current.isEmpty())
            return;
        Piece piece;
        fold(current, piece.folded);
        m_caseless = m_caseless && std::all_of(piece.folded.begin(), piece.folded.end(), isCaseless);
        const qsizetype m = qsizetype(piece.folded.size());
        piece.border.assign(size_t(m), 0);
        for (qsizetype i = 1, k = 0; i < m; ++i) {
            while (k > 0 && piece.folded[size_t(i)] != piece.folded[size_t(k)])
                k = piece.border[size_t(k - 1)];
            if (piece.folded[size_t(i)] == piece.folded[size_t(k)])
                ++k;
            piece.border[size_t(i)] = k;
        }
        m_pieces.push_back(std::move(piece));
        current.clear();
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == u'[' && i + 2 < n && pattern[i + 2] == u']') {
            current += pattern[i + 1];
            i += 2;
        } else if (c == u'%' || c == u'*') {
            if (first)
                m_anchoredStart = false;
            endPiece();
            m_wildcard = true;
            m_anchoredEnd = false;
            first = false;
            continue;
        } else {
            current += c;
        }
        m_anchoredEnd = true;
        first = false;
    }
    endPiece();
}

bool isCaseless(char32_t c)
{
    if (c > 0xFFFF || QChar::isSurrogate(c))
        return false;
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return false;
    default:
        return QChar::toCaseFolded(c) == c && QChar::toUpper(c) == c && QChar::toLower(c) == c;
    }
}

// The pieces in their places in the text: folded, or as it stands when the
// pattern is caseless.
template<typename Text> bool LikePattern::matchesPieces(const Text& text) const
{
    const qsizetype n = qsizetype(text.size());
    if (!m_wildcard)
        return m_pieces.empty()
            ? n == 0
            : n == qsizetype(m_pieces.front().folded.size()) && sameAt(text, 0, m_pieces.front().folded);
    qsizetype pos = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        const qsizetype m = qsizetype(piece.folded.size());
        if (i == 0 && m_anchoredStart) {
            if (m > n || !sameAt(text, 0, piece.folded))
                return false;
            pos = m;
        } else if (i + 1 == m_pieces.size() && m_anchoredEnd) {
            if (n - m < pos || !sameAt(text, n - m, piece.folded))
                return false;
            pos = n;
        } else {
            const qsizetype start = find(piece.folded, piece.border, text, pos);
            if (start < 0)
                return false;
            pos = start + m;
        }
    }
    return true;
}

bool LikePattern::matches(QStringView text) const
{
    if (m_caseless)
        return matchesPieces(text);
    // Kept between calls, so that a pass over many rows allocates it once.
    thread_local std::u32string folded;
    fold(text, folded);
    return matchesPieces(folded);
}
