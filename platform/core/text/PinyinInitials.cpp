#include "platform/core/text/PinyinInitials.h"

#include "platform/core/text/PinyinTable.h"

#include <algorithm>

namespace Pinyin {

LetterSet initials(char32_t character)
{
    using namespace PinyinTable;
    if (character >= kBmpFirst && character <= kBmpLast)
        return kPalette[kBmp[character - kBmpFirst]];
    const Beyond* end = kBeyond + kBeyondSize;
    const Beyond* found = std::lower_bound(
        kBeyond, end, character, [](const Beyond& entry, char32_t code) { return entry.code < code; });
    return found != end && found->code == character ? kPalette[found->set] : 0;
}

} // namespace Pinyin

namespace {

constexpr int kDigitBits = 26;

// The set a typed character or a character of the text stands for by itself:
// a Latin letter or a digit; 0 for anything else.
quint64 plainSet(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        c += U'a' - U'A';
    if (c >= U'a' && c <= U'z')
        return quint64(1) << (c - U'a');
    if (c >= U'0' && c <= U'9')
        return quint64(1) << (kDigitBits + (c - U'0'));
    return 0;
}

// The set of each character of a text; with `readings` a Han character
// stands for the initials of its readings, else for nothing.
std::vector<quint64> setsOf(QStringView text, bool readings)
{
    std::vector<quint64> sets;
    sets.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const quint64 plain = plainSet(c);
        sets.push_back(plain || !readings ? plain : Pinyin::initials(c));
    }
    return sets;
}

} // namespace

PinyinInitials::PinyinInitials(QStringView text) : m_sets(setsOf(text, true))
{
    for (quint64 set : m_sets)
        m_all |= set;
}

PinyinInitials PinyinInitials::Typed(QStringView typed)
{
    PinyinInitials letters;
    letters.m_sets = setsOf(typed, false);
    for (quint64 set : letters.m_sets)
        letters.m_all |= set;
    return letters;
}

bool PinyinInitials::contains(const PinyinInitials& typed) const
{
    const std::vector<quint64>& wanted = typed.m_sets;
    if (wanted.empty())
        return true;
    if ((typed.m_all & ~m_all) != 0 || wanted.size() > m_sets.size()
        || std::find(wanted.begin(), wanted.end(), 0) != wanted.end())
        return false;
    for (size_t start = 0; start + wanted.size() <= m_sets.size(); ++start) {
        size_t i = 0;
        while (i < wanted.size() && (m_sets[start + i] & wanted[i]) != 0)
            ++i;
        if (i == wanted.size())
            return true;
    }
    return false;
}
