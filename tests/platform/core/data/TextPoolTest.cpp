#include "platform/core/data/TextPool.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

// The pool decodes UTF-8 by its own means: every string it holds must be
// what QString::fromUtf8 makes of the same bytes, through every growth of
// its buffer. Strings mix ASCII runs of every length around eight bytes
// with two-, three- and four-byte characters at every offset, and a leading
// byte order mark (dropped, as fromUtf8 drops it).
TEST(TextPool, DecodesWellFormedUtf8AsQStringFromUtf8Does)
{
    std::vector<std::string> texts = { "", "a", "abcdefg", "abcdefgh", "abcdefghi", "\xEF\xBB\xBF",
        "\xEF\xBB\xBF"
        "1002",
        "x\xEF\xBB\xBF", "\xC2\x80\xDF\xBF", "\xE0\xA0\x80\xEF\xBF\xBD", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
        "股票买入明细12345", "1234567股", "12345678股票" };
    const char* const pieces[] = { "0", "12345678", "abc", "\xC3\xA9", "\xE8\x82\xA1", "\xF0\xA0\x80\x80",
        "\xEF\xBB\xBF", " ", "\xE2\x82\xAC" };
    std::mt19937 random(18);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = int(random() % 12); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }

    TextPool pool;
    EXPECT_EQ(pool.addUtf8(QByteArrayView()), 0u);
    EXPECT_TRUE(pool[0].isNull());
    std::vector<quint32> ids;
    for (const std::string& text : texts)
        ids.push_back(pool.addUtf8(QByteArrayView(text.data(), qsizetype(text.size()))));
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString expected = QString::fromUtf8(texts[i].data(), qsizetype(texts[i].size()));
        EXPECT_EQ(pool[ids[i]].toString(), expected) << texts[i];
        EXPECT_FALSE(pool[ids[i]].isNull()) << texts[i]; // an empty text is not Null
    }
}
