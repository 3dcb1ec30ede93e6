// The log-in dialog driven by keys, on a real demo database where lihua has
// a password and admin has none.
#include "host/app/HostLoginDialog.h"

#include "host/app/HostLedgers.h"
#include "host/app/HostSession.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Typing.h"
#include "support/Settle.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Characters outside ASCII have to pass unchanged through the key events, the edit and the check
// against the database.
const QString kPassword = QStringLiteral("李华-2024");

class HostLoginDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        HostSession::prepareSqliteDatabase(database());
        // The database must have been prepared first. The service is a temporary that ends with
        // this statement, before any dialog signs in on the same file.
        SqliteBusinessService(database(), {}).setPassword(QStringLiteral("lihua"), kPassword);
    }
    // The hook refers to the dialog and the actions of a run() that has returned, so it must not
    // be left for a later modal dialog.
    ~HostLoginDialogTest() override { Application()->SetModalHook({}); }

    QString database() const { return dir.filePath(QStringLiteral("demo.db")); }

    // Runs the dialog; `person` acts on it once it is on screen.
    int run(HostLoginDialog& dialog, const std::function<void(HostLoginDialog&)>& person)
    {
        // ShowModal returns only when the dialog ends, so the actions have to be handed over
        // beforehand as a hook. If they finish with the dialog still open, the result is mrCancel,
        // as the wrong-pair test shows.
        Application()->SetModalHook([&](TForm*) {
            Settle();
            person(dialog);
        });
        return dialog.ShowModal();
    }

    HostLoginDialog::SignInFunction countedSignIn()
    {
        return [this](const QString& database, const QString& user, const QString& password) {
            ++tries;
            return signIn({ database, user, password });
        };
    }

    QTemporaryDir dir;
    HostLedgers ledgers = HostLedgers::only(dir.filePath(QStringLiteral("demo.db")));
    int tries = 0;
};

// Keys go where the focus is, as they do for a person at the keyboard.
void typeAtFocus(HostLoginDialog& d, const QString& text)
{
    // The focus is looked up anew on each call, so a Tab sent before decides where the text goes.
    TypeText(d.focusWidget(), text);
}

void pressAtFocus(HostLoginDialog& d, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(d.focusWidget(), key, modifiers);
}

TEST_F(HostLoginDialogTest, RightPairSignsInWithEnter)
{
    // The name given: the focus starts in the password, which is not shown.
    HostLoginDialog given(countedSignIn(), QStringLiteral("lihua"), ledgers);
    EXPECT_EQ(run(given,
                  [](HostLoginDialog& d) {
                      EXPECT_EQ(d.focusWidget(), d.edPassword);
                      typeAtFocus(d, kPassword);
                      EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);
                      EXPECT_FALSE(d.edPassword->displayText().contains(kPassword));
                      pressAtFocus(d, Qt::Key_Return);
                  }),
        mrOk);
    const SignInResult lihua = given.TakeResult();
    EXPECT_EQ(lihua.userCode, "lihua");
    ASSERT_NE(lihua.service, nullptr);
    EXPECT_EQ(lihua.service->formGrant(SqliteBusinessService::kKmsxwhWindow), 1);

    // No name given: the focus starts in the name; an empty name is asked for
    // without a try; Tab leads to the password.
    HostLoginDialog empty(countedSignIn(), {}, ledgers);
    EXPECT_EQ(run(empty,
                  [this](HostLoginDialog& d) {
                      EXPECT_EQ(d.focusWidget(), d.edUser);
                      pressAtFocus(d, Qt::Key_Enter, Qt::KeypadModifier);
                      EXPECT_EQ(d.lblMessage->Caption(), "请输入用户名。");
                      EXPECT_EQ(tries, 1);
                      typeAtFocus(d, QStringLiteral("LIHUA"));
                      pressAtFocus(d, Qt::Key_Tab);
                      typeAtFocus(d, kPassword);
                      pressAtFocus(d, Qt::Key_Enter, Qt::KeypadModifier);
                  }),
        mrOk);
    EXPECT_EQ(empty.TakeResult().userCode, "lihua");
    EXPECT_EQ(tries, 2);
}

TEST_F(HostLoginDialogTest, WrongPairSaysSoWithoutTellingWhich)
{
    HostLoginDialog dialog(countedSignIn(), QStringLiteral("lihua"), ledgers);
    QStringList messages;
    const int result = run(dialog, [&](HostLoginDialog& d) {
        typeAtFocus(d, QStringLiteral("猜错的密码"));
        pressAtFocus(d, Qt::Key_Return);
        messages << d.lblMessage->Caption();
        // The password goes, the focus stays in it for the next try.
        EXPECT_EQ(d.edPassword->Text(), "");
        EXPECT_EQ(d.focusWidget(), d.edPassword);
        EXPECT_EQ(d.ModalResult(), mrNone);

        // An unknown user with lihua's password reads the same.
        pressAtFocus(d, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(d.focusWidget(), d.edUser);
        d.edUser->selectAll();
        typeAtFocus(d, QStringLiteral("nobody"));
        pressAtFocus(d, Qt::Key_Tab);
        typeAtFocus(d, kPassword);
        pressAtFocus(d, Qt::Key_Return);
        messages << d.lblMessage->Caption();
        EXPECT_EQ(d.ModalResult(), mrNone);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(messages, QStringList({ "用户名或密码错误", "用户名或密码错误" }));
    EXPECT_EQ(tries, 2);
}

// The last log-in's name left in the window, the focus in the password, and
// the person types their own name there: admin has no password, so that
// must not sign in as admin.
TEST_F(HostLoginDialogTest, APasswordForAUserWithoutOneIsRefusedNamingTheUser)
{
    HostLoginDialog dialog(countedSignIn(), QStringLiteral("admin"), ledgers);
    const int result = run(dialog, [](HostLoginDialog& d) {
        typeAtFocus(d, QStringLiteral("lihua"));
        pressAtFocus(d, Qt::Key_Return);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_EQ(d.lblMessage->Caption(), "此用户未设置密码，请留空（用户名：admin）");
        EXPECT_EQ(d.edPassword->Text(), "");
        // The name is the field to mend, ready to be typed over.
        EXPECT_EQ(d.focusWidget(), d.edUser);
        typeAtFocus(d, QStringLiteral("lihua"));
        pressAtFocus(d, Qt::Key_Tab);
        typeAtFocus(d, kPassword);
        pressAtFocus(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(dialog.TakeResult().userCode, "lihua");
}

TEST_F(HostLoginDialogTest, ThreeWrongInARowWaitThenARightPairWorks)
{
    HostLoginDialog dialog(countedSignIn(), QStringLiteral("lihua"), ledgers, 2s);
    const int result = run(dialog, [this](HostLoginDialog& d) {
        for (int i = 0; i < 2; ++i) {
            typeAtFocus(d, QStringLiteral("wrong"));
            pressAtFocus(d, Qt::Key_Return);
            EXPECT_TRUE(d.btnOk->isEnabled()) << "a wait after " << i + 1 << " wrong tries";
        }
        typeAtFocus(d, QStringLiteral("wrong"));
        pressAtFocus(d, Qt::Key_Return);
        EXPECT_FALSE(d.btnOk->isEnabled());
        EXPECT_TRUE(d.lblMessage->Caption().contains("用户名或密码错误"))
            << d.lblMessage->Caption().toStdString();
        EXPECT_TRUE(d.lblMessage->Caption().contains("2 秒")) << d.lblMessage->Caption().toStdString();
        const QString png = QFileInfo(QStringLiteral(HOSTAPP_SCREENSHOT)).absolutePath() + "/login.png";
        QDir().mkpath(QFileInfo(png).absolutePath());
        d.grab().save(png);

        // Meanwhile the window takes keys, but a try waits.
        typeAtFocus(d, kPassword);
        pressAtFocus(d, Qt::Key_Return);
        EXPECT_EQ(tries, 3);
        QTest::qWait(1100);
        EXPECT_TRUE(d.lblMessage->Caption().contains("1 秒")) << d.lblMessage->Caption().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.btnOk->isEnabled(); }, 3000));
        pressAtFocus(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(tries, 4);
    EXPECT_EQ(dialog.TakeResult().userCode, "lihua");
}

TEST_F(HostLoginDialogTest, CancelEndsWithoutATry)
{
    struct Case
    {
        const char* name;
        std::function<void(HostLoginDialog&)> person;
    };
    const Case cases[] = {
        { "Escape in the password",
            [](HostLoginDialog& d) {
                typeAtFocus(d, kPassword);
                pressAtFocus(d, Qt::Key_Escape);
            } },
        { "Enter on 取消",
            [](HostLoginDialog& d) {
                typeAtFocus(d, kPassword);
                pressAtFocus(d, Qt::Key_Tab);
                pressAtFocus(d, Qt::Key_Tab);
                EXPECT_EQ(d.focusWidget(), d.btnCancel);
                EXPECT_EQ(d.btnCancel->Caption(), "取消");
                pressAtFocus(d, Qt::Key_Return);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostLoginDialog dialog(countedSignIn(), QStringLiteral("lihua"), ledgers);
        EXPECT_EQ(run(dialog, c.person), mrCancel);
        EXPECT_EQ(dialog.TakeResult().service, nullptr);
    }
    EXPECT_EQ(tries, 0);
}

} // namespace
