// Moving the ledger of one computer to the server (setup-server.sh --from):
// the server ends up with what the file holds, table by table, read back by
// queries of the test's own on both sides; the users arrive as login roles
// without a password in the groups of their rights; and a move that cannot
// be whole leaves nothing behind.
#include "PgTestServer.h"
#include "ServiceTestSupport.h"

#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgLedgerMove.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/postgres/PgSignIn.h"
#include "host/service/sqlite/ServiceDatabaseFile.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Check = PgLedgerMove::TableCheck;

// Role names belong to the whole server: this process's own.
QString person(const char* name)
{
    return QStringLiteral("QlMove%1%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
}

QString roleOf(const char* name)
{
    return foldedUserName(person(name));
}

// A ledger with texts that need quoting on their way to the server, a gap
// in the record numbers, a dictionary, and besides admin three people: one
// with a password and every right, a clerk and one who may only look.
void makeLedger(const QString& path, const QString& extraSql = {})
{
    bool created = false;
    ServiceDatabaseFile::open(
        path,
        [&extraSql](SqliteDatabase& db) {
            const QString sql = QStringLiteral(R"sql(
INSERT INTO ywlb VALUES (1, '股票买入'), (2, '引号"、反斜杠\与{括号},逗号');
INSERT INTO kmdm VALUES ('1001', '库存现金', 1), ('1002"\x', '名"称\', 2), ('100201', '银行存款,{a}', 2);
INSERT INTO kmsx (l_id, l_ywlb, l_jdfx, vc_km) VALUES (1, 1, 0, '1001'), (3, 2, 3, '1002"\x'), (7, 1, 5, '100201');
INSERT INTO zd VALUES ('证券类别', '01', '股票', 1), ('证券类别', '02', '债券"', 2);
INSERT INTO yh (vc_yhdm, vc_yhmc, vc_mmhash) VALUES ('%1', '王芳', '$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA'),
    ('%2', '赵敏', NULL), ('%3', '钱程', NULL);
INSERT INTO yhqx VALUES ('%1', 'FrmKMSXWH_Container', 3), ('%2', 'FrmKMSXWH_Container', 1);
)sql")
                                    .arg(person("Wang"), person("zhao"), person("qian"))
                + extraSql;
            db.exec(sql.toUtf8().constData());
        },
        created);
}

// Each table as one text, read by queries of the test's own.
struct TableText
{
    const char* sqlite;
    const char* postgres;
};

const TableText kTableTexts[] = {
    { "SELECT group_concat(l_bh || '|' || vc_mc, ';') FROM (SELECT * FROM ywlb WHERE l_bh > 0 ORDER BY l_bh)",
        "SELECT string_agg(l_bh || '|' || vc_mc, ';' ORDER BY l_bh) FROM ywlb WHERE l_bh > 0" },
    { "SELECT group_concat(vc_km || '|' || vc_kmmc || '|' || l_jb, ';') FROM (SELECT * FROM kmdm ORDER BY "
      "vc_km)",
        "SELECT string_agg(vc_km || '|' || vc_kmmc || '|' || l_jb, ';' ORDER BY vc_km) FROM kmdm" },
    { "SELECT group_concat(l_id || '|' || l_ywlb || '|' || l_jdfx || '|' || vc_km, ';') "
      "FROM (SELECT * FROM kmsx ORDER BY l_id)",
        "SELECT string_agg(l_id || '|' || l_ywlb || '|' || l_jdfx || '|' || vc_km, ';' ORDER BY l_id) FROM "
        "kmsx" },
    { "SELECT group_concat(vc_zdmc || '|' || vc_dm || '|' || vc_mc || '|' || l_xh, ';') "
      "FROM (SELECT * FROM zd ORDER BY vc_dm)",
        "SELECT string_agg(vc_zdmc || '|' || vc_dm || '|' || vc_mc || '|' || l_xh, ';' ORDER BY vc_dm) FROM "
        "zd" },
    { "SELECT group_concat(lower(vc_yhdm) || '|' || vc_yhmc, ';') FROM (SELECT * FROM yh ORDER BY "
      "lower(vc_yhdm))",
        "SELECT string_agg(vc_yhdm || '|' || vc_yhmc, ';' ORDER BY vc_yhdm) FROM yh" },
};

QStringList fileTables(const QString& path)
{
    SqliteDatabase db(path, SqliteDatabase::Open::ReadOnly);
    QStringList texts;
    for (const TableText& table : kTableTexts) {
        SqliteStatement query(db, table.sqlite);
        texts.append(query.step() ? query.columnText(0) : QString());
    }
    return texts;
}

QStringList serverTables(PgConnection& db)
{
    QStringList texts;
    for (const TableText& table : kTableTexts)
        texts.append(db.exec(table.postgres).text(0, 0));
    return texts;
}

// A role as the server keeps it: whether it may log in, whether it has a
// password, and its groups.
QString roleState(PgConnection& db, const QString& role)
{
    static const PgStatement kRole { "move_test_role",
        "SELECT r.rolcanlogin, r.rolpassword IS NOT NULL, (SELECT string_agg(g.rolname, ',' ORDER BY "
        "g.rolname) "
        "FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = r.oid) "
        "FROM pg_authid r WHERE r.rolname = $1::text" };
    const PgResult found = db.run(kRole, { PgConnection::param(role) });
    if (found.rows() == 0)
        return QStringLiteral("none");
    return QStringLiteral("login %1, password %2, %3")
        .arg(found.text(0, 0), found.text(0, 1), found.text(0, 2));
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

class PgLedgerMoveTest : public ::testing::Test
{
protected:
    void SetUp() override { QL_REQUIRE_PG_SERVER(); }
    void TearDown() override
    {
        if (!PgTestServer::reachable(m_why))
            return;
        const PgTestServer::SetUpLock lock;
        PgConnection server(QStringLiteral("dbname=postgres"), QString(), QString());
        for (const char* name : { "Wang", "zhao", "qian", "sun", "li", "zhou" })
            server.exec(("DROP ROLE IF EXISTS " + roleOf(name)).toUtf8());
    }

    QString ledger(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Runs the set-up as a person would, from the ledger's folder; its exit
    // code and what it said.
    int setUp(const QStringList& arguments, QString& output, bool throughScript = true)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BUILD_DIR"),
            QFileInfo(QFileInfo(QStringLiteral(QLSERVER_SETUP)).absolutePath()).absolutePath());
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(m_dir.path());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const PgTestServer::SetUpLock lock;
        if (throughScript)
            tool.start(
                QStringLiteral("bash"), QStringList { QStringLiteral(SETUP_SERVER_SCRIPT) } + arguments);
        else
            tool.start(QStringLiteral(QLSERVER_SETUP), arguments);
        EXPECT_TRUE(tool.waitForFinished(60000));
        output = QString::fromUtf8(tool.readAll());
        return tool.exitCode();
    }

    // Moves through the class itself, into `database`'s new schema.
    PgLedgerMove::Outcome move(const QString& path, PgTestDatabase& database)
    {
        const PgTestServer::SetUpLock lock;
        PgSchema::upgrade(database.admin());
        const std::unique_ptr<SqliteDatabase> file = ServiceDatabaseFile::openToRead(path);
        return PgLedgerMove(*file, database.admin()).run(PgAdministration::ExistingRole::Keep);
    }

    QTemporaryDir m_dir;
    QString m_why;
};

} // namespace

TEST_F(PgLedgerMoveTest, AMovedLedgerIsTheFilesTableByTableWithItsPeopleWithoutPasswords)
{
    makeLedger(ledger("ledger.db"));
    const QByteArray before = fileDigest(ledger("ledger.db"));
    PgTestDatabase database(0);
    QString output;
    // The file named relative to where the set-up is run.
    ASSERT_EQ(setUp({ QStringLiteral("--from"), QStringLiteral("ledger.db"), database.name() }, output), 0)
        << qPrintable(output);

    // Every table reported, alike on both sides; a user's rights too.
    for (const char* table : { "ywlb", "kmdm", "kmsx", "zd", "yh", "yhqx" })
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral("（%1）：本机 (\\d+) 行，服务器 \\1 行，校验和均为 [0-9a-f]{64}，一致")
                .arg(QLatin1String(table)))
                        .match(output)
                        .hasMatch())
            << table << "\n"
            << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("科目筛选记录（kmsx）：本机 3 行"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("尚无密码，须先为其设置密码才能登录"))) << qPrintable(output);
    EXPECT_TRUE(output.contains(QStringLiteral("角色 admin 已存在，其密码、属性与所属组均未改动")))
        << qPrintable(output);
    EXPECT_EQ(fileDigest(ledger("ledger.db")), before) << "the file was changed";

    PgConnection& admin = database.admin();
    EXPECT_EQ(serverTables(admin), fileTables(ledger("ledger.db")));
    EXPECT_EQ(
        roleState(admin, roleOf("Wang")), QStringLiteral("login t, password f, ql_delete,ql_edit,ql_view"));
    EXPECT_EQ(roleState(admin, roleOf("zhao")), QStringLiteral("login t, password f, ql_edit,ql_view"));
    EXPECT_EQ(roleState(admin, roleOf("qian")), QStringLiteral("login t, password f, ql_view"));

    // Nobody signs in to a role without a password; once one is set, the
    // person sees the list the file showed, with their rights, and a new
    // record gets a number after the moved ones.
    const QString wang = person("Wang");
    EXPECT_NE(
        signInPostgres({ database.setting(), wang, QString() }).outcome, SignInResult::Outcome::SignedIn);
    admin.exec(("ALTER ROLE " + roleOf("Wang") + " PASSWORD 'neu-pw'").toUtf8());
    SignInResult signedIn = signInPostgres({ database.setting(), wang, QStringLiteral("neu-pw") });
    ASSERT_EQ(signedIn.outcome, SignInResult::Outcome::SignedIn) << qPrintable(signedIn.message);
    EXPECT_EQ(signedIn.service->formGrant(StoredBusinessService::kKmsxwhWindow), 3);
    auto& server = static_cast<StoredBusinessService&>(*signedIn.service);
    SqliteBusinessService file(ledger("ledger.db"), wang);
    EXPECT_EQ(allRecordsOf(server), allRecordsOf(file));
    const Answer added = callService(server, QStringLiteral("KMSXWH_Add_cg"),
        paramDoc("param",
            { { "ywlb", "1" }, { "jdfx", "1" }, { "km", "1001" }, { "old_jdfx", "" }, { "old_km", "" } }));
    // The answer is the new record's number.
    EXPECT_EQ(added.code, 8) << qPrintable(added.error);
}

// A database that holds data is not the place for a ledger: the move is
// refused before anything changes, roles included.
TEST_F(PgLedgerMoveTest, ASecondMoveIntoADatabaseThatHoldsDataIsRefusedAndChangesNothing)
{
    makeLedger(ledger("ledger.db"));
    makeLedger(ledger("other.db"),
        QStringLiteral("INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('%1', '孙立'); INSERT INTO kmdm VALUES "
                       "('2001', '短期借款', 1);")
            .arg(person("sun")));
    PgTestDatabase database(0);
    QString output;
    ASSERT_EQ(setUp({ QStringLiteral("--from"), ledger("ledger.db"), database.name() }, output, false), 0)
        << qPrintable(output);
    PgConnection& admin = database.admin();
    const QStringList tables = serverTables(admin);
    const QString wang = roleState(admin, roleOf("Wang"));

    EXPECT_EQ(setUp({ QStringLiteral("--from"), ledger("other.db"), database.name() }, output), 1)
        << qPrintable(output);
    EXPECT_TRUE(output.contains(
        QStringLiteral("中已有数据（业务类别 2 行、会计科目 3 行、科目筛选记录 3 行、字典 2 行、用户 4 "
                       "行），不能迁入账套，未作任何改动")))
        << qPrintable(output);
    EXPECT_EQ(serverTables(admin), tables);
    EXPECT_EQ(roleState(admin, roleOf("Wang")), wang);
    EXPECT_EQ(roleState(admin, roleOf("sun")), QStringLiteral("none"));
}

// What the file says of its people beyond their rights holds on the server
// too: who administers the people, who is disabled, who may not view.
TEST_F(PgLedgerMoveTest, AdministratorsDisabledPeopleAndWithheldViewsMoveAsTheyAre)
{
    makeLedger(ledger("ledger.db"),
        QStringLiteral("INSERT INTO yh (vc_yhdm, vc_yhmc, l_gly) VALUES ('%1', '孙立', 1);"
                       "INSERT INTO yh (vc_yhdm, vc_yhmc, l_ty) VALUES ('%2', '李四', 1);"
                       "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('%3', '周五');"
                       "INSERT INTO yhqx VALUES ('%1', 'FrmKMSXWH_Container', 3),"
                       " ('%2', 'FrmKMSXWH_Container', 1), ('%3', 'FrmKMSXWH_Container', 5);")
            .arg(person("sun"), person("li"), person("zhou")));
    PgTestDatabase database(0);
    const PgLedgerMove::Outcome outcome = move(ledger("ledger.db"), database);
    ASSERT_TRUE(outcome.moved);
    PgConnection& admin = database.admin();
    EXPECT_EQ(roleState(admin, roleOf("sun")),
        QStringLiteral("login t, password f, ql_admin,ql_delete,ql_edit,ql_view"));
    EXPECT_EQ(roleState(admin, roleOf("li")), QStringLiteral("login f, password f, ql_edit,ql_view"));
    EXPECT_EQ(roleState(admin, roleOf("zhou")), QStringLiteral("login t, password f, ql_edit"));
}

// What keeps a move from being whole: it is refused, and the new database
// stays empty, without any of the ledger's roles.
TEST_F(PgLedgerMoveTest, AMoveThatCannotBeWholeLeavesNothing)
{
    struct Row
    {
        const char* name;
        QString fileSql; // run on the ledger after it is made
        const char* serverSql; // run on the new database before the move
        const char* refusal; // empty: the check after the copy fails
        const char* differs; // the table the check finds different
    };
    const QString longCode = QString(64, QLatin1Char('x'));
    const Row rows[] = {
        { "a file row that breaks a rule",
            QStringLiteral("DROP TRIGGER kmdm_rules_insert; INSERT INTO kmdm VALUES (' 1003 ', '空格', 1);"),
            nullptr, "科目代码「 1003 」", nullptr },
        { "a user code too long for a role name",
            QStringLiteral("INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('%1', '长');").arg(longCode), nullptr,
            "不能作为服务器的登录角色名", nullptr },
        { "a server that changes what it is sent", QString(),
            "CREATE FUNCTION ql_test_rename() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "NEW.vc_kmmc := NEW.vc_kmmc || '*'; RETURN NEW; END $$; "
            "CREATE TRIGGER ql_test_rename BEFORE INSERT ON kmdm FOR EACH ROW EXECUTE FUNCTION "
            "ql_test_rename()",
            nullptr, "kmdm" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = ledger(row.name);
        makeLedger(path);
        if (!row.fileSql.isEmpty())
            SqliteDatabase(path).exec(row.fileSql.toUtf8().constData());
        PgTestDatabase database(0);
        if (row.serverSql) {
            PgSchema::upgrade(database.admin());
            database.admin().exec(row.serverSql);
        }
        try {
            const PgLedgerMove::Outcome outcome = move(path, database);
            ASSERT_FALSE(row.refusal) << "not refused";
            EXPECT_FALSE(outcome.moved);
            for (const Check& check : outcome.checks)
                EXPECT_EQ(check.matches(), check.table != QLatin1String(row.differs))
                    << qPrintable(check.table);
        } catch (const EDatabaseError& error) {
            ASSERT_TRUE(row.refusal) << qPrintable(error.message());
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(row.refusal)))
                << qPrintable(error.message());
        }
        EXPECT_EQ(serverTables(database.admin()).join(QString()), QString());
        EXPECT_EQ(roleState(database.admin(), roleOf("Wang")), QStringLiteral("none"));
    }
}
