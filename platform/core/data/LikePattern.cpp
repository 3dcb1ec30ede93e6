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

bool sameAt(const std::u32string& text, qsizetype at, const std::u32string& piece)
{
    return std::equal(piece.begin(), piece.end(), text.begin() + at);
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

qsizetype LikePattern::find(const Piece& piece, const std::u32string& text, qsizetype from) const
{
    const qsizetype m = qsizetype(piece.folded.size());
    const qsizetype n = qsizetype(text.size());
    for (qsizetype i = from, k = 0; i < n; ++i) {
        while (k > 0 && text[size_t(i)] != piece.folded[size_t(k)])
            k = piece.border[size_t(k - 1)];
        if (text[size_t(i)] == piece.folded[size_t(k)] && ++k == m)
            return i + 1 - m;
    }
    return -1;
}

bool LikePattern::matches(QStringView text) const
{
    // Kept between calls, so that a pass over many rows allocates it once.
    thread_local std::u32string folded;
    fold(text, folded);
    const qsizetype n = qsizetype(folded.size());
    if (!m_wildcard)
        return m_pieces.empty() ? folded.empty() : folded == m_pieces.front().folded;
    qsizetype pos = 0;
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        const Piece& piece = m_pieces[i];
        const qsizetype m = qsizetype(piece.folded.size());
        if (i == 0 && m_anchoredStart) {
            if (m > n || !sameAt(folded, 0, piece.folded))
                return false;
            pos = m;
        } else if (i + 1 == m_pieces.size() && m_anchoredEnd) {
            if (n - m < pos || !sameAt(folded, n - m, piece.folded))
                return false;
            pos = n;
        } else {
            const qsizetype at = find(piece, folded, pos);
            if (at < 0)
                return false;
            pos = at + m;
        }
    }
    return true;
}
