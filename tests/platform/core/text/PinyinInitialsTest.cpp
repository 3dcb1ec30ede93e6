// The pinyin initials of Han characters, made from the Unihan readings at
// build time, and the search by initials over a text.
#include "platform/core/text/PinyinInitials.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString Letters(Pinyin::LetterSet set)
{
    QString letters;
    for (int bit = 0; bit < 26; ++bit) {
        if (set & (1u << bit))
            letters += QChar(u'a' + bit);
    }
    return letters;
}

TEST(PinyinInitials, EveryReadingOfACharacterCounts)
{
    const std::pair<char32_t, const char*> rows[] = {
        { U'银', "y" },
        { U'行', "hx" }, // hang, xing
        { U'长', "cz" }, // chang, zhang
        { U'重', "ctz" }, // chong, zhong, and tong in an old dictionary
        { U'存', "c" },
        { U'\U00020000', "h" }, // beyond the BMP's Han blocks
        { U'a', "" },
        { U'。', "" },
    };
    for (const auto& [character, letters] : rows)
        EXPECT_EQ(Letters(Pinyin::initials(character)), QString::fromLatin1(letters))
            << QString::fromUcs4(&character, 1).toStdString();
}

TEST(PinyinInitials, TypedLettersMatchARunOfCharactersAnywhere)
{
    struct Row
    {
        const char* text;
        const char* typed;
        bool matches;
    };
    const Row rows[] = {
        { "银行存款", "yhck", true },
        { "银行存款", "yxck", true },
        { "银行存款", "YHCK", true },
        { "工商银行存款", "yhck", true },
        { "银行存款", "ck", true },
        { "银行存款", "yc", false }, // not neighbours
        { "银行存款", "yhckx", false },
        { "应付账款2", "zk2", true }, // digits stand for themselves
        { "A股账户", "agzh", true }, // and Latin letters, in any case
        { "银行存款", "y h", false }, // a blank is neither letter nor digit
        { "有效", "银行", false }, // typed Chinese is no initial (银 y, 行 x)
        { "银行存款", "", true },
        { "", "y", false },
    };
    for (const Row& row : rows) {
        const PinyinInitials text(QString::fromUtf8(row.text));
        EXPECT_EQ(text.contains(PinyinInitials::Typed(QString::fromUtf8(row.typed))), row.matches)
            << row.text << " / " << row.typed;
    }
}

// ICU's Han-Latin transliterator gives one reading per character; that
// reading's initial must be among the table's for the characters of a real
// chart of accounts.
TEST(PinyinInitials, IcusReadingIsAmongTheTables)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> toLatin(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    const QString names = QStringLiteral(
        "库存现金银行存款工商建设招商结算备付金上海深圳交易性金融资产股票投资成本公允价值变动债券基金权证"
        "应收利息股利账款票据其他预付买入返售持有至到期可供出售长期股权减值准备固定无形短期借款应付职工薪酬"
        "应交税费印花所得税增值卖出回购清算往来实收资本盈余公积本年利润未分配收入佣金手续费支出管理费用损失");
    int checked = 0;
    for (QChar c : names) {
        icu::UnicodeString latin(static_cast<UChar>(c.unicode()));
        toLatin->transliterate(latin);
        ASSERT_GT(latin.length(), 0);
        const char16_t first = latin.charAt(0);
        ASSERT_TRUE(first >= u'a' && first <= u'z') << QString(c).toStdString();
        EXPECT_TRUE(Pinyin::initials(c.unicode()) & (1u << (first - u'a')))
            << QString(c).toStdString() << " reads " << char(first) << " in ICU, the table has "
            << Letters(Pinyin::initials(c.unicode())).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

} // namespace
