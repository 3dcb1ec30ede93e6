#include "module/host/Qlwaitform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {

QList<QWidget*> openWaitForms()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qlWaitForm") && w->isVisible())
            found.append(w);
    }
    return found;
}

QString shownText()
{
    const QList<QWidget*> forms = openWaitForms();
    return forms.size() == 1 ? forms[0]->findChild<QLabel*>()->text() : QString();
}

TEST(WaitForm, ShowsChangesTextAndCloses)
{
    CloseWaitForm(); // nothing open: no effect

    ShowWaitForm(QStringLiteral("正在查找，请稍候..."));
    ASSERT_EQ(openWaitForms().size(), 1);
    EXPECT_EQ(shownText(), QStringLiteral("正在查找，请稍候..."));
    EXPECT_FALSE(openWaitForms()[0]->isModal());

    ShowWaitForm(QStringLiteral("正在删除第 2 条"));
    EXPECT_EQ(openWaitForms().size(), 1) << "showing again reuses the open window";
    EXPECT_EQ(shownText(), QStringLiteral("正在删除第 2 条"));

    CloseWaitForm();
    EXPECT_TRUE(openWaitForms().isEmpty());

    ShowWaitForm(QStringLiteral("again"));
    EXPECT_EQ(shownText(), QStringLiteral("again"));
    CloseWaitForm();
}

} // namespace
