// The log of changes (操作日志) and the records' versions: who changed a
// record is written down on both databases, an edit of a record changed
// since it was shown is refused with their name, and on the server no clerk
// can touch the log.
#include "host/service/ServiceStorage.h"
#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "tests/host/service/PgTestServer.h"
#include "tests/host/service/ServiceTestSupport.h"

#include <libpq-fe.h>

#include <QProcess>
#include <QRegularExpression>

#include <barrier>
#include <thread>

namespace {

using Service = StoredBusinessService;

QString editDoc(const QString& jdfx, const QString& oldJdfx, const QString& km, const QString& version)
{
    return paramDoc("param",
        { { "ywlb", "1" }, { "jdfx", jdfx }, { "km", km }, { "old_jdfx", oldJdfx }, { "old_km", km },
            { "bb", version } });
}

QString deleteDoc(const QString& jdfx, const QString& km, const QString& version)
{
    return paramDoc("Params", { { "ywlb", "1" }, { "jdfx", jdfx }, { "km", km }, { "bb", version } });
}

// "该记录已被 <user> 于 <YYYY-MM-DD HH:MM:SS> <what>": the user named, or empty.
QString namedIn(const QString& error, const char* what)
{
    const QRegularExpression pattern(
        QStringLiteral("^该记录已被 (\\S+) 于 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d %1，")
            .arg(QString::fromUtf8(what)));
    const QRegularExpressionMatch match = pattern.match(error);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The log as "user|action|object|before|after", newest first; only the
// changes of filter records unless `people` too.
QStringList logOf(Service& service, const LogFilter& filter = {}, bool people = false)
{
    QByteArray result;
    QString error;
    EXPECT_EQ(service.auditLog(filter, result, error), 0) << qPrintable(error);
    QStringList rows;
    for (const QString& row : rowsOf(QString::fromUtf8(result))) {
        const QStringList values = row.split(u'|');
        if (!people && values.at(5) != QStringLiteral("科目筛选"))
            continue;
        EXPECT_FALSE(values.at(3).isEmpty()) << "no computer in " << qPrintable(row);
        rows.append(
            QStringList { values.at(2), values.at(4), values.at(5), values.at(6), values.at(7) }.join(u'|'));
    }
    return rows;
}

class AuditedServiceTest : public EveryServiceTest
{
protected:
    void SetUp() override
    {
        EveryServiceTest::SetUp();
        if (IsSkipped())
            return;
        // On the server only ql_admin reads the log.
        if (GetParam() == Backend::Postgres) {
            QString output;
            ASSERT_EQ(m_backend->runInShell("GRANT ql_admin TO admin", output), 0) << qPrintable(output);
        }
    }
};

} // namespace

// Two people save the record they both opened at the same moment: one save
// wins, the other is refused with the winner's name, never overwritten.
TEST_P(AuditedServiceTest, TwoInstancesEditingOneRecordGiveOneSuccessAndOneRefusal)
{
    std::unique_ptr<Service> clerk = open(QStringLiteral("clerk"));
    ASSERT_TRUE(clerk);
    struct Save
    {
        Service* service;
        QString user;
        QString jdfx;
        Answer answer;
    };
    Save saves[] = { { m_service.get(), QStringLiteral("admin"), QStringLiteral("3"), {} },
        { clerk.get(), QStringLiteral("clerk"), QStringLiteral("4"), {} } };
    std::barrier start(2);
    {
        std::vector<std::jthread> threads;
        for (Save& save : saves)
            threads.emplace_back([&save, &start] {
                start.arrive_and_wait();
                save.answer = callService(
                    *save.service, QStringLiteral("KMSXWH_Edit_cg"), editDoc(save.jdfx, "1", "1101", "0"));
            });
    }
    const bool adminWon = saves[0].answer.code == 0;
    const Save& winner = saves[adminWon ? 0 : 1];
    const Save& loser = saves[adminWon ? 1 : 0];
    ASSERT_EQ(winner.answer.code, 0) << qPrintable(winner.answer.error);
    EXPECT_EQ(loser.answer.code, Service::Changed) << qPrintable(loser.answer.error);
    EXPECT_EQ(namedIn(loser.answer.error, "修改"), winner.user) << qPrintable(loser.answer.error);
    EXPECT_TRUE(loser.answer.error.endsWith(QStringLiteral("请刷新后再改")))
        << qPrintable(loser.answer.error);
    EXPECT_TRUE(allRecords().contains(QStringLiteral("1|") + winner.jdfx + QStringLiteral("|1101|股票买入")));
    EXPECT_FALSE(allRecords().contains(QStringLiteral("1|") + loser.jdfx + QStringLiteral("|1101|股票买入")));
}

TEST_P(AuditedServiceTest, AChangeOfARecordChangedSinceItWasShownIsRefused)
{
    std::unique_ptr<Service> clerk = open(QStringLiteral("clerk"));
    // The admin moves 1|2|1002 away and back: the same key, version 2.
    ASSERT_EQ(call(QStringLiteral("KMSXWH_Edit_cg"), editDoc("3", "2", "1002", "0")).code, 0);
    ASSERT_EQ(call(QStringLiteral("KMSXWH_Edit_cg"), editDoc("2", "3", "1002", "1")).code, 0);
    const Answer list = call(
        QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "1" }, { "ywlbmc", "股票买入" } }));
    EXPECT_TRUE(rowsOf(list.result).contains(QStringLiteral("1|2|1002|股票买入|银行存款|2")));

    const Answer stale = call(*clerk, QStringLiteral("KMSXWH_Edit_cg"), editDoc("5", "2", "1002", "0"));
    EXPECT_EQ(stale.code, Service::Changed);
    EXPECT_EQ(namedIn(stale.error, "修改"), QStringLiteral("admin")) << qPrintable(stale.error);
    const Answer staleDelete = call(QStringLiteral("KMSXWH_Del_cg"), deleteDoc("2", "1002", "1"));
    EXPECT_EQ(staleDelete.code, Service::Changed) << qPrintable(staleDelete.error);
    // Shown afresh, the edit goes through.
    EXPECT_EQ(call(*clerk, QStringLiteral("KMSXWH_Edit_cg"), editDoc("5", "2", "1002", "2")).code, 0);

    // A record someone deleted says who and when.
    ASSERT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), deleteDoc("1", "1101", "0")).code, 0);
    const Answer gone = call(*clerk, QStringLiteral("KMSXWH_Edit_cg"), editDoc("4", "1", "1101", "0"));
    EXPECT_EQ(gone.code, Service::Gone);
    EXPECT_EQ(namedIn(gone.error, "删除"), QStringLiteral("admin")) << qPrintable(gone.error);

    // A caller that sends no version (an older one) overwrites as before;
    // a version that is no number is refused.
    EXPECT_EQ(call(QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "0", "1002", "5", "1002")).code, 0);
    EXPECT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), deleteDoc("0", "1002", "x")).code, Service::BadValue);
    EXPECT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "0", "1002")).code, 0);
}

TEST_P(AuditedServiceTest, EveryChangeIsLoggedWithWhoFromWhereAndWhat)
{
    std::unique_ptr<Service> clerk = open(QStringLiteral("clerk"));
    ASSERT_GT(call(*clerk, QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "5", "1001")).code, 0);
    ASSERT_EQ(call(*clerk, QStringLiteral("KMSXWH_Edit_cg"), saveDoc("2", "4", "1001", "5", "1001")).code, 0);
    ASSERT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("2", "4", "1001")).code, 0);
    // A refused change leaves no trace.
    ASSERT_LT(call(*clerk, QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "1101")).code, 0);

    const QStringList log = logOf(*m_service);
    ASSERT_EQ(log.size(), 6); // the fixture's three adds, then these
    EXPECT_EQ(log.mid(0, 3),
        QStringList({ "admin|删除|科目筛选|业务类别 2，借贷方向 4，科目代码 1001|",
            "clerk|修改|科目筛选|业务类别 2，借贷方向 5，科目代码 1001|业务类别 2，借贷方向 4，科目代码 1001",
            "clerk|新增|科目筛选||业务类别 2，借贷方向 5，科目代码 1001" }));
    EXPECT_EQ(logOf(*m_service, { {}, {}, QStringLiteral("clerk"), {} }).size(), 2);
    EXPECT_EQ(logOf(*m_service, { {}, {}, {}, QStringLiteral("删除") }).size(), 1);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
    EXPECT_EQ(logOf(*m_service, { today, today, {}, {} }).size(), 6);
    EXPECT_TRUE(logOf(*m_service, { tomorrow, {}, {}, {} }).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Backends, AuditedServiceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

namespace {

// What the server answers `user` running `sql`: "" or the SQLSTATE.
std::string sqlstateOf(const PgTestDatabase& database, const char* user, const char* sql)
{
    const std::unique_ptr<PgConnection> connection = database.connect(QString::fromUtf8(user));
    PGresult* result = PQexec(connection->handle(), sql);
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const std::string answer = state ? state : "";
    PQclear(result);
    return answer;
}

} // namespace

// The server's triggers log whatever client makes a change; no role below
// the administrator may alter, remove, write or read the log.
TEST(PgAuditLogTest, AClerksPsqlChangeIsLoggedInHerNameAndSheCannotAlterTheLog)
{
    QL_REQUIRE_PG_SERVER();
    PgTestDatabase database;
    PgAdministration admin(database.admin());
    admin.addCategory(1, QStringLiteral("股票买入"));
    admin.addAccount(QStringLiteral("1001"), QStringLiteral("库存现金"), 1);
    admin.addRecord(1, 1, QStringLiteral("1001"));

    QProcess psql;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGUSER"), QStringLiteral("clerk"));
    environment.insert(QStringLiteral("PGPASSWORD"), PgTestServer::password());
    psql.setProcessEnvironment(environment);
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-d"), database.name(), QStringLiteral("-c"),
            QStringLiteral("UPDATE kmsx SET l_jdfx = 2 WHERE vc_km = '1001'") });
    ASSERT_TRUE(psql.waitForFinished(30000));
    ASSERT_EQ(psql.exitCode(), 0) << psql.readAll().constData();

    database.admin().exec("GRANT ql_admin TO admin");
    PgBusinessService administrator(database.connect(QStringLiteral("admin")));
    EXPECT_EQ(logOf(administrator).first(),
        QStringLiteral("clerk|修改|科目筛选|业务类别 1，借贷方向 1，科目代码 1001|业务类别 1，借贷方向 "
                       "2，科目代码 1001"));

    for (const char* sql : { "UPDATE czrz SET vc_yh = 'admin'", "DELETE FROM czrz", "TRUNCATE czrz",
             "INSERT INTO czrz (vc_dz, vc_dx) VALUES ('删除', '科目筛选')", "SELECT count(*) FROM czrz",
             "SELECT ql_log_people('新增操作员', 'x', '', '')",
             "ALTER TABLE kmsx DISABLE TRIGGER kmsx_log_update", "DROP TRIGGER kmsx_log_delete ON kmsx" })
        EXPECT_EQ(sqlstateOf(database, "clerk", sql), "42501") << sql;
    // Even the administrator reads the log only.
    for (const char* sql : { "UPDATE czrz SET vc_yh = 'clerk'", "DELETE FROM czrz" })
        EXPECT_EQ(sqlstateOf(database, "admin", sql), "42501") << sql;
    // Whoever is refused an edit may learn who changed the record last.
    EXPECT_EQ(
        sqlstateOf(database, "clerk", "SELECT ql_last_change('业务类别 1，借贷方向 2，科目代码 1001')"), "");
    EXPECT_EQ(logOf(administrator).size(), 2);
}

// A change of people on either database is logged; never the password.
TEST(PeopleLogTest, APersonAddedOrGivenAPasswordIsLogged)
{
    QTemporaryDir dir;
    {
        SqliteBusinessService service(dir.filePath(QStringLiteral("people.db")), QStringLiteral("admin"));
        service.addUser(QStringLiteral("lihua"), QStringLiteral("李华"));
        service.setFormGrant(QStringLiteral("lihua"), Service::kKmsxwhWindow, 1);
        service.setPassword(QStringLiteral("lihua"), QStringLiteral("secret-1"));
        EXPECT_EQ(logOf(service, {}, true),
            QStringList(
                { "admin|设置密码|操作员 lihua||", "admin|修改权限|操作员 lihua||FrmKMSXWH_Container 权限 1",
                    "admin|新增操作员|操作员 lihua||李华" }));
    }
    QString why;
    if (!PgTestServer::reachable(why))
        return;
    PgTestDatabase database;
    PgAdministration(database.admin())
        .addPerson(QStringLiteral("lihua_log"), QStringLiteral("李华"), QStringLiteral("secret-1"), 1,
            PgAdministration::ExistingRole::Reset);
    database.admin().exec("GRANT ql_admin TO admin");
    PgBusinessService administrator(database.connect(QStringLiteral("admin")));
    const QString newest = logOf(administrator, {}, true).first();
    EXPECT_TRUE(newest.contains(QStringLiteral("|新增操作员|操作员 lihua_log||李华，权限 1，已设密码"))
        || newest.contains(QStringLiteral("|重设操作员|操作员 lihua_log||")))
        << qPrintable(newest);
    EXPECT_FALSE(newest.contains(QStringLiteral("secret"))) << qPrintable(newest);
}
