/*
 * Drives qlMsgBox with a responder installed on the application, which records what it was handed
 * and returns a preset answer. The test expects text, caption and style to arrive unchanged and
 * the answer to come back as qlMsgBox's result. A last call leaves the caption empty.
 */
#include "module/host/Qlwinutils.h"

#include "platform/widgets/Application.h"

#include <gtest/gtest.h>

namespace {

struct Shown
{
    QString text;
    QString caption;
    int style;
};

TEST(QlMsgBox, GoesThroughTheMessageBoxSeamWithItsStyleAndAnswer)
{
    QList<Shown> shown;
    int answer = IDOK;
    // Holds shown and answer by reference, so each pass of the loop below sets the next reply just
    // by assigning answer.
    Application()->SetMessageBoxResponder([&](const QString& text, const QString& caption, int style) {
        shown.append({ text, caption, style });
        return answer;
    });

    struct Case
    {
        QString text;
        QString caption;
        int style;
        int answer;
    };
    const Case cases[] = {
        { QStringLiteral("请输入『科目代码』"), QStringLiteral("提示"), 48, IDOK },
        { QStringLiteral("未找到字段『vc_km』"), QStringLiteral("错误"), 16, IDOK },
        { QStringLiteral("确实要删除吗？"), QStringLiteral("删除数据"), 289, IDOK },
        { QStringLiteral("确实要删除吗？"), QStringLiteral("删除数据"), 289, IDCANCEL },
    };
    for (const Case& c : cases) {
        answer = c.answer;
        EXPECT_EQ(qlMsgBox(c.text, c.caption, c.style), c.answer);
        // An ASSERT, because last() must not be called on an empty list.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last().text, c.text);
        EXPECT_EQ(shown.last().caption, c.caption);
        EXPECT_EQ(shown.last().style, c.style);
    }
    EXPECT_EQ(shown.size(), 4);

    Application()->SetTitle(QStringLiteral("财务核算系统"));
    qlMsgBox(QStringLiteral("x"), QString(), 48);
    EXPECT_EQ(shown.last().caption, QStringLiteral("财务核算系统"))
        << "an empty caption takes the application's title";

    // Removed before shown and answer go out of scope, since the lambda refers to them.
    Application()->SetMessageBoxResponder({});
}

} // namespace
