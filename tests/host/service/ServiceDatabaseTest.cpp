// The business database itself: schema versions, demo data, dictionaries,
// rights and the database date.
#include "ServiceTestSupport.h"

#include "host/service/ServiceSchema.h"
#include "host/service/SqliteDatabase.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QFile>

namespace {

QString tempPath(QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name));
}

QString openError(const QString& path)
{
    try {
        SqliteBusinessService service(path, QString());
    } catch (const EDatabaseError& error) {
        return error.message();
    }
    return QString();
}

} // namespace

TEST(ServiceDatabase, NewFileGetsTheSchemaAndDemoDataOnce)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "demo.db");
    {
        SqliteBusinessService service(path, QString());
        ASSERT_TRUE(service.createdSchema());
        service.createDemoData();
        EXPECT_EQ(service.currentUser(), SqliteBusinessService::kDefaultUser);

        QString result;
        QString error;
        ASSERT_EQ(service.call(QStringLiteral("KMSXWH_ywlbList"), QString(), result, error), 0);
        const QStringList categories = rowsOf(result);
        EXPECT_EQ(categories.first(), QStringLiteral("0|全部"));
        EXPECT_GE(categories.size(), 18);
        ASSERT_EQ(service.call(
                      QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" } }), result, error),
            0);
        EXPECT_GE(rowsOf(result).size(), 200);

        // Two users with different rights on the maintenance window.
        QStringList codes;
        QStringList captions;
        ASSERT_EQ(service.dictionary(QStringLiteral("用户列表"), codes, captions), 2);
        QList<int> grants;
        for (const QString& user : codes) {
            service.setCurrentUser(user);
            grants.append(service.formGrant(SqliteBusinessService::kKmsxwhWindow));
        }
        EXPECT_NE(grants[0], grants[1]);
        for (const char* name : { "用户账套", "基金账套", "管理账套" })
            EXPECT_GT(service.dictionary(QString::fromUtf8(name), codes, captions), 0) << name;
    }
    SqliteBusinessService reopened(path, QString());
    EXPECT_FALSE(reopened.createdSchema());
    EXPECT_THROW(reopened.createDemoData(), EDatabaseError);
}

TEST(ServiceDatabase, DemoAccountsIncludeTheStandardFirstLevelCodes)
{
    QTemporaryDir dir;
    SqliteBusinessService service(tempPath(dir, "demo.db"), QString());
    service.createDemoData();
    // Each code is accepted for a write only when it is in the chart.
    for (const char* km : { "1001", "1002", "1101", "1132", "2221", "6011", "6111", "6701" }) {
        QString result;
        QString error;
        EXPECT_GT(service.call(QStringLiteral("KMSXWH_Add_cg"),
                      paramDoc("param", { { "ywlb", "1" }, { "jdfx", "5" }, { "km", km } }), result, error),
            0)
            << km << ": " << qPrintable(error);
    }
}

TEST(ServiceDatabase, OlderDatabaseIsUpgradedWithItsData)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "old.db");
    {
        SqliteDatabase db(path);
        ServiceSchema::upgrade(db, 1);
        ASSERT_EQ(ServiceSchema::version(db), 1);
        db.exec("INSERT INTO ywlb VALUES (5, '债券付息'); INSERT INTO kmdm VALUES ('1132', '应收利息', 1);"
                "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (5, 1, '1132')");
    }
    SqliteBusinessService service(path, QStringLiteral("admin"));
    EXPECT_FALSE(service.createdSchema());
    // The tables of the newer version are there and work.
    service.addUser(QStringLiteral("admin"), QStringLiteral("系统管理员"));
    service.setFormGrant(QStringLiteral("admin"), SqliteBusinessService::kKmsxwhWindow, 2);
    EXPECT_EQ(service.formGrant(SqliteBusinessService::kKmsxwhWindow), 2);
    QString result;
    QString error;
    ASSERT_EQ(
        service.call(QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "5" } }), result, error),
        0);
    EXPECT_EQ(rowsOf(result, 4), QStringList({ "5|1|1132|债券付息" }));
    SqliteDatabase db(path);
    EXPECT_EQ(ServiceSchema::version(db), ServiceSchema::kCurrentVersion);
}

TEST(ServiceDatabase, NewerOrForeignFileIsRefusedUntouched)
{
    QTemporaryDir dir;
    const QString newer = tempPath(dir, "newer.db");
    {
        SqliteDatabase db(newer);
        db.exec("CREATE TABLE future (x); PRAGMA user_version = 99");
    }
    const QString message = openError(newer);
    EXPECT_TRUE(message.contains(QStringLiteral("99")) && message.contains(QStringLiteral("新")))
        << qPrintable(message);
    SqliteDatabase db(newer);
    EXPECT_EQ(ServiceSchema::version(db), 99);
    SqliteStatement journal(db, "PRAGMA journal_mode");
    ASSERT_TRUE(journal.step());
    EXPECT_EQ(journal.columnText(0), QStringLiteral("delete"));

    const QString foreign = tempPath(dir, "notes.txt");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray text(4096, 'x');
    file.write(text);
    file.close();
    EXPECT_TRUE(openError(foreign).contains(QStringLiteral("无法打开数据库")))
        << qPrintable(openError(foreign));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

TEST_F(ServiceTest, DictionariesAnswerCodesAndCaptionsPairwise)
{
    m_service->addDictionaryItem(
        QStringLiteral("基金账套"), QStringLiteral("F002"), QStringLiteral("乙基金"), 2);
    m_service->addDictionaryItem(
        QStringLiteral("基金账套"), QStringLiteral("F001"), QStringLiteral("甲基金"), 1);
    QStringList codes { QStringLiteral("stale") };
    QStringList captions;
    EXPECT_EQ(m_service->dictionary(QStringLiteral("基金账套"), codes, captions), 2);
    EXPECT_EQ(codes, QStringList({ "F001", "F002" }));
    EXPECT_EQ(captions, QStringList({ "甲基金", "乙基金" }));

    EXPECT_EQ(m_service->dictionary(QStringLiteral("用户列表"), codes, captions), 3);
    EXPECT_EQ(codes, QStringList({ "admin", "clerk", "viewer" }));
    EXPECT_EQ(captions, QStringList({ "系统管理员", "李华", "王芳" }));

    EXPECT_EQ(m_service->dictionary(QStringLiteral("没有的字典"), codes, captions), 0);
    EXPECT_TRUE(codes.isEmpty() && captions.isEmpty());
}

TEST_F(ServiceTest, DatabaseDateIsTheCurrentLocalTime)
{
    const double before = Variant::oleDateFromDateTime(QDateTime::currentDateTime());
    const double date = m_service->databaseDate();
    const double after = Variant::oleDateFromDateTime(QDateTime::currentDateTime());
    const double second = 1.0 / 86400;
    EXPECT_GE(date, before - second);
    EXPECT_LE(date, after + second);
}
