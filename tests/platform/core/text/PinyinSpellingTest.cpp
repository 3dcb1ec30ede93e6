// Full pinyin and mixed forms over a text, from the Unihan readings.
#include "platform/core/text/PinyinSpelling.h"

#include <gtest/gtest.h>

namespace {

TEST(PinyinSpelling, FullMixedAndInitialFormsSpellARunOfCharacters)
{
    struct Row
    {
        const char* text;
        const char* typed;
        bool spells;
    };
    const Row rows[] = {
        { "银行存款", "yinhangcunkuan", true },
        { "银行存款", "yinhck", true },
        { "银行存款", "yhcunkuan", true },
        { "银行存款", "yhck", true },
        { "银行存款", "yinhangc", true }, // the last syllable begun
        { "银行存款", "xingcun", true }, // 行 read xing, a run inside
        { "工商银行存款", "yinhangcunkuan", true },
        { "银行存款", "yinhangkuan", false }, // not neighbours
        { "银行存款", "yinhangcunkuanx", false },
        { "银行存款", "yinghang", false }, // no reading of 银 begins ying
        { "绿化", "lvhua", true }, // ü typed as v
        { "绿化", "luhua", true }, // or as u
        { "应付账款1002", "zk1002", true }, // digits stand for themselves
        { "银行存款", "", false },
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf8(row.text);
        EXPECT_EQ(Pinyin::spells(text, QString::fromLatin1(row.typed)), row.spells)
            << row.text << " / " << row.typed;
    }
}

TEST(PinyinSpelling, ReadingsAndTheirLettersComeFromTheUnihanData)
{
    EXPECT_EQ(Pinyin::readings(U'行'), std::string_view("hang heng xing"));
    EXPECT_TRUE(Pinyin::readings(U'a').empty());
    const Pinyin::LetterSet letters = Pinyin::spellingLetters(u"银行");
    for (const char c : std::string_view("yinhagxe"))
        EXPECT_TRUE(letters & (1u << (c - 'a'))) << c;
    EXPECT_FALSE(letters & (1u << ('z' - 'a')));
}

} // namespace
