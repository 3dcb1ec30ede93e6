#pragma once

#include <QStringView>

#include <string>
#include <vector>

// The pattern of a LIKE comparison: "%" or "*" stands for any text (none
// too), "[x]" for the character x itself, so "[%]" is a percent sign; every
// other character stands for itself without regard to case.
//
// Matching takes time linear in the text and the pattern, however the two
// are made: the pieces between wildcards are found left to right, each at
// its first place after the one before (taking the first place never loses
// a match, as the next piece then has the most text left), and each search
// is Knuth-Morris-Pratt, which never looks at a character twice.
class LikePattern
{
public:
    explicit LikePattern(QStringView pattern);

    bool matches(QStringView text) const;

private:
    struct Piece
    {
        std::u32string folded; // the characters with their case folded
        std::vector<qsizetype> border; // Knuth-Morris-Pratt: longest proper border of each prefix
    };

    qsizetype find(const Piece& piece, const std::u32string& text, qsizetype from) const;

    std::vector<Piece> m_pieces;
    bool m_wildcard = false; // the pattern has a wildcard at all
    bool m_anchoredStart = true; // no wildcard before the first piece
    bool m_anchoredEnd = true; // no wildcard after the last piece
};
