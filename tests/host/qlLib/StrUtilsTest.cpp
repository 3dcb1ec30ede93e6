/*
 * Checks StrToArray and Trim through tables of input and expected result. Splitting keeps empty
 * pieces, so "a||b" gives three, while empty text gives none at all. Trimming leaves inner blanks
 * and the full-width space alone.
 */
#include "module/host/Qlstrutils.h"

#include <gtest/gtest.h>

TEST(Qlstrutils, StrToArrayKeepsEveryPieceInOrder)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        // Compared apart from joined, because no pieces and one empty piece both join to an empty
        // text.
        qsizetype count;
        const char* joined; // pieces joined by "/"
    };
    const Case cases[] = {
        { "财务|凭证|科目", "|", 3, "财务/凭证/科目" },
        { "a||b", "|", 3, "a//b" },
        { "a|", "|", 2, "a/" },
        { "|", "|", 2, "/" },
        { "a::b:c", "::", 2, "a/b:c" },
        { "abc", "", 1, "abc" },
        { "", "|", 0, "" },
    };
    for (const Case& c : cases) {
        const QStringList pieces = StrToArray(QString::fromUtf8(c.text), QString::fromUtf8(c.delimiter));
        EXPECT_EQ(pieces.size(), c.count) << c.text;
        EXPECT_EQ(pieces.join(u'/').toStdString(), c.joined) << c.text;
    }
}

TEST(Qlstrutils, TrimTakesBlanksAndControlCharactersOffBothEndsOnly)
{
    const struct
    {
        const char* text;
        const char* trimmed;
    } cases[] = {
        { "  科目代码 ", "科目代码" },
        { "\t\r\n a b \x01", "a b" },
        { "\xe3\x80\x80全角\xe3\x80\x80", "\xe3\x80\x80全角\xe3\x80\x80" }, // U+3000 stays
        { "   ", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(QString::fromUtf8(c.text)).toStdString(), c.trimmed) << c.text;
    // Built from QChar, since a NUL in one of the table's C strings would end the text there.
    EXPECT_EQ(Trim(QString(QChar(0)) + "x" + QChar(0)), QStringLiteral("x"));
}
