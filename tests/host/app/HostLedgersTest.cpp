// Choosing the ledger at log-in: the window lists the ledgers used on this
// computer with the last one selected, adds a file or a server by a name the
// person gives, and --db still wins. Driven through the real windows, on
// real databases, as a person would.
#include "host/app/HostLedgers.h"

#include "host/service/PgTestServer.h"

#include "host/app/HostLedgerDialog.h"
#include "host/app/HostLoginDialog.h"
#include "host/app/HostOptions.h"
#include "host/app/HostSession.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "module/host/Qliniutils.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CustomComboBox.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Typing.h"
#include "support/Settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What a person does in each window the host shows, in turn.
using Step = std::function<void(TForm*)>;

class HostLedgersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user's settings start empty.
        QFile::remove(HostSession::userIniPath());
        HostSession::prepareSqliteDatabase(second());
    }
    void TearDown() override { Application()->SetModalHook({}); }

    QString second() const { return dir.filePath(QStringLiteral("第二.db")); }

    // Opens a session as the host's start does, the person acting in the
    // windows by `steps`; every step must run.
    std::unique_ptr<HostSession> open(const HostOptions& options, std::vector<Step> steps)
    {
        size_t next = 0;
        Application()->SetModalHook([&](TForm* form) {
            Settle();
            ASSERT_LT(next, steps.size()) << "an unexpected window " << qPrintable(form->objectName());
            steps[next++](form);
        });
        auto session = HostSession::open(options, true);
        EXPECT_EQ(next, steps.size());
        return session;
    }

    QTemporaryDir dir;
};

HostLoginDialog& login(TForm* form)
{
    auto* dialog = qobject_cast<HostLoginDialog*>(form);
    EXPECT_NE(dialog, nullptr) << qPrintable(form->objectName());
    return *dialog;
}

HostLedgerDialog& adding(TForm* form)
{
    auto* dialog = qobject_cast<HostLedgerDialog*>(form);
    EXPECT_NE(dialog, nullptr) << qPrintable(form->objectName());
    return *dialog;
}

QStringList ledgerNames(HostLoginDialog& dialog)
{
    return dialog.cbbLedger->Items().ToStringList();
}

void signInAsAdmin(HostLoginDialog& dialog)
{
    dialog.edUser->setFocus();
    dialog.edUser->selectAll();
    TypeText(dialog.edUser, QStringLiteral("admin"));
    QTest::keyClick(dialog.edUser, Qt::Key_Return);
}

} // namespace

TEST_F(HostLedgersTest, TheLogInListsTheLedgersUsedHereWithTheLastOneSelectedAndAddsOne)
{
    const QString defaultFile = HostSession::defaultDatabasePath();
    // First start: the default ledger alone. A file is added by name; a
    // missing file and a name taken are said in the window, which keeps
    // what was typed.
    auto first = open({},
        { [&](TForm* form) {
             HostLoginDialog& d = login(form);
             EXPECT_EQ(ledgerNames(d), QStringList { "默认账套" });
             EXPECT_EQ(d.lblPlace->toolTip(), "文件：" + QDir::toNativeSeparators(defaultFile));
             EXPECT_TRUE(d.cbbLedger->isEnabled());
             d.btnAddLedger->Click();
             EXPECT_EQ(ledgerNames(d), QStringList({ "默认账套", "第二账套" }));
             EXPECT_EQ(d.cbbLedger->Text(), "第二账套");
             EXPECT_EQ(d.lblPlace->toolTip(), "文件：" + QDir::toNativeSeparators(second()));
             const QString png
                 = QFileInfo(QStringLiteral(HOSTAPP_SCREENSHOT)).absolutePath() + "/login-ledgers.png";
             d.grab().save(png);
             EXPECT_TRUE(d.lblPlace->Caption().endsWith("第二.db")) << qPrintable(d.lblPlace->Caption());
             signInAsAdmin(d);
         },
            [&](TForm* form) {
                HostLedgerDialog& a = adding(form);
                EXPECT_EQ(a.cbbKind->Text(), "本机文件");
                TypeText(a.edName, QStringLiteral("默认账套"));
                TypeText(a.edFile, dir.filePath(QStringLiteral("没有.db")));
                QTest::keyClick(a.edFile, Qt::Key_Return);
                EXPECT_EQ(
                    a.lblMessage->Caption(), "找不到文件“" + dir.filePath(QStringLiteral("没有.db")) + "”。");
                a.edFile->selectAll();
                TypeText(a.edFile, second());
                QTest::keyClick(a.edFile, Qt::Key_Return);
                EXPECT_EQ(a.lblMessage->Caption(), "已有名为“默认账套”的账套，请另取一个名称。");
                a.grab().save(
                    QFileInfo(QStringLiteral(HOSTAPP_SCREENSHOT)).absolutePath() + "/add-ledger.png");
                EXPECT_EQ(a.ModalResult(), mrNone);
                a.edName->selectAll();
                TypeText(a.edName, QStringLiteral("第二账套"));
                QTest::keyClick(a.edName, Qt::Key_Return);
            } });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->database(), second());
    first.reset();

    // The next start lists both, the last one selected. A file that is no
    // ledger is said in the window and left as it was; the person goes back
    // to the default one with the keyboard.
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a ledger\n");
    }
    auto again = open({},
        { [&](TForm* form) {
             HostLoginDialog& d = login(form);
             EXPECT_EQ(ledgerNames(d), QStringList({ "默认账套", "第二账套" }));
             EXPECT_EQ(d.cbbLedger->Text(), "第二账套");
             d.btnAddLedger->Click();
             signInAsAdmin(d);
             EXPECT_EQ(d.ModalResult(), mrNone);
             EXPECT_TRUE(d.lblMessage->Caption().contains(QDir::toNativeSeparators(notes)))
                 << qPrintable(d.lblMessage->Caption());
             d.cbbLedger->setFocus();
             QTest::keyClick(d.cbbLedger, Qt::Key_Up);
             QTest::keyClick(d.cbbLedger, Qt::Key_Up);
             EXPECT_EQ(d.lblMessage->Caption(), "");
             EXPECT_EQ(d.lblPlace->toolTip(), "文件：" + QDir::toNativeSeparators(defaultFile));
             signInAsAdmin(d);
         },
            [&](TForm* form) {
                HostLedgerDialog& a = adding(form);
                TypeText(a.edName, QStringLiteral("笔记"));
                TypeText(a.edFile, notes);
                QTest::keyClick(a.edFile, Qt::Key_Return);
            } });
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->database(), defaultFile);
    again.reset();
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a ledger\n");

    // --db wins: its ledger only, which cannot change, and the choice kept
    // for the next start stays as it was.
    HostOptions options;
    options.database = dir.filePath(QStringLiteral("命令行.db"));
    auto given = open(options, { [&](TForm* form) {
        HostLoginDialog& d = login(form);
        EXPECT_EQ(ledgerNames(d), QStringList { "命令行指定的账套" });
        EXPECT_FALSE(d.cbbLedger->isEnabled());
        EXPECT_FALSE(d.btnAddLedger->isEnabled());
        EXPECT_EQ(d.lblPlace->toolTip(), "文件：" + QDir::toNativeSeparators(options.database));
        signInAsAdmin(d);
    } });
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->database(), options.database);
    given.reset();
    EXPECT_EQ(HostSession::open({}, false)->database(), defaultFile);
    EXPECT_EQ(TqlIniFile().ReadString(QStringLiteral("Ledgers"), QStringLiteral("Setting1"), {}), second());
}

// A server's ledger: added by its address and database, the window then says
// that the connection is not encrypted, and the person signs in to it.
TEST_F(HostLedgersTest, AServersLedgerIsAddedByItsAddressAndDatabase)
{
    QL_REQUIRE_PG_SERVER();
    const PgTestDatabase database;
    const QString host = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    const QString address = (host.startsWith(u'/') ? QStringLiteral("localhost") : host) + u':'
        + qEnvironmentVariable("PGPORT", QStringLiteral("5432"));
    auto session = open({},
        { [&](TForm* form) {
             HostLoginDialog& d = login(form);
             EXPECT_EQ(d.lblConnection->Caption(), "");
             d.btnAddLedger->Click();
             EXPECT_EQ(d.cbbLedger->Text(), "办公室");
             EXPECT_EQ(
                 d.lblPlace->toolTip(), QStringLiteral("服务器：%1 于 %2").arg(database.name(), address));
             EXPECT_EQ(d.lblConnection->Caption(), "连接未加密");
             d.edUser->setFocus();
             TypeText(d.edUser, QStringLiteral("clerk"));
             QTest::keyClick(d.edUser, Qt::Key_Tab);
             TypeText(d.edPassword, PgTestServer::password());
             QTest::keyClick(d.edPassword, Qt::Key_Return);
         },
            [&](TForm* form) {
                HostLedgerDialog& a = adding(form);
                TypeText(a.edName, QStringLiteral("办公室"));
                a.cbbKind->setFocus();
                QTest::keyClick(a.cbbKind, Qt::Key_Down);
                EXPECT_FALSE(a.edFile->isEnabled());
                TypeText(a.edAddress, address);
                TypeText(a.edDatabase, database.name());
                QTest::keyClick(a.edDatabase, Qt::Key_Return);
            } });
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->userName(), "李华");
    EXPECT_EQ(session->connectionNotice(), "连接未加密");
}

// A server's setting is made of what the person typed with every value
// quoted, so that no character of it adds a setting of its own.
TEST(HostLedgers, AServersSettingQuotesWhatWasTyped)
{
    struct Row
    {
        const char* address;
        const char* database;
        const char* setting;
        const char* place;
    };
    const Row rows[] = {
        { "db1.office", "ledger", "host='db1.office' dbname='ledger'", "服务器：ledger 于 db1.office" },
        { " db1:5433 ", "账套", "host='db1' port=5433 dbname='账套'", "服务器：账套 于 db1:5433" },
        { "[::1]:5433", "a b", "host='::1' port=5433 dbname='a b'", "服务器：a b 于 ::1:5433" },
        { "::1", "x", "host='::1' dbname='x'", "服务器：x 于 ::1" },
        { "db1", "l' password='x", "host='db1' dbname='l\\' password=\\'x'",
            "服务器：l' password='x 于 db1" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        const QString setting
            = HostLedgers::serverSetting(QString::fromUtf8(row.address), QString::fromUtf8(row.database));
        EXPECT_EQ(setting, QString::fromUtf8(row.setting));
        EXPECT_EQ(HostLedgers::placeOf(setting), QString::fromUtf8(row.place));
    }
}
