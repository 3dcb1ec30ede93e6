#pragma once

#include <QStringView>

#include <string>
#include <vector>

// Whether a character equals a folded character only where the text has
// that very character, in one unit: it has no case (no other character
// folds to one without a case), lies in the basic plane and is no lone
// surrogate. A text made of such characters compares without regard to case
// exactly as it compares as it stands.
bool isCaseless(char32_t c);

// The pattern of a LIKE comparison: "%" or "*" stands for any text (none
// too), "[x]" for the character x itself, so "[%]" is a percent sign; every
// other character stands for itself without regard to case.
//
// Matching takes time linear in the text and the pattern, however the two
// are made: the pieces between wildcards are found left to right, each at
// its first place after the one before (taking the first place never loses
// a match, as the next piece then has the most text left), and each search
// is Knuth-Morris-Pratt, which never looks at a character twice.
//
// A pattern none of whose characters has a case (digits, signs, Chinese)
// is matched against the text as it stands: such a character is equal to a
// folded character only if the text had that very character there, so the
// text need not be folded first.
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

    template<typename Text> bool matchesPieces(const Text& text) const;

    std::vector<Piece> m_pieces;
    bool m_caseless = true; // no character of the pattern has a case
    bool m_wildcard = false; // the pattern has a wildcard at all
    bool m_anchoredStart = true; // no wildcard before the first piece
    bool m_anchoredEnd = true; // no wildcard after the last piece
};
