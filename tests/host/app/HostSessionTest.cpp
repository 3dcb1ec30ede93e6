#include "host/app/HostSession.h"

#include "host/service/PgTestServer.h"

#include "host/app/HostColourScheme.h"
#include "host/app/HostLedgers.h"
#include "host/app/HostLoginDialog.h"
#include "host/app/HostOptions.h"
#include "host/app/HostSignIn.h"
#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "module/host/Dllinterface.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Types.h"
#include "platform/widgets/Typing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

class HostSessionTest : public ::testing::Test
{
protected:
    HostOptions optionsFor(const QString& user = {})
    {
        HostOptions options;
        // The folder "sub" does not exist yet, so opening has to make the folder as well as the
        // database.
        options.database = dir.filePath("sub/host.db");
        options.user = user;
        return options;
    }

    QTemporaryDir dir;
    // What the modal hook types as the password, read anew at each dialog. Empty makes the hook
    // return without typing, which counts as cancelling.
    QString dialogTyping;
};

TEST_F(HostSessionTest, NewDatabaseGetsDemoDataAndTheServiceIsInstalled)
{
    {
        const auto session = HostSession::open(optionsFor(), false);
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(session->createdDatabase());
        EXPECT_EQ(session->userCode(), "admin");
        EXPECT_EQ(session->userName(), "系统管理员");
        ASSERT_NE(BusinessGateway::service(), nullptr);

        Variant result;
        QString error;
        EXPECT_GE(BussinessMethod(QStringLiteral("KMSXWH_ywlbList"), QString(), result, error), 0)
            << error.toStdString();
        EXPECT_TRUE(result.toString().contains("z:row"));
    }
    EXPECT_EQ(BusinessGateway::service(), nullptr);

    // The host packages' ini file is the user's, in the user's folder.
    EXPECT_EQ(IniFilename, HostSession::userIniPath());
    EXPECT_TRUE(IniFilename.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << IniFilename.toStdString();
    EXPECT_TRUE(QFileInfo::exists(IniFilename))
        << "made when missing: the find dialog keeps its conditions only there";

    // The user is matched without regard to case; the data is not made twice.
    const auto again = HostSession::open(optionsFor("LIHUA"), false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->createdDatabase());
    EXPECT_EQ(again->userCode(), "lihua");
}

TEST_F(HostSessionTest, UnknownUserIsRefusedAndNothingStaysInstalled)
{
    try {
        HostSession::open(optionsFor("nobody"), false);
        FAIL() << "an unknown user was let in";
    } catch (const QlError& error) {
        EXPECT_TRUE(error.message().contains("nobody")) << error.message().toStdString();
    }
    // The caller never received a session it could destroy, so open itself has to undo what it
    // installed before the exception leaves it.
    EXPECT_EQ(BusinessGateway::service(), nullptr);
}

TEST_F(HostSessionTest, UserWithAPasswordIsAskedForItUnlessItIsGiven)
{
    HostOptions options = optionsFor("lihua");
    // The database is made ahead of the first open because the password has to be in it before
    // anyone signs in.
    HostSession::prepareSqliteDatabase(options.database);
    SqliteBusinessService(options.database, {})
        .setPassword(QStringLiteral("lihua"), QStringLiteral("pw-李华"));
    int dialogs = 0;
    // The hook holds references to this test's locals, so it must be removed before they go; the
    // last line does that. It runs in place of the person at the dialog and counts how often one
    // was shown.
    Application()->SetModalHook([&](TForm* form) {
        ++dialogs;
        auto* dialog = qobject_cast<HostLoginDialog*>(form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edUser->Text(), "lihua");
        if (dialogTyping.isEmpty())
            return;
        TypeText(dialog->edPassword, dialogTyping);
        QTest::keyClick(dialog->edPassword, Qt::Key_Return);
    });

    // Nobody to ask: a clear refusal that says what to give.
    try {
        HostSession::open(options, false);
        FAIL() << "signed in without the password";
    } catch (const QlError& error) {
        EXPECT_TRUE(error.message().contains("QL_PASSWORD")) << error.message().toStdString();
    }
    // The password given: no dialog.
    options.password = QStringLiteral("pw-李华");
    // The temporary session is destroyed at the end of this statement, so its service is gone
    // before the next open.
    EXPECT_EQ(HostSession::open(options, false)->userCode(), "lihua");
    EXPECT_EQ(dialogs, 0);

    // A person at the screen is asked; cancelling ends with no session.
    options.password.clear();
    dialogTyping = QStringLiteral("pw-李华");
    const auto asked = HostSession::open(options, true);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->userName(), "李华");
    EXPECT_EQ(dialogs, 1);
    dialogTyping.clear();
    EXPECT_EQ(HostSession::open(options, true), nullptr);
    EXPECT_EQ(dialogs, 2);

    // Without a name given, the dialog starts with the one who signed in last.
    options.user.clear();
    dialogTyping = QStringLiteral("pw-李华");
    // The name is cleared, so the hook's check that edUser shows "lihua" is what proves the last
    // user is remembered.
    EXPECT_EQ(HostSession::open(options, true)->userCode(), "lihua");
    EXPECT_EQ(dialogs, 3);
    Application()->SetModalHook({});
}

// An office's server: the setting signs in as the person with their password
// (here inside the URI, as libpq takes it); the window shows the database and
// its host, never the password.
TEST_F(HostSessionTest, SignsInToAServerAndShowsItsDatabaseWithoutThePassword)
{
    QL_REQUIRE_PG_SERVER();
    const PgTestDatabase database;
    const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    const QString port = qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    HostOptions options;
    options.database
        = QStringLiteral("postgresql://clerk:%1@%2:%3/%4")
              .arg(PgTestServer::password(), host.startsWith(u'/') ? QStringLiteral("localhost") : host, port,
                  database.name());
    options.user = QStringLiteral("clerk");
    const auto session = HostSession::open(options, false);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->createdDatabase());
    EXPECT_EQ(session->userCode(), "clerk");
    EXPECT_EQ(session->userName(), "李华");
    EXPECT_TRUE(session->database().contains(database.name())) << session->database().toStdString();
    EXPECT_FALSE(session->database().contains(PgTestServer::password())) << session->database().toStdString();
    ASSERT_NE(BusinessGateway::service(), nullptr);
    EXPECT_EQ(BusinessGateway::service()->formGrant(StoredBusinessService::kKmsxwhWindow), 1);
    // The test server takes connections in the clear: the status bar says so.
    EXPECT_EQ(session->connectionNotice(), "连接未加密");

    options.database = database.setting();
    options.password = QStringLiteral("wrong");
    try {
        HostSession::open(options, false);
        FAIL() << "signed in with a wrong password";
    } catch (const QlError& error) {
        EXPECT_TRUE(error.message().contains("用户名或密码错误")) << error.message().toStdString();
    }
}

// A ledger set for every user (the system's file) or for one (the user's
// file) opens without --db; --db still wins. A settings file that cannot be
// read stops the start rather than open the demo database in its place.
TEST_F(HostSessionTest, TheDatabaseComesFromTheLastHostIniFileThatGivesOne)
{
    const QString user = HostIniFileNames().at(1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(user).absolutePath()));
    const QString ledger = dir.filePath("ledger.db");
    {
        QFile file(user);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Database]\r\nSetting=" + ledger.toUtf8() + "\r\n");
    }
    EXPECT_EQ(HostSession::databaseSetting(HostOptions()), ledger);
    EXPECT_EQ(HostSession::databaseSetting(optionsFor()), dir.filePath("sub/host.db"));

    QFile::remove(user);
    EXPECT_EQ(HostSession::databaseSetting(HostOptions()), HostSession::defaultDatabasePath());

    ASSERT_EQ(::mkfifo(QFile::encodeName(user).constData(), 0600), 0);
    EXPECT_THROW(HostSession::databaseSetting(HostOptions()), QlError);
    QFile::remove(user);
}

// Before anyone types a password for a server, the log-in window says when
// the host's settings let the connection go in the clear.
TEST_F(HostSessionTest, TheLogInWindowSaysWhenAServerConnectionIsNotEncrypted)
{
    QStringList notices;
    Application()->SetModalHook([&](TForm* form) {
        auto* dialog = qobject_cast<HostLoginDialog*>(form);
        ASSERT_NE(dialog, nullptr);
        notices << dialog->lblConnection->Caption();
    });
    const QString server = QStringLiteral("host=127.0.0.1 port=1 dbname=ledger");
    HostSession::prepareSqliteDatabase(optionsFor().database);
    const std::pair<QString, PgTransport> requests[] = {
        { server, {} },
        { server, { dir.filePath("ca.crt"), false } },
        { server, { {}, true } },
        { optionsFor().database, {} },
    };
    for (const auto& [database, transport] : requests) {
        HostLedgers ledgers = HostLedgers::only(database);
        EXPECT_EQ(HostSignIn::run(ledgers, { {}, {}, transport, true, {}, {} }), std::nullopt);
    }
    Application()->SetModalHook({});
    EXPECT_EQ(notices, QStringList({ "连接未加密", "", "", "" }));
}

TEST_F(HostSessionTest, PublishesTheColourBlockUnderTheApplicationHandle)
{
    const QString name = QStringLiteral("GlobalMemoryVariantOf%1").arg(Application()->Handle());
    {
        const auto session = HostSession::open(optionsFor(), false);
        SharedMemory module;
        module.open(name);
        module.map();
        std::uint32_t oddRow = 0;
        std::memcpy(&oddRow, module.data() + 256, 4);
        EXPECT_EQ(oddRow, ColorRefFromColor(HostColourScheme::read(HostIniFileNames()).oddRow));
    }
    // The host that made the block takes its name with it.
    SharedMemory gone;
    EXPECT_THROW(gone.open(name), EOSError);
}

} // namespace
