// The application object: its handle, the Song-face font, message boxes and the screen cursor.
#include "platform/widgets/Application.h"
#include "platform/widgets/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

TEST(Application, IsOneObjectWithAHandleOfItsOwn)
{
    // Application() and instance() must hand out one and the same object, so the two handles
    // compared below are the same as well.
    EXPECT_EQ(Application(), TApplication::instance());
    EXPECT_NE(Application()->Handle(), 0);
    EXPECT_EQ(Application()->Handle(), TApplication::instance()->Handle());
    // Forms owned by the application stay windows of their own.
    auto* form = new TForm(Application());
    // The application becomes the form's QObject parent, which would make a plain child widget of
    // another widget, yet the form must stay top level. It is deleted by hand because its owner
    // outlives the test.
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->parent(), Application());
    delete form;
}

TEST(Application, SongFaceMapsToTheInstalledCjkFont)
{
    Application();
    // QFontInfo reports the family that was really picked, while the font itself would just repeat
    // the name asked for.
    const QFontInfo info(MakeFont(QStringLiteral("宋体"), -12));
    EXPECT_EQ(info.family(), "AR PL UMing CN");
}

TEST(Application, MessageBoxGoesToTheResponderWithTextCaptionAndStyle)
{
    struct Shown
    {
        QString text, caption;
        int style;
    };
    QList<Shown> shown;
    Application()->SetMessageBoxResponder([&](const QString& text, const QString& caption, int style) {
        shown << Shown { text, caption, style };
        return style == 289 ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(Application()->MessageBox("请确认是否删除当前所选的记录？", "确认删除", 289), IDCANCEL);
    EXPECT_EQ(Application()->MessageBox("失败", "删除数据", 48), IDOK);
    // The responder writes to a local list by reference, and the application lives on after the
    // test, so it has to be taken out here.
    Application()->SetMessageBoxResponder({});
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, "请确认是否删除当前所选的记录？");
    EXPECT_EQ(shown[0].caption, "确认删除");
    // The literal 48 passed above is the value of these named flags.
    EXPECT_EQ(shown[1].style, MB_ICONEXCLAMATION | MB_OK);
}

// Qt's own buttons speak the program's language, whatever the user's locale.
TEST(QtTranslations, MessageBoxButtonsReadChinese)
{
    struct Row
    {
        int style;
        QStringList buttons;
    };
    ASSERT_TRUE(Application()->InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    for (const Row& row :
        { Row { MB_OKCANCEL, { "确定", "取消" } }, Row { MB_YESNO, { "是(&Y)", "否(&N)" } } }) {
        QStringList shown;
        // The timer must be set before MessageBox, which blocks: it fires inside the box's own
        // event loop, where the box is the active modal widget.
        QTimer::singleShot(0, [&shown] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            box->buttons().constLast()->click();
        });
        Application()->MessageBox(QStringLiteral("确认吗？"), QStringLiteral("提示"), row.style);
        // Button order depends on the platform's layout, so both sides are sorted and the texts
        // alone are compared.
        shown.sort();
        QStringList expected = row.buttons;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}
