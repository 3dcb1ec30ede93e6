// People and rights through the host's windows, on both databases: the
// administrator's 操作员与权限, a clerk's view of it, 操作日志, 修改密码 and
// 更换操作员.
// The people the tests add have names of this process's own: login roles
// belong to the whole server, which other test processes share.
#include "host/app/HostAuditLogDialog.h"
#include "host/app/HostLedgers.h"
#include "host/app/HostLoginDialog.h"
#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"
#include "host/app/HostPasswordDialog.h"
#include "host/app/HostPeopleDialog.h"
#include "host/app/HostPersonDialog.h"
#include "host/app/HostSession.h"
#include "host/app/HostSignIn.h"
#include "host/app/HostSystemMenu.h"
#include "host/service/PgTestServer.h"
#include "host/service/SignIn.h"
#include "host/service/StoredBusinessService.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Typing.h"
#include "support/Settle.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace {

enum class Backend { Sqlite, Postgres };

// What a person does in each modal window, in the order the windows come.
class ModalSteps
{
public:
    // The hook and the responder belong to the one Application and hold `this`, so one ModalSteps
    // is in force at a time. A second one made while the first lives replaces it, and its
    // destructor leaves no hook at all. Tests therefore call helpers such as add() and
    // firstSignIn(), which make their own, before queueing steps of their own or after those steps
    // are used up.
    ModalSteps()
    {
        // The step leaves the queue before it runs, so a window opened from inside a step meets
        // the next step and done() is already right. With no step queued, the window fails the
        // test by its object name.
        Application()->SetModalHook([this](TForm* form) {
            Settle();
            ASSERT_FALSE(m_steps.empty()) << "an unexpected window: " << qPrintable(form->objectName());
            const auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step(form);
        });
        // Boxes are answered at once and their texts kept: a yes/no question gets yes, any other
        // box OK. A confirmation is thus accepted without a step, and the test looks in `boxes`
        // for what was asked.
        Application()->SetMessageBoxResponder([this](const QString& text, const QString&, int style) {
            boxes.append(text);
            return (style & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
        });
    }
    // Both callbacks point at this object, so they must be taken out before it goes.
    ~ModalSteps()
    {
        Application()->SetModalHook({});
        Application()->SetMessageBoxResponder({});
    }
    // Queues a step for a window of class Form. A window of another class fails the test and its
    // step is not run, because ASSERT_NE returns from the wrapping lambda; the step still counts
    // as used.
    template<class Form> void then(std::function<void(Form&)> step)
    {
        m_steps.push_back([step = std::move(step)](TForm* form) {
            auto* typed = qobject_cast<Form*>(form);
            ASSERT_NE(typed, nullptr) << "came: " << qPrintable(form->objectName());
            step(*typed);
        });
    }
    // A window that did not open leaves its step in the queue. The destructor does not look at
    // that, so a test that relies on a window having come must ask here.
    bool done() const { return m_steps.empty(); }

    QStringList boxes;

private:
    std::deque<std::function<void(TForm*)>> m_steps;
};

Person newPerson(const QString& code, const QString& name, int rights)
{
    Person person;
    person.code = code;
    person.name = name;
    person.rights = rights;
    return person;
}

// Clears the field first because it may come filled in, as the user in the log-in dialog does, and
// then enters the text through TypeText.
void type(TEdit* edit, const QString& text)
{
    edit->SetText({});
    TypeText(edit, text);
}

// Fills the password dialog and presses 确定; the dialog stays open with a
// message when it refused.
std::function<void(HostPasswordDialog&)> passwords(
    const QString& oldPassword, const QString& newPassword, const QString& again, QString* message = nullptr)
{
    // Everything is captured by value because the function runs later, when the window opens; what
    // `message` points at must live until then. With `message`, a refused dialog has its text
    // saved and is cancelled, so the modal call can return. Without it the dialog stays open,
    // which lets a step try again in the same window. edOld is null when an administrator resets a
    // password, as no old one is asked for.
    return [=](HostPasswordDialog& d) {
        if (d.edOld)
            type(d.edOld, oldPassword);
        type(d.edNew, newPassword);
        type(d.edAgain, again);
        d.btnOk->Click();
        if (message) {
            *message = d.lblMessage->Caption();
            if (d.ModalResult() != mrOk)
                d.btnCancel->Click();
        }
    };
}

class HostPeopleTest : public ::testing::TestWithParam<Backend>
{
protected:
    // Both backends end in one m_setting, a server setting or a file path, so the tests sign in
    // the same way on either. m_server is set for PostgreSQL alone and stays null on SQLite, which
    // is what TearDown goes by.
    void SetUp() override
    {
        if (GetParam() == Backend::Postgres) {
            QL_REQUIRE_PG_SERVER();
            m_server = std::make_unique<PgTestDatabase>();
            m_setting = m_server->setting();
            m_adminPassword = PgTestServer::password();
        } else {
            m_setting = m_dir.filePath(QStringLiteral("people.db"));
            HostSession::prepareSqliteDatabase(m_setting);
        }
    }
    // On SQLite the people are in a file in m_dir and go with it. Login roles outlive the test's
    // database, so on the server each name handed out by code() is dropped here, while m_server
    // still gives an administrator's connection.
    void TearDown() override
    {
        if (!m_server)
            return;
        for (const QString& made : std::as_const(m_made)) {
            // The names are this test's own: letters, digits and underscores.
            try {
                // IF EXISTS is needed because code() also notes names that were refused or not
                // added, such as "nobody". The catch is inside the loop, so one role that cannot
                // be dropped does not keep the others.
                m_server->admin().exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(made).toUtf8());
            } catch (const QlError& error) {
                ADD_FAILURE() << qPrintable(error.message());
            }
        }
    }

    // A person's code of this process's own.
    QString code(const char* name)
    {
        // In process 4242, code("zhang") is "t4242_zhang", and the same name gives the same code
        // throughout a test. The leading letter matters because TearDown writes the name unquoted,
        // where PostgreSQL allows no digit in front. It also folds unquoted names to lower case,
        // so names passed here should be lower case.
        const QString made
            = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
        // Noting the name at once, before anyone is added, means the role is dropped even if the
        // test stops halfway.
        if (!m_made.contains(made))
            m_made.append(made);
        return made;
    }

    // Signs in at the service level, with no windows: a password still to be replaced gives
    // SignedIn here, and the caller reads mustChangePassword(). hostSignIn() is the way that asks
    // for a new one.
    SignInResult signInAs(const QString& user, const QString& password) const
    {
        return signIn({ m_setting, user, password });
    }

    std::unique_ptr<StoredBusinessService> signedIn(const QString& user, const QString& password) const
    {
        // EXPECT is used because ASSERT needs a function returning void; a failure is reported
        // with the service's message and the test goes on.
        SignInResult result = signInAs(user, password);
        EXPECT_EQ(result.outcome, SignInResult::Outcome::SignedIn) << qPrintable(result.message);
        return std::move(result.service);
    }

    std::unique_ptr<StoredBusinessService> admin() const
    {
        return signedIn(StoredBusinessService::kDefaultUser, m_adminPassword);
    }

    // Adds a person through 新增 of the window.
    void add(HostPeopleDialog& window, const QString& person, int rights, const QString& password)
    {
        // The step is queued before the click because the click returns once the dialog has
        // closed. That is also why the step may capture the arguments by reference.
        ModalSteps steps;
        steps.then<HostPersonDialog>([&](HostPersonDialog& d) {
            type(d.edCode, person);
            type(d.edName, QStringLiteral("张三"));
            // The rights are bits: View | Edit ticks the first two boxes and leaves the third
            // clear.
            d.chkView->setChecked(rights & Person::View);
            d.chkEdit->setChecked(rights & Person::Edit);
            d.chkDelete->setChecked(rights & Person::Delete);
            type(d.edPassword, password);
            type(d.edAgain, password);
            d.btnOk->Click();
            EXPECT_EQ(d.ModalResult(), mrOk) << qPrintable(d.lblMessage->Caption());
        });
        window.btnAdd->Click();
        EXPECT_TRUE(steps.done());
    }

    // Gives -1 for a person not in the list, which differs from 0, a listed person with no rights.
    static int rightsOf(StoredBusinessService& service, const QString& person)
    {
        for (const Person& each : service.people()) {
            if (each.code == person)
                return each.rights;
        }
        return -1;
    }

    // The row of the window's list for `person`, as the window shows it.
    static QStringList rowOf(HostPeopleDialog& window, const QString& person)
    {
        // A person who is not listed gives an empty list, on which the callers' mid() and value()
        // are still valid, so the comparison fails instead of reading out of range. Each cell of a
        // matching row must have an item, even one with no text.
        for (int row = 0; row < window.grdPeople->rowCount(); ++row) {
            if (window.grdPeople->item(row, HostPeopleDialog::ColCode)->text() != person)
                continue;
            QStringList texts;
            for (int column = 0; column < HostPeopleDialog::ColumnCount; ++column)
                texts << window.grdPeople->item(row, column)->text();
            return texts;
        }
        return {};
    }

    // The host's sign-in of `person`, who may be asked for more.
    std::optional<SignInResult> hostSignIn(const QString& person, const QString& password) const
    {
        // Goes through the host's own log-in, which opens the password dialog when the password
        // must be replaced, so a ModalSteps has to be in place for such a person. Cancelling that
        // dialog gives no result at all, which is not the same as a result that reports a failure.
        HostLedgers ledger = HostLedgers::only(m_setting);
        return HostSignIn::run(ledger, { person, password, {}, true, {}, {} });
    }

    // Signs `person` in with a password an administrator gave: the log-in
    // then asks for one of their own, `own`.
    SignInResult firstSignIn(const QString& person, const QString& given, const QString& own)
    {
        // The dialog asks for the old password too, so `given` serves twice: once to sign in and
        // once as the old password. A missing result becomes a default SignInResult, so callers
        // can read its outcome without testing for one.
        ModalSteps steps;
        steps.then<HostPasswordDialog>(passwords(given, own, own));
        std::optional<SignInResult> result = hostSignIn(person, given);
        EXPECT_TRUE(steps.done());
        return result ? std::move(*result) : SignInResult();
    }

    std::unique_ptr<PgTestDatabase> m_server;
    QTemporaryDir m_dir;
    QString m_setting;
    QString m_adminPassword;
    QStringList m_made;
};

// The two passwords differ and hold Chinese characters, so text outside ASCII passes through the
// dialogs, the storage and, on the server, psql. Neither contains the other, so each can be
// searched for in the log by itself.
const QString kFirst = QStringLiteral("首次-密码1");
const QString kOwn = QStringLiteral("自己的-密码2");

TEST_P(HostPeopleTest, AnAddedPersonSetsTheirOwnPasswordAtTheirFirstSignIn)
{
    const auto service = admin();
    HostPeopleDialog window(*service);
    window.show();
    EXPECT_TRUE(window.lblNotice->Caption().isEmpty()) << qPrintable(window.lblNotice->Caption());
    EXPECT_TRUE(window.btnAdd->isEnabled());
    const QString zhang = code("zhang");
    add(window, zhang, Person::View | Person::Edit, kFirst);
    // The cells are code, name, the three rights, password and state. Edit without Delete leaves
    // the fifth cell empty, and the password cell says that the person still has to change it.
    EXPECT_EQ(rowOf(window, zhang),
        QStringList({ zhang, QStringLiteral("张三"), QStringLiteral("√"), QStringLiteral("√"), QString(),
            QStringLiteral("已设置（待本人修改）"), QStringLiteral("启用") }));
    EXPECT_EQ(window.Selected()->code, zhang);

    // The first sign-in asks for a password of their own; cancelling it
    // signs nobody in.
    {
        // The block ends this ModalSteps before firstSignIn() makes its own. Cancelling changes
        // nothing, so kFirst still works for the sign-in after it.
        ModalSteps steps;
        steps.then<HostPasswordDialog>([](HostPasswordDialog& d) {
            EXPECT_TRUE(d.lblNotice->Caption().contains(QStringLiteral("管理员")))
                << qPrintable(d.lblNotice->Caption());
            d.btnCancel->Click();
        });
        EXPECT_FALSE(hostSignIn(zhang, kFirst));
    }
    const SignInResult first = firstSignIn(zhang, kFirst, kOwn);
    ASSERT_EQ(first.outcome, SignInResult::Outcome::SignedIn) << qPrintable(first.message);
    // The service handed back by the first sign-in already counts the password as the person's
    // own, so no second sign-in is needed to work on.
    EXPECT_FALSE(first.service->mustChangePassword());
    EXPECT_EQ(signInAs(zhang, kFirst).outcome, SignInResult::Outcome::WrongCredentials);
    const auto own = signedIn(zhang, kOwn);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->mustChangePassword());
}

TEST_P(HostPeopleTest, RightsChangedInTheWindowHoldWhereTheyAreEnforced)
{
    const auto service = admin();
    HostPeopleDialog window(*service);
    window.show();
    const QString li = code("li");
    add(window, li, Person::View | Person::Edit | Person::Delete, kFirst);
    ASSERT_EQ(firstSignIn(li, kFirst, kOwn).outcome, SignInResult::Outcome::SignedIn);
    // The grant is 3 with View, Edit and Delete, and 1 further down, once Delete is taken away.
    EXPECT_EQ(signedIn(li, kOwn)->formGrant(StoredBusinessService::kKmsxwhWindow), 3);

    // 修改权限 shows the rights as they are and takes delete away.
    ModalSteps steps;
    // The same dialog class serves adding and changing rights. For a change the code is read-only
    // and there is no password field, so edPassword is null and must not be typed into.
    steps.then<HostPersonDialog>([](HostPersonDialog& d) {
        EXPECT_TRUE(d.edCode->isReadOnly());
        EXPECT_EQ(d.edPassword, nullptr);
        EXPECT_TRUE(d.chkDelete->isChecked());
        d.chkDelete->setChecked(false);
        d.btnOk->Click();
    });
    window.SelectCode(li);
    window.btnRights->Click();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(rowOf(window, li).mid(HostPeopleDialog::ColView, 3), QStringList({ "√", "√", "" }));
    // A new sign-in, made after the change: what is checked is the rights of a session that starts
    // with them.
    const auto clerk = signedIn(li, kOwn);
    EXPECT_EQ(clerk->formGrant(StoredBusinessService::kKmsxwhWindow), 1);
    QString result;
    QString error;
    // The refusal comes back as a return code with a text in `error`, not as an exception, unlike
    // the refused changes to people in the later tests.
    EXPECT_EQ(clerk->call(QStringLiteral("KMSXWH_Del_cg"),
                  QStringLiteral("<param><ywlb>1</ywlb><jdfx>1</jdfx><km>1102</km></param>"), result, error),
        StoredBusinessService::NoRight)
        << qPrintable(error);

    // The log holds each change of the person, the person's own password
    // change too, and never a password.
    QByteArray log;
    QString logError;
    // The administrator's service reads the whole log, as the server refuses it to a clerk. The
    // parts looked for include the rights spelled out in words, with the delete right that the
    // person had been given.
    ASSERT_EQ(service->auditLog({}, log, logError), 0) << qPrintable(logError);
    const QString logged = QString::fromUtf8(log);
    for (const QString& part : { QStringLiteral("新增操作员"), QStringLiteral("修改权限"),
             QStringLiteral("查看、新建与编辑、删除"), QStringLiteral("修改密码") })
        EXPECT_TRUE(logged.contains(part)) << qPrintable(part) << "\n" << qPrintable(logged);
    EXPECT_FALSE(logged.contains(kOwn) || logged.contains(kFirst)) << qPrintable(logged);

    if (GetParam() != Backend::Postgres)
        return;
    // The server refuses the clerk's own DELETE, from psql.
    QProcess psql;
    // The rest of the environment is kept so that psql is found and reaches the same server. The
    // password goes in PGPASSWORD because a prompt would leave psql waiting until the time limit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSWORD"), kOwn);
    psql.setProcessEnvironment(environment);
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
            m_server->name(), QStringLiteral("-U"), li, QStringLiteral("-c"),
            QStringLiteral("DELETE FROM kmsx") });
    ASSERT_TRUE(psql.waitForFinished(20000));
    // A failed log-in would give a non-zero exit code as well, so the message is checked too: it
    // shows that the clerk got in and was refused the DELETE itself.
    EXPECT_NE(psql.exitCode(), 0);
    EXPECT_TRUE(psql.readAllStandardError().contains("permission denied"))
        << psql.readAllStandardError().constData();
}

TEST_P(HostPeopleTest, ADisabledPersonCannotSignInUntilEnabledAgain)
{
    const auto service = admin();
    HostPeopleDialog window(*service);
    window.show();
    const QString wang = code("wang");
    add(window, wang, Person::View, kFirst);

    // No step is queued: 停用 asks in a message box, which the responder accepts and records, and
    // any modal window would fail the test.
    ModalSteps steps;
    window.SelectCode(wang);
    // One button does both jobs, and its caption follows the state of the selected person, so the
    // person must be selected before it is read or clicked.
    EXPECT_EQ(window.btnEnable->Caption(), QStringLiteral("停用(&D)"));
    window.btnEnable->Click();
    ASSERT_EQ(steps.boxes.size(), 1);
    EXPECT_TRUE(steps.boxes.first().contains(QStringLiteral("确实要停用")))
        << qPrintable(steps.boxes.first());
    EXPECT_EQ(rowOf(window, wang).value(HostPeopleDialog::ColState), QStringLiteral("停用"));
    EXPECT_EQ(window.btnEnable->Caption(), QStringLiteral("启用(&E)"));
    // The right password of a disabled person gives Failed with the reason, not WrongCredentials.
    // The reason is told to someone who knows the password; a wrong one gets the ordinary answer.
    const SignInResult refused = signInAs(wang, kFirst);
    EXPECT_EQ(refused.outcome, SignInResult::Outcome::Failed);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("已停用"))) << qPrintable(refused.message);
    // A wrong password is told as any other.
    EXPECT_EQ(signInAs(wang, QStringLiteral("x")).outcome, SignInResult::Outcome::WrongCredentials);

    window.btnEnable->Click();
    EXPECT_EQ(rowOf(window, wang).value(HostPeopleDialog::ColState), QStringLiteral("启用"));
    // The password from before still holds, so disabling and enabling leave it as it was.
    EXPECT_EQ(signInAs(wang, kFirst).outcome, SignInResult::Outcome::SignedIn);
}

TEST_P(HostPeopleTest, AResetPasswordMustBeReplacedAtTheNextSignIn)
{
    const auto service = admin();
    HostPeopleDialog window(*service);
    window.show();
    const QString zhao = code("zhao");
    add(window, zhao, Person::View, kFirst);
    ASSERT_EQ(firstSignIn(zhao, kFirst, kOwn).outcome, SignInResult::Outcome::SignedIn);
    // The person has already set a password of their own, yet the open window still shows the
    // earlier state. The cell reads the same after the reset below, so the sign-ins that follow
    // are what show the reset took effect.
    EXPECT_EQ(
        rowOf(window, zhao).value(HostPeopleDialog::ColPassword), QStringLiteral("已设置（待本人修改）"))
        << "the list is read when the window asks";

    const QString given = QStringLiteral("重设-密码3");
    ModalSteps steps;
    QString mismatch;
    // Both tries happen in one opening of the dialog. The helper gets no `message`, so it does not
    // cancel after the mismatch, and the text is copied before the second try can replace it.
    steps.then<HostPasswordDialog>([&](HostPasswordDialog& d) {
        EXPECT_EQ(d.edOld, nullptr);
        passwords({}, given, QStringLiteral("别的"))(d);
        mismatch = d.lblMessage->Caption();
        passwords({}, given, given)(d);
    });
    window.SelectCode(zhao);
    window.btnReset->Click();
    EXPECT_TRUE(mismatch.contains(QStringLiteral("不一致"))) << qPrintable(mismatch);
    EXPECT_EQ(
        rowOf(window, zhao).value(HostPeopleDialog::ColPassword), QStringLiteral("已设置（待本人修改）"));
    EXPECT_EQ(signInAs(zhao, kOwn).outcome, SignInResult::Outcome::WrongCredentials);
    // The reset password signs in at the service level but carries the duty to replace it, which
    // the host's log-in then enforces in the next check.
    EXPECT_TRUE(signedIn(zhao, given)->mustChangePassword());
    ASSERT_EQ(
        firstSignIn(zhao, given, QStringLiteral("又一个-密码4")).outcome, SignInResult::Outcome::SignedIn);
}

TEST_P(HostPeopleTest, AClerkSeesOnlyTheirOwnEntryAndCanChangeNothing)
{
    // The code is made outside the block because the clerk's part needs it after the
    // administrator's service and window are gone.
    const QString sun = code("sun");
    {
        const auto service = admin();
        HostPeopleDialog window(*service);
        add(window, sun, Person::View | Person::Edit, kFirst);
    }
    ASSERT_EQ(firstSignIn(sun, kFirst, kOwn).outcome, SignInResult::Outcome::SignedIn);
    const auto clerk = signedIn(sun, kOwn);
    HostPeopleDialog window(*clerk);
    window.show();
    ASSERT_EQ(window.grdPeople->rowCount(), 1);
    // mid(ColView) runs from the first right to the end of the row: three rights, password and
    // state. This window was opened after the clerk's own change, so the password cell has lost
    // its remark.
    EXPECT_EQ(
        rowOf(window, sun).mid(HostPeopleDialog::ColView), QStringList({ "√", "√", "", "已设置", "启用" }));
    const QString notice = window.lblNotice->Caption();
    // The reason differs by backend: on the server the notice names the ql_admin role, on SQLite
    // it says that the person is not an administrator.
    EXPECT_TRUE(notice.contains(
        GetParam() == Backend::Postgres ? QStringLiteral("ql_admin") : QStringLiteral("不是管理员")))
        << qPrintable(notice);
    for (TBitBtn* button : { window.btnAdd, window.btnRights, window.btnEnable, window.btnReset })
        EXPECT_FALSE(button->isEnabled()) << qPrintable(button->objectName());

    // Nor can the service be made to, nor (on a server) the functions behind it.
    EXPECT_THROW(clerk->setRights(StoredBusinessService::kDefaultUser, 0), QlError);
    // Enabling someone who is enabled already would change nothing, and it is refused all the
    // same: what counts is who asks.
    EXPECT_THROW(clerk->setEnabled(sun, true), QlError);
    EXPECT_THROW(clerk->resetPassword(StoredBusinessService::kDefaultUser, QStringLiteral("x")), QlError);
    if (GetParam() == Backend::Postgres) {
        // This connection goes round the service and calls the server's function as the clerk, so
        // the refusal has to come from the database itself.
        const auto direct = std::make_unique<PgConnection>(m_setting, sun, kOwn);
        static const PgStatement kGrant { "grant_self", "SELECT ql_set_rights($1::text, 7)" };
        try {
            direct->run(kGrant, { PgConnection::param(sun) });
            ADD_FAILURE() << "a clerk gave herself rights";
        } catch (const StorageError& error) {
            EXPECT_EQ(error.kind(), StorageError::Kind::NoRight) << qPrintable(error.message());
        }
        // A fresh sign-in reads the grant again: still 1, the value for View and Edit, so the
        // refused call left nothing behind.
        EXPECT_EQ(signedIn(sun, kOwn)->formGrant(StoredBusinessService::kKmsxwhWindow), 1);
    }
}

TEST_P(HostPeopleTest, UnsoundChangesAreRefusedWithTheReasonAndChangeNothing)
{
    const auto service = admin();
    const QString self = StoredBusinessService::kDefaultUser;
    const QString qian = code("qian");
    // Added through the service, without a window, so that the table has an existing person whose
    // code can clash.
    service->addPerson(newPerson(qian, QStringLiteral("钱七"), Person::View), kFirst);
    struct Row
    {
        const char* name;
        std::function<void()> change;
        const char* messagePart;
    };
    // Each row pairs a change with a part of the message it must be refused with, so a refusal for
    // some other reason fails too. The changes run in the loop, not here, and share one service.
    // Any new row should also be covered by the checks after the loop that nothing was changed.
    const Row rows[] = {
        { "disable oneself", [&] { service->setEnabled(self, false); }, "不能停用自己" },
        { "take one's own view", [&] { service->setRights(self, Person::Edit); }, "查看权限" },
        { "an empty code",
            [&] { service->addPerson(newPerson(QString(), QStringLiteral("某"), Person::View), kFirst); },
            "用户代码" },
        { "a code with a space",
            [&] { service->addPerson(newPerson(QStringLiteral("a b"), QStringLiteral("某"), 4), kFirst); },
            "空格" },
        { "a code of the groups",
            [&] {
                service->addPerson(newPerson(QStringLiteral("ql_admin"), QStringLiteral("某"), 4), kFirst);
            },
            "ql_" },
        { "a code taken, in other case",
            [&] { service->addPerson(newPerson(qian.toUpper(), QStringLiteral("某"), 4), kFirst); }, "已有" },
        { "no password", [&] { service->addPerson(newPerson(code("zhou"), QStringLiteral("周八"), 4), {}); },
            "密码" },
        { "an unknown person", [&] { service->setRights(code("nobody"), 4); }, "没有" },
    };
    for (const Row& row : rows) {
        // Only QlError counts as a refusal; an exception of another type leaves the loop and fails
        // the test.
        try {
            row.change();
            ADD_FAILURE() << row.name << ": not refused";
        } catch (const QlError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(row.messagePart)))
                << row.name << ": " << qPrintable(error.message());
        }
    }
    QStringList codes;
    for (const Person& person : service->people())
        codes << person.code;
    EXPECT_TRUE(codes.contains(qian));
    for (const QString& refused : { code("zhou"), QStringLiteral("a b"), QStringLiteral("ql_admin") })
        EXPECT_FALSE(codes.contains(refused)) << qPrintable(refused);
    // Two rows aimed at the administrator's own entry, so the full rights here show that neither
    // of them was carried out in part.
    EXPECT_EQ(rightsOf(*service, self), Person::View | Person::Edit | Person::Delete);
    EXPECT_EQ(rightsOf(*service, qian), Person::View);
}

// 修改密码 and 更换操作员 from the main window's 系统 menu, on a session as
// the host's start makes it.
TEST_P(HostPeopleTest, OwnPasswordAndAnotherOperatorFromTheSystemMenu)
{
    const QString wu = code("wu");
    // The administrator's service is a temporary that ends with this statement, so it is not held
    // while the clerk works.
    admin()->addPerson(newPerson(wu, QStringLiteral("吴九"), Person::View | Person::Edit), kFirst);
    ASSERT_EQ(firstSignIn(wu, kFirst, kOwn).outcome, SignInResult::Outcome::SignedIn);

    HostOptions options;
    options.database = m_setting;
    options.user = wu;
    options.password = kOwn;
    // The session is declared before the window and the menu, so it is destroyed after both; the
    // menu is built on a reference to it.
    const auto session = HostSession::open(options, false);
    ASSERT_TRUE(session);
    HostMainWindow window;
    HostSystemMenu menu(window, *session);
    window.setSession(session->userName(), session->database());
    QStringList system;
    for (const QAction* action : window.menuBar()->actions().first()->menu()->actions())
        system << action->text();
    // The order of the entries is checked as well; the empty text is the separator before 退出.
    EXPECT_EQ(system,
        QStringList({ QStringLiteral("操作员与权限(&U)..."), QStringLiteral("操作日志(&L)..."),
            QStringLiteral("修改密码(&P)..."), QStringLiteral("更换操作员(&O)..."), QString(),
            QStringLiteral("退出(&X)") }));

    // 操作日志 opens on the session's service: on SQLite anyone reads the
    // log, on the server only an administrator.
    {
        ModalSteps steps;
        steps.then<HostAuditLogDialog>([&](HostAuditLogDialog& log) {
            if (GetParam() == Backend::Postgres)
                EXPECT_EQ(log.lblNotice->Caption(), QStringLiteral("您没有查看操作日志的权限"));
            else
                EXPECT_TRUE(log.btnExport->isEnabled()) << qPrintable(log.lblNotice->Caption());
            log.btnClose->Click();
        });
        menu.acAuditLog->trigger();
        EXPECT_TRUE(steps.done());
    }

    // The old password is checked; the two new ones must agree.
    const QString renewed = QStringLiteral("新-密码5");
    QString wrongOld;
    QString mismatch;
    {
        ModalSteps steps;
        // Three steps for the three triggers below, in the same order: a wrong old password, two
        // new ones that differ, then a sound change. The first two pass a `message`, so their
        // dialogs are cancelled after the refusal and trigger() returns.
        steps.then<HostPasswordDialog>(passwords(QStringLiteral("错的"), renewed, renewed, &wrongOld));
        steps.then<HostPasswordDialog>(passwords(kOwn, renewed, QStringLiteral("不同"), &mismatch));
        steps.then<HostPasswordDialog>(passwords(kOwn, renewed, renewed));
        menu.acChangePassword->trigger();
        menu.acChangePassword->trigger();
        menu.acChangePassword->trigger();
        EXPECT_TRUE(steps.done());
        // One box for three tries: a refusal shows in the dialog, and the box comes for the change
        // that succeeded.
        EXPECT_EQ(steps.boxes, QStringList({ QStringLiteral("密码已修改，下次登录请使用新密码。") }));
    }
    EXPECT_TRUE(wrongOld.contains(QStringLiteral("原密码不正确"))) << qPrintable(wrongOld);
    EXPECT_TRUE(mismatch.contains(QStringLiteral("不一致"))) << qPrintable(mismatch);
    EXPECT_EQ(signInAs(wu, kOwn).outcome, SignInResult::Outcome::WrongCredentials);
    EXPECT_EQ(signInAs(wu, renewed).outcome, SignInResult::Outcome::SignedIn);

    // 更换操作员: a window that keeps unsaved work stops it; then the log-in
    // asks, and the administrator works on in the same program.
    window.setKmsxwhMaker([] {
        auto* unsaved = new QWidget;
        unsaved->setObjectName(QStringLiteral("Unsaved"));
        return unsaved;
    });
    QWidget* tab = window.openKmsxwh();
    ASSERT_NE(tab, nullptr);
    // Stands in for a window with unsaved work. It swallows the Close event and leaves it ignored,
    // so closing the tab fails while `refuse` is true; other events pass through.
    struct Refuser : QObject
    {
        bool refuse = true;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() != QEvent::Close || !refuse)
                return false;
            event->ignore();
            return true;
        }
    } refuser;
    tab->installEventFilter(&refuser);
    {
        // No step is queued, so a log-in window would fail the test: the tabs have to agree to
        // close before anyone is asked to sign in. The old session and its tab must then be
        // untouched.
        ModalSteps steps;
        EXPECT_FALSE(menu.switchUser());
        EXPECT_EQ(session->userCode(), wu);
        EXPECT_EQ(window.tabs()->count(), 1);
    }
    refuser.refuse = false;
    {
        ModalSteps steps;
        // The current user is filled in, so type() has to clear the field before the
        // administrator's code goes in.
        steps.then<HostLoginDialog>([&](HostLoginDialog& d) {
            EXPECT_EQ(d.edUser->Text(), wu) << "the current user filled in";
            type(d.edUser, StoredBusinessService::kDefaultUser);
            type(d.edPassword, m_adminPassword);
            d.btnOk->Click();
        });
        menu.acSwitchUser->trigger();
        EXPECT_TRUE(steps.done());
    }
    // Objects given to deleteLater() go when their DeferredDelete event is delivered. The test
    // body runs no event loop of its own, so the events are sent by hand before the tabs are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.tabs()->count(), 0);
    // The same session object now serves the administrator, so the menu's reference to it stays
    // valid and the window title follows the new user.
    EXPECT_EQ(session->userCode(), StoredBusinessService::kDefaultUser);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("财务核算系统 - 系统管理员"));
    EXPECT_TRUE(session->service().peopleRefusal().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, HostPeopleTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
    [](const ::testing::TestParamInfo<Backend>& info) {
        // Names the instances, giving test names that end in /Sqlite and /Postgres instead of /0
        // and /1. GoogleTest accepts letters, digits and underscores here.
        return info.param == Backend::Sqlite ? std::string("Sqlite") : std::string("Postgres");
    });

} // namespace
