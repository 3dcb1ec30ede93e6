// The LIKE pattern on its own: wildcards and escapes, case, characters
// beyond the basic plane, and pieces whose start repeats inside them.
#include "platform/core/data/LikePattern.h"

#include <QString>

#include <gtest/gtest.h>

TEST(LikePattern, MatchesAsTheWildcardsAndEscapesSay)
{
    struct Case
    {
        const char16_t* pattern;
        const char16_t* text;
        bool matches;
    };
    const Case cases[] = {
        { u"", u"", true }, { u"", u"a", false }, { u"%", u"", true }, { u"*", u"任何文字", true },
        { u"1002", u"1002", true }, { u"1002", u"100201", false }, // no wildcard: the whole text
        { u"1002%", u"100201", true }, { u"%01", u"100201", true }, { u"%01", u"10020", false },
        { u"ab%ab", u"ab", false }, // the two ends may not share characters
        // The last piece held inside the text but not at its end
        { u"%01", u"1002019", false }, { u"1002%01", u"10020102", false }, { u"%a%cd", u"acdcdx", false },
        { u"%cd", u"cdxcd", true }, // held inside and at the end
        { u"ab%ab", u"abab", true }, { u"a%a", u"a", false },
        { u"%aab%", u"aaab", true }, // the search does not skip the second start
        { u"%abab%", u"abacabab", true }, { u"%abcabd%", u"abcabcabd", true },
        { u"%a%b%c%", u"cbaabc", true }, { u"%a%b%c%", u"cba", false },
        { u"STOCK%sell", u"stock buy and Sell", true }, // without regard to case
        { u"%股票%", u"买入股票", true },
        { u"%\U00010428%", u"x\U00010400y", true }, // Deseret letters: case beyond the basic plane
        { u"%\U00010400", u"\U00010401", false },
        { u"%\xD800%", u"a\xD800z", true }, // a lone surrogate stands for itself
        { u"50[%]%", u"50% off", true }, { u"50[%]%", u"500 off", false }, { u"[*]star[*]", u"*STAR*", true },
        { u"[a", u"[a", true }, // no closing bracket: the bracket itself
        // Patterns without a letter of any case, matched on the text as it stands
        { u"%12%", u"Ｋ\U00010400 12", true }, { u"%12%", u"1\U00010400 2", false }, { u"12", u"12k", false },
        { u"%-12", u"A-12", true }, { u"%明细%", u"现金明细7", true },
        { u"%\U0001F600%", u"a\U0001F600b", true }, // beyond the basic plane
        { u"%\U0001F600%",
            u"a\xD83D"
            u"b",
            false },
        { u"%ß%", u"STRAẞE", true }, // a letter with a case: the text folded
        { u"%ⅰ%", u"第Ⅰ章", true }, // no letter, but a case all the same
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(LikePattern(pattern).matches(text), c.matches)
            << pattern.toStdString() << " on " << text.toStdString();
    }
}

// Caseless patterns skip folding the text: sound only if no character folds
// to one without a case, that is a letter of a case or a character with an
// upper or lower form (as the Roman numerals and the circled letters have).
TEST(LikePattern, NoCharacterFoldsToOneWithoutACase)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded == c)
            continue;
        EXPECT_FALSE(isCaseless(folded)) << "U+" << std::hex << unsigned(c);
    }
}
