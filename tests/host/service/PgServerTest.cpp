// What only the PostgreSQL service has: sign-in through libpq, rights that
// the server holds for every client, schema versions on the server, and the
// same answers as the embedded database for the same data.
#include "PgTestServer.h"
#include "ServiceTestSupport.h"

#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/postgres/PgSignIn.h"

#include "platform/core/Variant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <libpq-fe.h>

namespace {

using Service = StoredBusinessService;

// Builds the document for an add or an edit. An add leaves the two old_ fields empty; an edit
// names the record it replaces with them. saveDoc("1", "4", "1001", "1", "1101") asks that record
// 1/1/1101 become 1/4/1001. There is no old category, so an edit stays within its ywlb.
QString saveDoc(
    const char* ywlb, const char* jdfx, const char* km, const char* oldJdfx = "", const char* oldKm = "")
{
    return paramDoc("param",
        { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km }, { "old_jdfx", oldJdfx }, { "old_km", oldKm } });
}

// The key of one existing record, for the item and delete calls. The name passed to paramDoc is
// "Params" here but "param" in saveDoc, so the two helpers cannot stand in for each other.
QString keyDoc(const char* ywlb, const char* jdfx, const char* km)
{
    return paramDoc("Params", { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km } });
}

// The SQLSTATE a plain libpq connection of `user` meets running `sql`;
// empty when it ran.
std::string sqlstateOf(const PgTestDatabase& database, const char* user, const char* sql)
{
    // Each call has a connection of its own, closed on return. A transaction that `sql` leaves
    // open with BEGIN ends with it, and so do its locks, so one statement cannot disturb the next.
    const std::unique_ptr<PgConnection> connection = database.connect(QString::fromUtf8(user));
    // PQexec takes several statements in one string, stops at the first that fails and returns the
    // last result. For "BEGIN; LOCK TABLE ..." the answer is therefore that of the LOCK.
    PGresult* result = PQexec(connection->handle(), sql);
    // The field is null when the result is no error, and its text belongs to the result. It must
    // be copied before PQclear.
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string answer = state ? state : "";
    PQclear(result);
    return answer;
}

// Holds no data: each test makes its own databases, so the tests share only what belongs to the
// whole server, its roles above all.
class PgServerTest : public ::testing::Test
{
protected:
    void SetUp() override { QL_REQUIRE_PG_SERVER(); }
};

} // namespace

// One table of calls, made on the embedded database and on the server with
// the same data: the same codes, texts and record-set XML, byte for byte.
TEST_F(PgServerTest, SameDataGiveTheSameAnswersAsTheEmbeddedDatabase)
{
    // Declared before the backends, so that the directory is removed only after the database file
    // in it is no longer in use.
    QTemporaryDir dir;
    // Index 0 is the embedded database and index 1 the server, in every array of this test. The
    // embedded one supplies the expected value in the comparisons.
    std::unique_ptr<ServiceBackend> backends[]
        = { makeSqliteBackend(dir.filePath(QStringLiteral("b.db"))), makePgBackend() };
    // Declared after the backends and so destroyed before them: a service never outlives the
    // backend that opened it.
    std::unique_ptr<Service> admins[2];
    std::unique_ptr<Service> clerks[2];
    for (int i = 0; i < 2; ++i) {
        admins[i] = backends[i]->open(QStringLiteral("admin"));
        clerks[i] = backends[i]->open(QStringLiteral("clerk"));
        fillFixture(*backends[i], *admins[i]);
        // A fatal failure inside a helper function only leaves that helper. Without this check the
        // test would go on with half-filled data.
        ASSERT_FALSE(HasFatalFailure());
    }
    // One call for both sides; `clerk` chooses whose service makes it.
    struct Row
    {
        const char* name;
        bool clerk;
        const char* method;
        QString params;
    };
    // The order matters, because the writes build on each other. The edit turns 1/1/1101 into
    // 1/4/1001, so the same edit one row later finds its record gone. The clerk tries to delete
    // 1/2/1002 before the administrator does, and then the administrator tries twice. The last
    // list compares what all the writes left behind.
    const Row rows[] = {
        { "categories", false, "KMSXWH_ywlbList", QString() },
        { "list of all", false, "KMSXWH_List", paramDoc("param", { { "ywlb", "0" } }) },
        { "list of one", false, "KMSXWH_List", paramDoc("param", { { "ywlb", "1" } }) },
        { "list of none", false, "KMSXWH_List", paramDoc("param", { { "ywlb", "" } }) },
        { "list of a missing category", false, "KMSXWH_List", paramDoc("param", { { "ywlb", "8" } }) },
        { "item", false, "KMSXWH_Item", keyDoc("1", "2", "1002") },
        { "item gone", false, "KMSXWH_Item", keyDoc("1", "0", "1002") },
        { "add", false, "KMSXWH_Add_cg", saveDoc("2", "5", "1001") },
        { "add of a duplicate", false, "KMSXWH_Add_cg", saveDoc("1", "1", "1101") },
        { "add outside the chart", false, "KMSXWH_Add_cg", saveDoc("1", "1", "9999") },
        { "add in 全部", false, "KMSXWH_Add_cg", saveDoc("0", "1", "1001") },
        { "add of 16 GBK bytes", false, "KMSXWH_Add_cg", saveDoc("1", "1", "交易性金融资产12") },
        { "edit", false, "KMSXWH_Edit_cg", saveDoc("1", "4", "1001", "1", "1101") },
        { "edit of a gone record", false, "KMSXWH_Edit_cg", saveDoc("1", "4", "1001", "1", "1101") },
        { "clerk's delete", true, "KMSXWH_Del_cg", keyDoc("1", "2", "1002") },
        { "clerk's add", true, "KMSXWH_Add_cg", saveDoc("2", "1", "1002") },
        { "delete", false, "KMSXWH_Del_cg", keyDoc("1", "2", "1002") },
        { "delete of a gone record", false, "KMSXWH_Del_cg", keyDoc("1", "2", "1002") },
        { "malformed", false, "KMSXWH_Del_cg", QStringLiteral("<p") },
        { "unknown method", false, "KMSXWH_Drop", QString() },
        { "list after the writes", false, "KMSXWH_List", paramDoc("param", { { "ywlb", "0" } }) },
    };
    // A row runs on both sides before the next one starts, so the two databases go through the
    // same states. The table fixes no expected answers, only that both sides agree.
    for (const Row& row : rows) {
        Answer answers[2];
        for (int i = 0; i < 2; ++i)
            answers[i]
                = callService(row.clerk ? *clerks[i] : *admins[i], QString::fromUtf8(row.method), row.params);
        // The server's error text is printed with a differing code, since the code alone seldom
        // tells the reason.
        EXPECT_EQ(answers[1].code, answers[0].code) << row.name << ": " << qPrintable(answers[1].error);
        EXPECT_EQ(answers[1].error, answers[0].error) << row.name;
        EXPECT_EQ(answers[1].result, answers[0].result) << row.name;
    }
    // The dictionaries are read by a method of their own and not through callService, so the table
    // above cannot cover them. Codes and captions come back as two lists whose order is compared
    // too.
    for (const QString& dictionary : { QStringLiteral("用户列表"), QStringLiteral("用户账套") }) {
        QStringList codes[2];
        QStringList captions[2];
        for (int i = 0; i < 2; ++i)
            admins[i]->dictionary(dictionary, codes[i], captions[i]);
        EXPECT_EQ(codes[1], codes[0]) << qPrintable(dictionary);
        EXPECT_EQ(captions[1], captions[0]) << qPrintable(dictionary);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(clerks[i]->formGrant(Service::kKmsxwhWindow), 1);
        EXPECT_EQ(admins[i]->formGrant(Service::kKmsxwhWindow), 3);
        // An OLE date counts in days, so 1.0 / 24 / 60 is one minute. The tolerance covers the
        // time between the two readings and a small difference between the clocks.
        EXPECT_NEAR(admins[i]->databaseDate(), Variant::oleDateFromDateTime(QDateTime::currentDateTime()),
            1.0 / 24 / 60);
    }
}

// The rights are the server's: a clerk's own libpq connection may read, add
// and edit, but neither delete nor give themselves a right.
TEST_F(PgServerTest, AClerkMayNeitherDeleteNorGrantThemselvesARightFromAnyClient)
{
    PgTestDatabase database;
    // The category and the account come before the record that refers to them; the server refuses
    // a record with an unknown account, as the 23503 row below shows.
    PgAdministration admin(database.admin());
    admin.addCategory(1, QStringLiteral("股票买入"));
    admin.addAccount(QStringLiteral("1001"), QStringLiteral("库存现金"), 1);
    admin.addRecord(1, 1, QStringLiteral("1001"));

    PgBusinessService clerk(database.connect(QStringLiteral("clerk")));
    const Answer refused = callService(clerk, QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "1001"));
    // First the refusal as the service words it. The table below then goes around the service,
    // with plain SQL on the clerk's own connection.
    EXPECT_EQ(refused.code, Service::NoRight);
    EXPECT_EQ(refused.error, QStringLiteral("您没有删除科目筛选记录的权限"));

    // A statement, the role that sends it and the SQLSTATE it must meet.
    struct Row
    {
        const char* user;
        const char* sql;
        const char* sqlstate; // "" when the server lets it run
    };
    // 42501 is a missing privilege, 23503 a broken foreign key and 23514 a broken check
    // constraint. The clerk may update l_jdfx and vc_km but not l_ywlb, so the right to update
    // goes by column. LOCK TABLE needs the BEGIN before it: outside a transaction block it would
    // fail with another SQLSTATE, whatever the rights. The permitted updates really change the
    // record, which the last check of this test relies on.
    const Row rows[] = {
        { "clerk", "SELECT count(*) FROM kmsx", "" },
        { "clerk", "UPDATE kmsx SET l_jdfx = 2", "" },
        { "clerk", "UPDATE kmsx SET vc_km = '1001'", "" },
        { "clerk", "UPDATE kmsx SET l_ywlb = 2", "42501" },
        { "clerk", "BEGIN; LOCK TABLE kmsx IN ACCESS EXCLUSIVE MODE", "42501" },
        { "clerk", "BEGIN; LOCK TABLE kmsx IN EXCLUSIVE MODE", "42501" },
        { "clerk", "DELETE FROM kmsx", "42501" },
        { "clerk", "TRUNCATE kmsx", "42501" },
        { "clerk", "GRANT ql_delete TO clerk", "42501" },
        { "clerk", "ALTER ROLE clerk SUPERUSER", "42501" },
        { "clerk", "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('x', 'x')", "42501" },
        { "clerk", "UPDATE ql_schema_version SET version = 9", "42501" },
        { "clerk", "DROP TABLE kmsx", "42501" },
        { "clerk", "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (1, 3, 'nowhere')", "23503" },
        { "clerk", "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (1, 9, '1001')", "23514" },
        { "clerk", "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (0, 1, '1001')", "23514" },
        { "viewer", "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (1, 4, '1001')", "42501" },
        { "viewer", "SELECT count(*) FROM kmsx", "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(sqlstateOf(database, row.user, row.sql), row.sqlstate) << row.user << ": " << row.sql;
    // A grant of a table's privilege by one who has no grant option gives
    // nothing: the server only warns.
    sqlstateOf(database, "clerk", "GRANT DELETE ON kmsx TO clerk");
    // Asked through a new connection, so that the answer cannot come from anything the older
    // service may have kept. It must still be 1 after the attempted GRANT.
    EXPECT_EQ(
        PgBusinessService(database.connect(QStringLiteral("clerk"))).formGrant(Service::kKmsxwhWindow), 1);
    // The record began as 1|1|1001. The permitted UPDATE set its l_jdfx to 2, and none of the
    // refused statements removed it, changed it or added another.
    EXPECT_EQ(allRecordsOf(clerk), QStringList({ QStringLiteral("1|2|1001|股票买入") }));
}

// A sign-in has three things to get right: the outcome, the message for the user, and a service
// that is there exactly when the outcome is SignedIn.
TEST_F(PgServerTest, SignInTellsWrongCredentialsFromOtherFailures)
{
    PgTestDatabase database;
    const QString setting = database.setting();
    const QString password = PgTestServer::password();
    const SignInResult right = signInPostgres({ setting, QStringLiteral("clerk"), password });
    // Fatal on failure, because the lines below use the service, which a refused sign-in does not
    // supply.
    ASSERT_EQ(right.outcome, SignInResult::Outcome::SignedIn) << qPrintable(right.message);
    EXPECT_EQ(right.userCode, QStringLiteral("clerk"));
    ASSERT_TRUE(right.service);
    EXPECT_EQ(right.service->formGrant(Service::kKmsxwhWindow), 1);
    // The name in other letter case, as the embedded database takes it.
    const SignInResult upper = signInPostgres({ setting, QStringLiteral("CLerK"), password });
    EXPECT_EQ(upper.outcome, SignInResult::Outcome::SignedIn) << qPrintable(upper.message);
    // The code that comes back is the role's own spelling, "clerk", and not what was typed.
    EXPECT_EQ(upper.userCode, QStringLiteral("clerk"));

    // A refused sign-in: `messagePart` is a piece the message must contain, so the rest of its
    // wording may change freely.
    struct Row
    {
        const char* name;
        SignInRequest request;
        SignInResult::Outcome outcome;
        const char* messagePart;
    };
    // The number is the schema version the database starts with; 0 leaves it without tables. Its
    // server and roles are the same as those of the other database, so only the missing tables can
    // make the sign-in fail.
    PgTestDatabase empty(0);
    // A login role in none of the groups.
    PgAdministration(database.admin())
        .addPerson(QStringLiteral("stranger"), QStringLiteral("陌生人"), password, 0,
            PgAdministration::ExistingRole::Reset);
    // Without ql_view the role can still log in but may not see the data. Its password is right,
    // so the outcome must be Failed and not WrongCredentials.
    database.admin().exec("REVOKE ql_view FROM stranger");
    // A wrong password and an unknown user expect the same text, so the message does not reveal
    // which names exist. The last row expects the name of the script that prepares a database,
    // which tells the user what to do next.
    const Row rows[] = {
        { "a role without the view right", { setting, QStringLiteral("stranger"), password },
            SignInResult::Outcome::Failed, "没有查看本数据库的权限" },
        { "wrong password", { setting, QStringLiteral("clerk"), QStringLiteral("nicht") },
            SignInResult::Outcome::WrongCredentials, "用户名或密码错误" },
        { "unknown user", { setting, QStringLiteral("nobody"), password },
            SignInResult::Outcome::WrongCredentials, "用户名或密码错误" },
        { "no server",
            { QStringLiteral("host=127.0.0.1 port=1 dbname=x"), QStringLiteral("clerk"), password },
            SignInResult::Outcome::Failed, "无法连接 PostgreSQL 数据库服务器" },
        { "database without our tables", { empty.setting(), QStringLiteral("clerk"), password },
            SignInResult::Outcome::Failed, "setup-server.sh" },
    };
    for (const Row& row : rows) {
        const SignInResult result = signInPostgres(row.request);
        EXPECT_EQ(result.outcome, row.outcome) << row.name << ": " << qPrintable(result.message);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(row.messagePart)))
            << row.name << ": " << qPrintable(result.message);
        // No refusal may hand out a service, not even where the connection itself succeeded, as
        // for the role without the view right.
        EXPECT_FALSE(result.service) << row.name;
    }

    // Without a password libpq uses its own sources, PGPASSWORD among them.
    const QByteArray saved = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", password.toUtf8());
    const SignInResult fromEnvironment = signInPostgres({ setting, QStringLiteral("viewer"), QString() });
    qputenv("PGPASSWORD", saved);
    EXPECT_EQ(fromEnvironment.outcome, SignInResult::Outcome::SignedIn)
        << qPrintable(fromEnvironment.message);
    EXPECT_EQ(fromEnvironment.userCode, QStringLiteral("viewer"));
}

// Uses three databases, one for each case, so that a failed or refused upgrade cannot influence
// the next case.
TEST_F(PgServerTest, SchemaVersionsUpgradeStepByStepAndANewerOneIsRefused)
{
    // A database of version 1 is refused by the service and upgraded by the
    // administrator, its data kept.
    PgTestDatabase old(1);
    PgAdministration(old.admin()).addCategory(5, QStringLiteral("债券付息"));
    // Caught by hand instead of with EXPECT_THROW, because the message is checked as well.
    // ADD_FAILURE reports the case in which nothing is thrown.
    try {
        PgBusinessService service(old.connect(QStringLiteral("admin")));
        ADD_FAILURE() << "a database of version 1 was opened";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("升级"))) << qPrintable(error.message());
    }
    // Upgrades to the current version in one call. The result here is 1, the version this database
    // had before.
    EXPECT_EQ(PgSchema::upgrade(old.admin()), 1);
    EXPECT_EQ(PgSchema::version(old.admin()), PgSchema::kCurrentVersion);
    // The person can be added only now, since version 1 has no yh table yet. The login role
    // already exists on the server, hence Reset, with the usual test password and right 3.
    PgAdministration(old.admin())
        .addPerson(QStringLiteral("admin"), QStringLiteral("系统管理员"), PgTestServer::password(), 3,
            PgAdministration::ExistingRole::Reset);
    PgBusinessService upgraded(old.connect(QStringLiteral("admin")));
    // The category was entered under version 1, so finding it through the service shows that the
    // upgrade kept the data.
    EXPECT_TRUE(rowsOf(callService(upgraded, QStringLiteral("KMSXWH_ywlbList")).result)
                    .contains(QStringLiteral("5|债券付息")));

    // A step that fails leaves the version before it, whole.
    PgTestDatabase broken(1);
    // A table of this name stands in the way of the upgrade and makes it fail part of the way
    // through.
    broken.admin().exec("CREATE TABLE zd (x integer)");
    EXPECT_THROW(PgSchema::upgrade(broken.admin()), StorageError);
    EXPECT_EQ(PgSchema::version(broken.admin()), 1);
    // to_regclass gives NULL for a name that does not exist, where a plain query on yh would raise
    // an error. The answer "t" means that the failed upgrade left no yh table behind.
    static const PgStatement kHasUsers { "has_yh", "SELECT to_regclass('yh') IS NULL" };
    EXPECT_EQ(broken.admin().run(kHasUsers).utf8(0, 0), "t");

    // A newer schema is refused before anything changes.
    PgTestDatabase newer;
    // Only the number is changed; the tables stay as they are. Service and upgrade must therefore
    // judge by the recorded version alone.
    newer.admin().exec("UPDATE ql_schema_version SET version = 7");
    EXPECT_THROW(PgBusinessService(newer.connect(QStringLiteral("admin"))), EDatabaseError);
    try {
        PgSchema::upgrade(newer.admin());
        ADD_FAILURE() << "a newer schema was upgraded";
    } catch (const EDatabaseError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("新版程序"))) << qPrintable(error.message());
    }
    EXPECT_EQ(PgSchema::version(newer.admin()), 7);
}

// What scripts/setup-server.sh runs once the database is there: the schema,
// the group roles and, with --demo, the demo data and its two people, each
// with a password of their own. Roles belong to the whole server: admin is
// one of the test people, whose password and rights must stay as they are.
TEST_F(PgServerTest, TheSetUpToolPreparesADatabaseWithItsDemoPeople)
{
    // Runs the set-up program on a database and returns its exit code, with everything it printed
    // in `output`. The variables are added to the test's own environment, or replace those of the
    // same name. The database name is always the last argument.
    const auto setUp = [](const PgTestDatabase& database, const QStringList& arguments,
                           const QMap<QString, QString>& variables, QByteArray& output) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value());
        tool.setProcessEnvironment(environment);
        // Standard output and errors arrive as one text, so the checks need not know which of them
        // a message went to.
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // Made one at a time with the other tests' set-ups.
        const PgTestServer::SetUpLock lock;
        tool.start(QStringLiteral(QLSERVER_SETUP), arguments + QStringList { database.name() });
        EXPECT_TRUE(tool.waitForFinished(60000));
        output = tool.readAll();
        return tool.exitCode();
    };
    const auto signedIn = [](const PgTestDatabase& database, const char* user, const QString& password) {
        return signInPostgres({ database.setting(), QString::fromLatin1(user), password });
    };
    PgTestDatabase database(0);
    {
        // The braces give the lock back before setUp takes one itself.
        const PgTestServer::SetUpLock lock;
        // A lihua left by an earlier run would be kept as an existing role. The tool would then
        // make no password, and the match below needs one.
        database.admin().exec("DROP ROLE IF EXISTS lihua");
    }
    QByteArray output;
    // One password for both would tell a clerk the administrator's.
    EXPECT_EQ(setUp(database, { QStringLiteral("--demo") }, { { "QL_DEMO_PASSWORD", "x" } }, output), 2);
    EXPECT_TRUE(QString::fromUtf8(output).contains("QL_DEMO_ADMIN_PASSWORD")) << output.constData();

    // No password variables are given, so the tool has to make lihua's password and print it.
    ASSERT_EQ(setUp(database, { QStringLiteral("--demo") }, {}, output), 0) << output.constData();
    EXPECT_EQ(PgSchema::version(database.admin()), PgSchema::kCurrentVersion);
    const QString text = QString::fromUtf8(output);
    // The tool's output is the only place where the new password can be read. The group takes its
    // 16 characters without blanks, between the colon and the opening bracket that follows.
    const QRegularExpressionMatch made
        = QRegularExpression(QStringLiteral("已建立登录角色 lihua，密码：(\\S{16})（")).match(text);
    ASSERT_TRUE(made.hasMatch()) << output.constData();
    EXPECT_TRUE(text.contains("角色 admin 已存在，其密码、属性与所属组均未改动")) << output.constData();
    // One password is printed, lihua's. The sentence about admin has 密码 followed by another mark
    // than the colon, so it does not count.
    EXPECT_EQ(text.count("密码："), 1) << output.constData();

    const SignInResult lihua = signedIn(database, "lihua", made.captured(1));
    ASSERT_EQ(lihua.outcome, SignInResult::Outcome::SignedIn) << qPrintable(lihua.message);
    EXPECT_EQ(lihua.service->formGrant(Service::kKmsxwhWindow), 1);
    // An empty refusal means that the person may administer people; otherwise it holds the reason
    // why not. admin is checked for the opposite below.
    EXPECT_FALSE(lihua.service->peopleRefusal().isEmpty()) << "a clerk administers no people";
    // The sign-in returns a more general service type, while the record and dictionary helpers
    // need this one. The cast is not checked at run time, so it holds only as long as
    // signInPostgres supplies a StoredBusinessService.
    auto& service = static_cast<Service&>(*lihua.service);
    EXPECT_GT(allRecordsOf(service).size(), 100);
    QStringList codes;
    QStringList names;
    service.dictionary(QStringLiteral("用户列表"), codes, names);
    EXPECT_TRUE(codes.contains(QStringLiteral("lihua")) && names.contains(QStringLiteral("李华")));
    // The existing admin: the same password, the same rights.
    const SignInResult admin = signedIn(database, "admin", PgTestServer::password());
    ASSERT_EQ(admin.outcome, SignInResult::Outcome::SignedIn) << qPrintable(admin.message);
    EXPECT_EQ(admin.service->formGrant(Service::kKmsxwhWindow), 3);
    EXPECT_TRUE(admin.service->peopleRefusal().isEmpty()) << qPrintable(admin.service->peopleRefusal());

    // Again: the schema is current, and the demo data are not made twice.
    EXPECT_EQ(setUp(database, {}, {}, output), 0) << output.constData();
    // A second run without --demo succeeds, as above, but with --demo it must fail, because the
    // database already holds business data.
    EXPECT_NE(setUp(database, { QStringLiteral("--demo") }, {}, output), 0);
    EXPECT_TRUE(QString::fromUtf8(output).contains(QStringLiteral("已有业务数据"))) << output.constData();

    // Told to, it gives existing roles the passwords and rights again: admin
    // its own ones, lihua a new one.
    PgTestDatabase second(0);
    // The two passwords must differ even when both are given explicitly; the run ends with 2, like
    // the one with a single password. admin keeps the usual test password throughout, because the
    // other tests sign in with it.
    const QString sameForBoth = PgTestServer::password();
    EXPECT_EQ(
        setUp(second, { QStringLiteral("--demo"), QStringLiteral("--reset-roles") },
            { { "QL_DEMO_ADMIN_PASSWORD", sameForBoth }, { "QL_DEMO_LIHUA_PASSWORD", sameForBoth } }, output),
        2);
    EXPECT_TRUE(QString::fromUtf8(output).contains("不能相同")) << output.constData();
    // Contains Chinese characters, so the password must pass unharmed through the environment, the
    // tool and libpq.
    const QString lihuaNew = QStringLiteral("李华的新密码-2027");
    ASSERT_EQ(
        setUp(second, { QStringLiteral("--demo"), QStringLiteral("--reset-roles") },
            { { "QL_DEMO_ADMIN_PASSWORD", sameForBoth }, { "QL_DEMO_LIHUA_PASSWORD", lihuaNew } }, output),
        0)
        << output.constData();
    EXPECT_TRUE(QString::fromUtf8(output).contains("已重设登录角色 lihua")) << output.constData();
    // A password the caller supplied is not repeated in the output, unlike one the tool made
    // itself.
    EXPECT_FALSE(QString::fromUtf8(output).contains(lihuaNew)) << output.constData();
    EXPECT_EQ(signedIn(second, "lihua", lihuaNew).outcome, SignInResult::Outcome::SignedIn);
    // Roles belong to the server, so a reset made while setting up the second database also ends
    // the password printed for the first.
    EXPECT_EQ(signedIn(second, "lihua", made.captured(1)).outcome, SignInResult::Outcome::WrongCredentials);
    EXPECT_EQ(signedIn(second, "admin", sameForBoth).outcome, SignInResult::Outcome::SignedIn);
}

// A role that exists is someone's: kept as it is unless a reset is asked
// for, and never touched when it is a superuser or may create roles.
TEST_F(PgServerTest, ExistingRolesAreKeptAndPowerfulOnesNeverTouched)
{
    PgTestDatabase database;
    PgConnection& admin = database.admin();
    // Role names are shared by the whole server. The process number keeps two test runs at the
    // same time from using each other's roles.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString superuser = "qltest_super_" + suffix;
    const QString creator = "qltest_creator_" + suffix;
    const QString own = "qltest_own_" + suffix;
    // Reads pg_authid because pg_roles hides the password, and that needs a superuser's
    // connection. The left joins keep a role that is in no group, coalesce turns its missing
    // values into empty text, and the ordered string_agg makes two readings comparable.
    static const PgStatement kState { "role_state",
        "SELECT coalesce(a.rolpassword, ''), a.rolsuper, a.rolcreaterole, "
        "coalesce(string_agg(g.rolname, ',' ORDER BY g.rolname), '') "
        "FROM pg_authid a LEFT JOIN pg_auth_members m ON m.member = a.oid "
        "LEFT JOIN pg_roles g ON g.oid = m.roleid WHERE a.rolname = $1::text "
        "GROUP BY a.rolpassword, a.rolsuper, a.rolcreaterole" };
    // One role as one text: stored password, superuser, may create roles, groups. For an ordinary
    // role it ends like "|f|f|ql_edit,ql_view". Comparing two such texts shows any change to these
    // four.
    const auto state = [&admin](const QString& role) {
        const PgResult r = admin.run(kState, { PgConnection::param(role) });
        return r.text(0, 0) + '|' + r.text(0, 1) + '|' + r.text(0, 2) + '|' + r.text(0, 3);
    };
    {
        const PgTestServer::SetUpLock lock;
        // Removes roles that an interrupted run with the same process number may have left.
        for (const QString& role : { superuser, creator, own })
            admin.exec(("DROP ROLE IF EXISTS " + role).toUtf8());
        admin.exec(("CREATE ROLE " + superuser + " LOGIN SUPERUSER PASSWORD 'su-pw'").toUtf8());
        admin.exec(("CREATE ROLE " + creator + " LOGIN CREATEROLE PASSWORD 'cr-pw'").toUtf8());
        // Starts in ql_delete alone, a group that right 1 does not include. A reset must therefore
        // take a group away as well as add some.
        admin.exec(("CREATE ROLE " + own + " LOGIN PASSWORD 'own-pw' IN ROLE ql_delete").toUtf8());
    }
    using Existing = PgAdministration::ExistingRole;
    // `refused` means that addPerson throws, `changed` that the role differs afterwards. A role
    // can be neither: an ordinary one that is kept.
    struct Row
    {
        const char* name;
        QString role;
        Existing existing;
        bool refused;
        bool changed;
    };
    // The two powerful roles are refused even with Reset. The ordinary role is first kept and then
    // reset, in this order, so that the first of the two rows still meets its original state.
    const Row rows[] = {
        { "superuser, kept", superuser, Existing::Keep, true, false },
        { "superuser, reset asked", superuser, Existing::Reset, true, false },
        { "may create roles, reset asked", creator, Existing::Reset, true, false },
        { "ordinary, kept", own, Existing::Keep, false, false },
        { "ordinary, reset asked", own, Existing::Reset, false, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read anew for each row, because an earlier row may have changed the same role.
        const QString before = state(row.role);
        bool refused = false;
        try {
            const PgAdministration::RoleChange change = PgAdministration(admin).addPerson(
                row.role, QStringLiteral("某人"), QStringLiteral("new-pw"), 1, row.existing);
            EXPECT_EQ(change,
                row.changed ? PgAdministration::RoleChange::Reset : PgAdministration::RoleChange::Kept);
        } catch (const StorageError& error) {
            refused = true;
            EXPECT_TRUE(error.message().contains("超级用户")) << qPrintable(error.message());
        }
        EXPECT_EQ(refused, row.refused);
        // Checked whether or not addPerson threw, so a refusal that came only after a change to
        // the role would be noticed.
        EXPECT_EQ(state(row.role) != before, row.changed)
            << qPrintable(before) << " / " << qPrintable(state(row.role));
    }
    // Reset: the new password, and exactly the rights asked for.
    EXPECT_TRUE(state(own).endsWith("|ql_edit,ql_view")) << qPrintable(state(own));
    // Roles do not go away with the test database, so they are dropped here, one by one. There is
    // no IF EXISTS this time: a role that has vanished would be an error.
    const PgTestServer::SetUpLock lock;
    for (const QString& role : { superuser, creator, own })
        admin.exec(("DROP ROLE " + role).toUtf8());
}

// A list read through its cursor a batch at a time: every row once, in
// order, whether the last batch is full, short or empty.
TEST_F(PgServerTest, AListReadInBatchesHasEveryRowOnceInOrder)
{
    PgTestDatabase database;
    PgConnection& db = database.admin();
    // The statement declares the cursor itself, and forEachBatch fetches from it. A cursor
    // declared without WITH HOLD lives only inside a transaction, so the reading needs one around
    // it.
    static const PgStatement kNumbers { "numbers",
        "DECLARE ql_rows NO SCROLL CURSOR FOR SELECT g FROM generate_series(1, $1::integer) g ORDER BY g" };
    // With batches of 3 these counts end in an empty, a short, an exactly full and again a short
    // batch.
    for (const int count : { 0, 2, 6, 7 }) {
        QStringList seen;
        int batches = 0;
        db.forEachBatch(kNumbers, { PgConnection::param(count) }, 3, [&](const PgResult& rows) {
            ++batches;
            for (int row = 0; row < rows.rows(); ++row)
                seen.append(rows.text(row, 0));
        });
        QStringList expected;
        for (int i = 1; i <= count; ++i)
            expected.append(QString::number(i));
        EXPECT_EQ(seen, expected) << count;
        // The reading stops at the first batch with fewer than 3 rows, which is passed on even
        // when empty. 0 and 2 rows take one batch; 6 rows take three (3, 3, 0), and so do 7 (3, 3,
        // 1).
        EXPECT_EQ(batches, count / 3 + 1) << count;
    }
    // The connection is free for the next statement, outside any transaction.
    EXPECT_NO_THROW(db.exec("CREATE TABLE after_the_list (x integer)"));
}

// A lock another session holds makes a call fail as busy within the lock
// timeout, and a stuck statement ends at the statement timeout: the window
// says so instead of freezing. (The session that holds the lock is ended by
// the server after 3 s, so that a service without timeouts fails this test
// rather than hanging it.)
TEST_F(PgServerTest, ALockHeldByAnotherSessionMakesTheCallBusyWithinTheTimeout)
{
    PgTestDatabase database;
    PgAdministration admin(database.admin());
    admin.addCategory(1, QStringLiteral("股票买入"));
    admin.addAccount(QStringLiteral("1001"), QStringLiteral("库存现金"), 1);
    // The timeouts are held for the whole process, not for one connection, so the old ones must
    // come back at the end. The short ones are set before the connections below are opened.
    const PgTimeouts saved = PgConnection::timeouts();
    PgConnection::setTimeouts({ 300, 800 });
    // Puts the timeouts back in its destructor, so that this also happens when the test is left
    // early by an exception.
    struct Restore
    {
        PgTimeouts saved;
        ~Restore() { PgConnection::setTimeouts(saved); }
    } restore { saved };
    PgBusinessService service(database.connect(QStringLiteral("admin")));
    const std::unique_ptr<PgConnection> holder = database.connect(QStringLiteral("admin"));
    // The 3000 ms lie above the 2500 ms allowed for each call below. A call that only got through
    // because the server ended the holder is therefore too late and fails the check.
    holder->exec("SET idle_in_transaction_session_timeout = 3000");
    holder->begin();
    // The strongest table lock: it conflicts even with the lock a plain SELECT takes, so the list
    // has to wait just as the add does.
    holder->exec("LOCK TABLE kmsx IN ACCESS EXCLUSIVE MODE");

    for (const auto& [method, params] : { std::pair { "KMSXWH_List", paramDoc("param", { { "ywlb", "0" } }) },
             std::pair { "KMSXWH_Add_cg", saveDoc("1", "1", "1001") } }) {
        QElapsedTimer waited;
        waited.start();
        const Answer busy = callService(service, QString::fromUtf8(method), params);
        EXPECT_LT(waited.elapsed(), 2500) << method;
        EXPECT_EQ(busy.code, Service::DatabaseFailed) << method;
        EXPECT_TRUE(busy.error.startsWith(QStringLiteral("数据库正忙：")))
            << method << ": " << qPrintable(busy.error);
    }
    // Gives the lock back. The same service then adds the record that was refused as busy, which
    // shows that the timeout left its connection usable.
    holder->rollback();
    EXPECT_GT(callService(service, QStringLiteral("KMSXWH_Add_cg"), saveDoc("1", "1", "1001")).code, 0);

    // pg_sleep waits for no lock, so only the statement timeout can end it before its 5 seconds
    // are over.
    const std::unique_ptr<PgConnection> direct = database.connect(QStringLiteral("admin"));
    QElapsedTimer waited;
    waited.start();
    try {
        direct->exec("SELECT pg_sleep(5)");
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const StorageError& error) {
        EXPECT_EQ(error.kind(), StorageError::Kind::Busy) << qPrintable(error.message());
    }
    EXPECT_LT(waited.elapsed(), 2500);
}

// The set-up waits for another one at work on the same database, and says
// who that is.
TEST_F(PgServerTest, TheSetUpWaitsForAnotherOneAndSaysWhoHoldsTheSchema)
{
    // Starts at version 2, below the current one, so that the set-up has work to do and the
    // version shows whether it has begun.
    PgTestDatabase database(2);
    const std::unique_ptr<PgConnection> other = database.connect(QStringLiteral("admin"));
    other->exec("SET application_name = 'other-set-up'");
    // An advisory lock belongs to the session, not to a transaction: it stays until the unlock
    // below or until this connection closes. The number must be the one the set-up locks,
    // otherwise the tool would not wait.
    other->exec("SELECT pg_advisory_lock(17017017)");
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // Started directly and without waiting for its end, because it has to be watched while it is
    // held up.
    tool.start(QStringLiteral(QLSERVER_SETUP), { database.name() });
    ASSERT_TRUE(tool.waitForStarted());
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as the tool says that it waits, after 10 seconds, or when the tool has ended.
    // The bytes are collected and decoded only afterwards, because a read may stop in the middle
    // of a UTF-8 character.
    while (!output.contains("等待") && waited.elapsed() < 10000 && tool.state() == QProcess::Running) {
        tool.waitForReadyRead(200);
        output += tool.readAll();
    }
    const QString said = QString::fromUtf8(output);
    EXPECT_TRUE(said.contains(QStringLiteral("admin")) && said.contains(QStringLiteral("other-set-up"))
        && said.contains(QStringLiteral("等待其结束")))
        << output.constData();
    // The message alone would not prove it: the version must still be 2 while the other session
    // holds the lock.
    EXPECT_EQ(PgSchema::version(database.admin()), 2) << "it waits";
    other->exec("SELECT pg_advisory_unlock(17017017)");
    // With the lock free, the same process must carry on by itself and bring the schema to the
    // current version.
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << (output + tool.readAll()).constData();
    EXPECT_EQ(PgSchema::version(database.admin()), PgSchema::kCurrentVersion);
}

// What the server says reaches the user in Chinese, its own text only as the
// detail after it.
TEST_F(PgServerTest, TheServersMessagesReachTheUserInChineseWithTheirTextAsADetail)
{
    PgTestDatabase database;
    PgAdministration(database.admin()).addCategory(1, QStringLiteral("股票买入"));
    PgBusinessService service(database.connect(QStringLiteral("admin")));
    // A first call that works shows that the service was connected before the connection is cut.
    ASSERT_EQ(callService(service, QStringLiteral("KMSXWH_ywlbList")).code, 0);
    // Ends every other session on this database, the service's among them. The administrator's own
    // is left out, as it is still needed below.
    database.admin().exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                          "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // The service learns of the loss only when it next uses the connection. That call is reported
    // as failed and not quietly repeated.
    const Answer lost
        = callService(service, QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "1" } }));
    EXPECT_EQ(lost.code, Service::DatabaseFailed);
    EXPECT_TRUE(lost.error.startsWith(QStringLiteral("与数据库服务器的连接已断开，本次操作未完成")))
        << qPrintable(lost.error);
    EXPECT_TRUE(
        lost.error.contains(QStringLiteral("（服务器：terminating connection due to administrator command")))
        << qPrintable(lost.error);
    // The severity word that the server puts before its text is left out of the detail.
    EXPECT_FALSE(lost.error.contains(QStringLiteral("FATAL"))) << qPrintable(lost.error);
    EXPECT_EQ(
        callService(service, QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "1" } })).code, 0)
        << "the next call connects again";

    // An error in the statement itself, on a connection that stays up: a Chinese sentence for the
    // kind of error, then the server's text in brackets. The comparison is exact, so it expects a
    // server whose messages are in English.
    try {
        database.admin().exec("SELECT 1 / 0");
        ADD_FAILURE() << "a division by zero ran";
    } catch (const StorageError& error) {
        EXPECT_EQ(
            error.message(), QStringLiteral("数据的格式或取值不被数据库接受（服务器：division by zero）"));
    }
}
