/*
 * Matches typed letters against the pinyin of a text's characters and looks up the readings this
 * rests on. The text is first turned into lower-case code points; a recursive search then lets
 * each character use up part of the typed letters and backtracks where a split leads nowhere. It
 * reads constant tables and keeps nothing between calls.
 */
#include "platform/core/text/PinyinSpelling.h"

#include "platform/core/text/PinyinTable.h"

#include <algorithm>
#include <vector>

namespace Pinyin {

std::string_view readings(char32_t character)
{
    using namespace PinyinTable;
    // Text 0 is the empty one, so a character that neither table lists gives an empty view.
    quint16 text = 0;
    if (character >= kBmpFirst && character <= kBmpLast) {
        text = kBmpReadings[character - kBmpFirst];
    } else {
        const Beyond* end = kBeyondReadings + kBeyondReadingsSize;
        const Beyond* found = std::lower_bound(kBeyondReadings, end, character,
            [](const Beyond& entry, char32_t code) { return entry.code < code; });
        if (found != end && found->code == character)
            text = found->set;
    }
    return std::string_view(kReadingText + kReadingAt[text]);
}

namespace {

char32_t LowerLatin(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

bool IsPlain(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

std::vector<char32_t> CodePoints(QStringView text)
{
    std::vector<char32_t> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair becomes one element, so that one step of the search is one character.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        points.push_back(LowerLatin(c));
    }
    return points;
}

// Whether typed[at..] is spelled by the characters from `from` on, each by
// the start of one of its readings, the last one perhaps by less.
bool SpellsFrom(const std::vector<char32_t>& text, size_t from, QStringView typed, qsizetype at)
{
    // Tested before the end of the text, so that letters used up exactly at the last character
    // still match.
    if (at == typed.size())
        return true;
    if (from == text.size())
        return false;
    const char32_t c = text[from];
    if (IsPlain(c))
        return typed[at].unicode() == c && SpellsFrom(text, from + 1, typed, at + 1);
    // A character without a reading skips the loop below and so breaks the run.
    const std::string_view all = readings(c);
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = std::min(all.find(' ', start), all.size());
        const std::string_view reading = all.substr(start, end - start);
        // The longest part of the reading that was typed first: a whole
        // syllable is the likelier reading of what follows.
        size_t typedLength = 0;
        while (typedLength < reading.size() && at + qsizetype(typedLength) < typed.size()
            && typed[at + qsizetype(typedLength)].unicode() == char16_t(reading[typedLength]))
            ++typedLength;
        // Shorter parts are tried when the longest leaves a rest that does not fit: for the
        // readings "na" and "an", typed "nan" fails after "na" but is spelled by "n" and "an".
        for (size_t length = typedLength; length >= 1; --length) {
            if (SpellsFrom(text, from + 1, typed, at + qsizetype(length)))
                return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

LetterSet spellingLetters(QStringView text)
{
    LetterSet letters = 0;
    for (const char32_t c : CodePoints(text)) {
        if (c >= U'a' && c <= U'z') {
            letters |= LetterSet(1) << (c - U'a');
            continue;
        }
        // Only letters get a bit; digits have none, so typed digits cannot be checked against this
        // set.
        for (const char letter : readings(c)) {
            if (letter >= 'a' && letter <= 'z')
                letters |= LetterSet(1) << (letter - 'a');
        }
    }
    return letters;
}

bool spells(QStringView text, QStringView typed)
{
    // SpellsFrom takes an empty rest as a match, so empty input is turned away here.
    if (typed.isEmpty())
        return false;
    const std::vector<char32_t> points = CodePoints(text);
    for (size_t from = 0; from < points.size(); ++from) {
        if (SpellsFrom(points, from, typed, 0))
            return true;
    }
    return false;
}

} // namespace Pinyin
