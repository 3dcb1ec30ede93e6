// The rules the service checks hold in each database for every writer: a
// row the service refuses is refused by the schema too, when the database's
// own shell (sqlite3, psql as the administrator) writes it; the service
// still checks first, so that a person reads its Chinese text.
#include "PgTestServer.h"
#include "ServiceTestSupport.h"

#include "host/service/BusinessRules.h"
#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/sqlite/ServiceSchema.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QProcess>

#include <functional>

namespace {

using Service = StoredBusinessService;

// The chart and the categories as the service lists them.
QStringList chartAndCategories(StoredBusinessService& service)
{
    return rowsOf(callService(service, QStringLiteral("KMSXWH_kmList")).result)
        + rowsOf(callService(service, QStringLiteral("KMSXWH_ywlbList")).result);
}

} // namespace

TEST_P(EveryServiceTest, TheSchemaRefusesFromTheDatabasesShellWhatTheServiceRefuses)
{
    struct Row
    {
        const char* name;
        const char* rule; // the constraint the shell names
        const char* sqlite; // none: SQLite cannot tell, the service does
        const char* postgres;
    };
    const Row rows[] = {
        { "an empty account code", "kmdm_km_empty", "INSERT INTO kmdm VALUES ('', '空', 1)",
            "INSERT INTO kmdm VALUES ('', '空', 1)" },
        { "a code with blanks at its ends", "kmdm_km_edges",
            "INSERT INTO kmdm VALUES (' 1001 ', '库存现金', 1)",
            "INSERT INTO kmdm VALUES (' 1001 ', '库存现金', 1)" },
        { "a code with a line break", "kmdm_km_control",
            "INSERT INTO kmdm VALUES ('10' || char(10) || '01', '换行', 1)",
            "INSERT INTO kmdm VALUES (E'10\\n01', '换行', 1)" },
        { "a code of 16 GBK bytes", "kmdm_km_length", "INSERT INTO kmdm VALUES ('1234567890123456', '长', 1)",
            "INSERT INTO kmdm VALUES ('交易性金融资产12', '长', 1)" },
        { "a code GBK cannot hold", "kmdm_km_gbk", nullptr, "INSERT INTO kmdm VALUES ('1001😀', '表情', 1)" },
        { "a negative account level", "kmdm_jb_negative", "INSERT INTO kmdm VALUES ('1999', '负级别', -1)",
            "INSERT INTO kmdm VALUES ('1999', '负级别', -1)" },
        { "a level made negative", "kmdm_jb_negative", "UPDATE kmdm SET l_jb = -1 WHERE vc_km = '1001'",
            "UPDATE kmdm SET l_jb = -1 WHERE vc_km = '1001'" },
        { "an empty category name", "ywlb_mc_empty", "INSERT INTO ywlb VALUES (7, '')",
            "INSERT INTO ywlb VALUES (7, '')" },
        { "a category name of 3,001 characters", "ywlb_mc_length",
            "INSERT INTO ywlb VALUES (7, replace(hex(zeroblob(3001)), '00', '名'))",
            "INSERT INTO ywlb VALUES (7, repeat('名', 3001))" },
        { "a category name GBK cannot hold", "ywlb_mc_gbk", nullptr, "INSERT INTO ywlb VALUES (7, '股票😀')" },
        { "a duplicate category name", "ywlb_mc_unique", "INSERT INTO ywlb VALUES (7, '股票买入')",
            "INSERT INTO ywlb VALUES (7, '股票买入')" },
        { "a category renamed to another's name", "ywlb_mc_unique",
            "UPDATE ywlb SET vc_mc = '债券买入' WHERE l_bh = 1",
            "UPDATE ywlb SET vc_mc = '债券买入' WHERE l_bh = 1" },
        { "a negative category number", "ywlb_bh_negative", "INSERT INTO ywlb VALUES (-1, '负编号')",
            "INSERT INTO ywlb VALUES (-1, '负编号')" },
        { "a record in category 0", "kmsx_ywlb_check",
            "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (0, 1, '1001')",
            "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (0, 1, '1001')" },
        { "a second schema version", "ql_schema_version_one_row", nullptr,
            "INSERT INTO ql_schema_version VALUES (1)" },
    };
    const QStringList before = chartAndCategories(*m_service);
    for (const Row& row : rows) {
        const char* sql = GetParam() == Backend::Sqlite ? row.sqlite : row.postgres;
        if (!sql)
            continue;
        QString output;
        EXPECT_NE(m_backend->runInShell(sql, output), 0) << row.name << ": " << qPrintable(output);
        EXPECT_TRUE(output.contains(QLatin1String(row.rule))) << row.name << ": " << qPrintable(output);
    }
    EXPECT_EQ(chartAndCategories(*m_service), before);
    EXPECT_EQ(allRecords(), kFixtureRecords);
    // Rows that keep the rules go in from the same shell; in SQLite a
    // category may leave its number to the database.
    QString output;
    EXPECT_EQ(
        m_backend->runInShell(GetParam() == Backend::Sqlite
                ? "INSERT INTO kmdm VALUES ('1999', '其他', 0); INSERT INTO ywlb (vc_mc) VALUES ('基金申购')"
                : "INSERT INTO kmdm VALUES ('1999', '其他', 0); INSERT INTO ywlb VALUES (7, '基金申购')",
            output),
        0)
        << qPrintable(output);
}

TEST_P(EveryServiceTest, TheServiceRefusesInChineseBeforeTheSchemaDoes)
{
    struct Row
    {
        const char* name;
        std::function<void(ServiceBackend&)> write;
        const char* messagePart;
    };
    const Row rows[] = {
        { "an empty account code",
            [](ServiceBackend& b) { b.addAccount(QString(), QStringLiteral("空"), 1); }, "科目代码不能为空" },
        { "a code with blanks at its ends",
            [](ServiceBackend& b) { b.addAccount(QStringLiteral(" 1003 "), QStringLiteral("x"), 1); },
            "首尾不能有空格" },
        { "a code with a line break",
            [](ServiceBackend& b) { b.addAccount(QStringLiteral("10\n03"), QStringLiteral("x"), 1); },
            "控制字符" },
        { "a code of 16 GBK bytes",
            [](ServiceBackend& b) {
                b.addAccount(QStringLiteral("交易性金融资产12"), QStringLiteral("x"), 1);
            },
            "超过 15 个字节" },
        { "a code GBK cannot hold",
            [](ServiceBackend& b) { b.addAccount(QStringLiteral("1003\U0001F600"), QStringLiteral("x"), 1); },
            "GBK" },
        { "a negative level",
            [](ServiceBackend& b) { b.addAccount(QStringLiteral("1003"), QStringLiteral("x"), -1); },
            "不能为负数" },
        { "a negative category number",
            [](ServiceBackend& b) { b.addCategory(-1, QStringLiteral("负编号")); }, "不能为负数" },
        { "an empty category name", [](ServiceBackend& b) { b.addCategory(7, QStringLiteral(" ")); },
            "业务类别名称不能为空" },
        { "a category name of 3,001 characters",
            [](ServiceBackend& b) { b.addCategory(7, QString(3001, u'名')); }, "不能超过 3000 个" },
        { "a duplicate category name",
            [](ServiceBackend& b) { b.addCategory(7, QStringLiteral("股票买入")); },
            "已有名为「股票买入」的业务类别" },
    };
    for (const Row& row : rows) {
        try {
            row.write(*m_backend);
            ADD_FAILURE() << row.name << " was stored";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(row.messagePart)))
                << row.name << ": " << qPrintable(error.message());
        }
    }
    const Answer blanks = call(QStringLiteral("KMSXWH_Add_cg"),
        paramDoc("param",
            { { "ywlb", "1" }, { "jdfx", "1" }, { "km", " 1001 " }, { "old_jdfx", "" }, { "old_km", "" } }));
    EXPECT_EQ(blanks.code, Service::BadValue);
    EXPECT_EQ(blanks.error, QStringLiteral("科目代码「 1001 」首尾不能有空格"));
    EXPECT_EQ(allRecords(), kFixtureRecords);
}

// Rows that another program wrote before the rules were the schema's stay
// as they were: the upgrade goes through, and the list loads and names each
// row with the rule it breaks. A name that is no UTF-8 shows as U+FFFD.
TEST(SchemaRules, AnUpgradeKeepsTheRowsThatBreakARuleAndTheListNamesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.db"));
    const char* const kStoredRows = "SELECT group_concat(row, ';') FROM (SELECT vc_km || '|' || hex(vc_kmmc) "
                                    "AS row FROM kmdm ORDER BY rowid)";
    QString stored;
    {
        SqliteDatabase db(path);
        ServiceSchema::upgrade(db, 3);
        db.exec("INSERT INTO ywlb VALUES (1, '股票买入'), (2, '股票买入'), (3, '');"
                "INSERT INTO kmdm VALUES ('1001', '库存现金', 1), (' 1002 ', '银行存款', 1),"
                "  ('1003😀', '表情', -1), ('1132', CAST(X'E882A1FF' AS TEXT), 1);"
                "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (1, 1, '1132'), (1, 2, '1001')");
        SqliteStatement rows(db, kStoredRows);
        ASSERT_TRUE(rows.step());
        stored = rows.columnText(0);
    }
    SqliteBusinessService service(path, QStringLiteral("admin"));
    const Answer list = callService(
        service, QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" }, { "ywlbmc", "全部" } }));
    ASSERT_EQ(list.code, 0) << qPrintable(list.error);
    EXPECT_EQ(rowsOf(list.result, 5),
        QStringList(
            { QStringLiteral("1|1|1132|股票买入|股\uFFFD"), QStringLiteral("1|2|1001|股票买入|库存现金") }));
    for (const char* part : { "1 条记录", "科目代码 1132", "科目代码「 1002 」：科目代码首尾不能有空格",
             "科目代码「1003😀」：科目代码不能含有 GBK 字符集无法表示的字符",
             "科目代码「1003😀」：科目级别不能为负数", "业务类别编号 2：业务类别名称不能重复",
             "业务类别编号 3：业务类别名称不能为空", "未作任何改动" })
        EXPECT_TRUE(list.error.contains(QString::fromUtf8(part))) << part << " in " << qPrintable(list.error);

    SqliteDatabase db(path);
    EXPECT_EQ(ServiceSchema::version(db), ServiceSchema::kCurrentVersion);
    SqliteStatement rows(db, kStoredRows);
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), stored);
}

// On the server the rules go in NOT VALID over rows that break them: the
// set-up reports the rows and changes none; new rows are held to the rules at
// once, and the run after the rows are mended validates every rule.
TEST(SchemaRules, AServerUpgradeOverRowsThatBreakARuleReportsThemAndCompletesOnceMended)
{
    QL_REQUIRE_PG_SERVER();
    PgTestDatabase database(2);
    PgConnection& admin = database.admin();
    admin.exec(
        "INSERT INTO ywlb VALUES (1, '股票买入'), (2, '股票买入'), (3, repeat('长', 3001));"
        "INSERT INTO kmdm VALUES ('1001', '库存现金', 1), (' 1002 ', '银行存款', 1), ('1003😀', '表情', -1);"
        "INSERT INTO ql_schema_version VALUES (2)");
    const auto setUp = [&database](QByteArray& output) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const PgTestServer::SetUpLock lock;
        tool.start(QStringLiteral(QLSERVER_SETUP), { database.name() });
        EXPECT_TRUE(tool.waitForFinished(60000));
        output = tool.readAll();
        return tool.exitCode();
    };
    QByteArray output;
    ASSERT_EQ(setUp(output), 0) << output.constData();
    const QString report = QString::fromUtf8(output);
    for (const char* part : { "已从版本 2 升级到 5", "科目代码「 1002 」：科目代码首尾不能有空格",
             "科目代码「1003😀」：科目代码不能含有 GBK 字符集无法表示的字符",
             "科目代码「1003😀」：科目级别不能为负数", "业务类别编号 2：业务类别名称不能重复",
             "业务类别编号 3：业务类别名称不能超过 3000 个字符",
             "第 2 行：数据库版本表 ql_schema_version 只能有一行", "再次运行" })
        EXPECT_TRUE(report.contains(QString::fromUtf8(part))) << part << " in " << output.constData();
    static const PgStatement kRows { "stored_rows",
        "SELECT (SELECT string_agg(vc_km || '|' || l_jb, ';' ORDER BY vc_km) FROM kmdm) || "
        "(SELECT string_agg(l_bh || '|' || length(vc_mc), ';' ORDER BY l_bh) FROM ywlb)" };
    EXPECT_EQ(admin.run(kRows).text(0, 0),
        QStringLiteral(" 1002 |1;1001|1;1003😀|-1") + QStringLiteral("0|2;1|4;2|4;3|3001"));

    // Held for new rows already; the service opens and its list names the rows.
    EXPECT_THROW(admin.exec("INSERT INTO kmdm VALUES (' 1004', '新', 1)"), StorageError);
    PgAdministration(admin).addPerson(QStringLiteral("admin"), QStringLiteral("系统管理员"),
        PgTestServer::password(), 3, PgAdministration::ExistingRole::Reset);
    {
        PgBusinessService service(database.connect(QStringLiteral("admin")));
        const Answer list
            = callService(service, QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" } }));
        ASSERT_EQ(list.code, 0) << qPrintable(list.error);
        EXPECT_TRUE(list.error.contains(QStringLiteral("科目代码「 1002 」"))) << qPrintable(list.error);
    }

    admin.exec(
        "UPDATE kmdm SET vc_km = '1002' WHERE vc_km = ' 1002 '; DELETE FROM kmdm WHERE vc_km = '1003😀';"
        "UPDATE ywlb SET vc_mc = '债券买入' WHERE l_bh = 2; UPDATE ywlb SET vc_mc = '长' WHERE l_bh = 3;"
        "DELETE FROM ql_schema_version WHERE ctid <> (SELECT min(ctid) FROM ql_schema_version)");
    ASSERT_EQ(setUp(output), 0) << output.constData();
    EXPECT_FALSE(output.contains("再次运行")) << output.constData();
    EXPECT_TRUE(PgSchema::violations(admin).isEmpty());
    static const PgStatement kPending { "pending_rules",
        "SELECT count(*) FROM pg_constraint WHERE NOT convalidated" };
    EXPECT_EQ(admin.run(kPending).integer(0, 0), 0);
    EXPECT_THROW(admin.exec("INSERT INTO ywlb VALUES (4, '股票买入')"), StorageError);
    EXPECT_THROW(admin.exec("INSERT INTO ql_schema_version VALUES (3)"), StorageError);
}

// The chart holds each account's name beside its code in one index, for the
// list's lookup of a record's account; the records' foreign key to the
// chart has an index of its own.
TEST(SchemaRules, TheChartAndTheRecordsHaveTheListsIndexes)
{
    QTemporaryDir dir;
    SqliteBusinessService made(dir.filePath(QStringLiteral("plan.db")), QString());
    SqliteDatabase db(dir.filePath(QStringLiteral("plan.db")));
    SqliteStatement columns(db,
        "SELECT group_concat(i.name || ':' || c.name, ',') FROM (SELECT 'kmdm' AS t UNION ALL SELECT 'kmsx') "
        "JOIN pragma_index_list(t) i JOIN pragma_index_info(i.name) c WHERE i.origin = 'c'");
    ASSERT_TRUE(columns.step());
    EXPECT_EQ(columns.columnText(0), QStringLiteral("kmdm_km_name:vc_km,kmdm_km_name:vc_kmmc,kmsx_km:vc_km"));
}

// What a DBA reads with \d+: a comment on every table and column; and the
// records' foreign key to the chart has an index leading with it.
TEST(SchemaRules, EveryServerTableAndColumnSaysWhatItHolds)
{
    QL_REQUIRE_PG_SERVER();
    PgTestDatabase database;
    static const PgStatement kUncommented { "uncommented",
        "SELECT string_agg(c.relname || coalesce('.' || a.attname, ''), ', ' ORDER BY c.relname, a.attnum) "
        "FROM pg_class c LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT "
        "a.attisdropped "
        "WHERE c.relname IN ('ql_schema_version', 'ywlb', 'kmdm', 'kmsx', 'yh', 'zd') AND c.relkind = 'r' "
        "AND (obj_description(c.oid, 'pg_class') IS NULL OR col_description(c.oid, a.attnum) IS NULL)" };
    const PgResult uncommented = database.admin().run(kUncommented);
    EXPECT_TRUE(uncommented.isNull(0, 0)) << qPrintable(uncommented.text(0, 0));
    static const PgStatement kKeyIndex { "km_index",
        "SELECT count(*) FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
        "i.indkey[0] "
        "WHERE i.indrelid = 'kmsx'::regclass AND a.attname = 'vc_km'" };
    EXPECT_EQ(database.admin().run(kKeyIndex).integer(0, 0), 1);
    // The set-up runs as a superuser: none of its functions may land in the
    // system catalog, where a dump of the ledger would not find them.
    static const PgStatement kCatalogFunctions { "catalog_functions",
        "SELECT string_agg(p.proname, ', ') FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = 'pg_catalog' AND p.proname LIKE 'ql\\_%'" };
    const PgResult inCatalog = database.admin().run(kCatalogFunctions);
    EXPECT_TRUE(inCatalog.isNull(0, 0)) << qPrintable(inCatalog.text(0, 0));
}
