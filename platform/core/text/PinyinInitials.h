#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The initials of the Han characters' pinyin readings, from the Unihan
// readings of the Unicode data (every reading a character has, so that a
// polyphone such as 行 stands for both h and x).
namespace Pinyin {

// A set of the letters a to z: bit 0 'a' ... bit 25 'z'.
using LetterSet = quint32;

// The initials of every reading of a character; an empty set for a
// character without a reading.
LetterSet initials(char32_t character);

} // namespace Pinyin

// A text as its letters for a search by initials: per character, the
// initials of its readings, or the character itself when it is a Latin letter
// or a digit (lower case). Other characters (punctuation, blanks) match no
// typed letter.
//
// What the user typed is made once for a search by Typed, where only Latin
// letters and digits stand for themselves:
//
//   PinyinInitials(u"银行存款").contains(PinyinInitials::Typed(u"yxck"))   // true, and "yhck" too
class PinyinInitials
{
public:
    PinyinInitials() = default;
    explicit PinyinInitials(QStringView text);
    // Typed text: a Han character in it is no initial and matches nothing.
    static PinyinInitials Typed(QStringView typed);

    // Whether the typed letters and digits match the initials of a run of
    // consecutive characters anywhere in this text, ignoring case. Nothing
    // typed matches; a typed character that is neither letter nor digit
    // matches nothing.
    bool contains(const PinyinInitials& typed) const;
    bool isEmpty() const { return m_sets.empty(); }

private:
    // One entry per character: a letter set, or for a digit the bit above
    // the letters that stands for it.
    std::vector<quint64> m_sets;
    // Every set's bits together: a typed letter outside them rules the text
    // out without a scan, which is the answer for most texts of a long list.
    quint64 m_all = 0;
};
