#include "module/host/Qlstrutils.h"

#include <gtest/gtest.h>

TEST(Qlstrutils, StrToArrayKeepsEveryPieceInOrder)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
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
