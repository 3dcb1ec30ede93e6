// The business database itself: schema versions, demo data, dictionaries,
// rights and the database date.
#include "ServiceTestSupport.h"

#include "host/service/ServiceStorage.h"
#include "host/service/sqlite/ServiceSchema.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <latch>
#include <mutex>
#include <thread>

namespace {

using NewDatabase = SqliteBusinessService::NewDatabase;

QString tempPath(QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name));
}

QString openError(const QString& path, NewDatabase contents = NewDatabase::Bare)
{
    try {
        SqliteBusinessService service(path, QString(), contents);
    } catch (const EDatabaseError& error) {
        return error.message();
    }
    return QString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList categories(SqliteBusinessService& service)
{
    QString result;
    QString error;
    EXPECT_EQ(service.call(QStringLiteral("KMSXWH_ywlbList"), QString(), result, error), 0)
        << qPrintable(error);
    return rowsOf(result);
}

// Whether `code` can sign in, and with which rights on the maintenance window.
int grantOfUser(SqliteBusinessService& service, const QString& code)
{
    const auto [answer, stored] = service.authenticate(code, QString());
    if (answer != SqliteBusinessService::Authentication::Answer::Accepted)
        return -1;
    service.setCurrentUser(stored);
    return service.formGrant(SqliteBusinessService::kKmsxwhWindow);
}

} // namespace

TEST(ServiceDatabase, NewFileGetsTheSchemaAndDemoDataOnce)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "demo.db");
    QStringList made;
    {
        SqliteBusinessService service(path, QString(), NewDatabase::DemoData);
        ASSERT_TRUE(service.createdDatabase());
        EXPECT_EQ(service.currentUser(), SqliteBusinessService::kDefaultUser);

        made = categories(service);
        EXPECT_EQ(made.first(), QStringLiteral("0|全部"));
        EXPECT_GE(made.size(), 18);
        QString result;
        QString error;
        ASSERT_EQ(service.call(
                      QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" } }), result, error),
            0);
        EXPECT_GE(rowsOf(result).size(), 200);

        // Two users with different rights on the maintenance window.
        QStringList codes;
        QStringList captions;
        ASSERT_EQ(service.dictionary(QStringLiteral("用户列表"), codes, captions), 2);
        EXPECT_EQ(grantOfUser(service, QStringLiteral("ADMIN")), 3);
        EXPECT_EQ(grantOfUser(service, QStringLiteral("lihua")), 1);
        for (const char* name : { "用户账套", "基金账套", "管理账套" })
            EXPECT_GT(service.dictionary(QString::fromUtf8(name), codes, captions), 0) << name;
    }
    SqliteBusinessService reopened(path, QString(), NewDatabase::DemoData);
    EXPECT_FALSE(reopened.createdDatabase());
    EXPECT_EQ(categories(reopened), made);
    // Nothing of the making is left beside the file.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::Files), QStringList({ "demo.db", "demo.db-shm", "demo.db-wal" }));
}

// What a start killed while making the database left beside it goes once it
// is old; a file that may belong to a start at work stays.
TEST(ServiceDatabase, AKilledStartsTemporaryFileIsRemovedOnceStale)
{
    QTemporaryDir dir;
    const QString stale = tempPath(dir, "demo.db.new-1-0000abcd");
    const QString fresh = tempPath(dir, "demo.db.new-2-0000abcd-journal");
    for (const QString& path : { stale, fresh }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half a database");
    }
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    SqliteBusinessService service(tempPath(dir, "demo.db"), QString(), NewDatabase::DemoData);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
}

TEST(ServiceDatabase, DemoAccountsIncludeTheStandardFirstLevelCodes)
{
    QTemporaryDir dir;
    SqliteBusinessService service(tempPath(dir, "demo.db"), QString(), NewDatabase::DemoData);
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

// A file of each earlier version, with the users it had: after the upgrade
// everyone who could sign in still can, with the same rights, and the
// records are kept. Before version 2 there were no users and the host worked
// as "admin" with every right.
TEST(ServiceDatabase, EveryEarlierVersionIsUpgradedKeepingItsUsersAndRecords)
{
    for (int from = 1; from < ServiceSchema::kCurrentVersion; ++from) {
        QTemporaryDir dir;
        const QString path = tempPath(dir, "old.db");
        QList<std::pair<QString, int>> signIn { { QStringLiteral("admin"), 3 } };
        {
            SqliteDatabase db(path);
            ServiceSchema::upgrade(db, from);
            ASSERT_EQ(ServiceSchema::version(db), from);
            db.exec(
                "INSERT INTO ywlb VALUES (5, '债券付息'); INSERT INTO kmdm VALUES ('1132', '应收利息', 1);"
                "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (5, 1, '1132')");
            if (from >= 2) {
                db.exec("INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('lihua', '李华');"
                        "INSERT INTO yhqx VALUES ('lihua', 'FrmKMSXWH_Container', 1)");
                signIn.append({ QStringLiteral("lihua"), 1 });
            }
        }
        SqliteBusinessService service(path, QStringLiteral("admin"));
        EXPECT_FALSE(service.createdDatabase()) << "from " << from;
        for (const auto& [user, grant] : signIn)
            EXPECT_EQ(grantOfUser(service, user), grant) << "from " << from << ": " << qPrintable(user);
        // Everyone may still view, and the first user administers the people.
        service.setCurrentUser(QStringLiteral("admin"));
        EXPECT_TRUE(service.peopleRefusal().isEmpty()) << "from " << from;
        EXPECT_EQ(service.people().size(), signIn.size()) << "from " << from;
        for (const Person& person : service.people())
            EXPECT_TRUE(person.rights & Person::View) << "from " << from << ": " << qPrintable(person.code);
        QString result;
        QString error;
        ASSERT_EQ(service.call(
                      QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "5" } }), result, error),
            0);
        EXPECT_EQ(rowsOf(result, 4), QStringList({ "5|1|1132|债券付息" })) << "from " << from;
        SqliteDatabase db(path);
        EXPECT_EQ(ServiceSchema::version(db), ServiceSchema::kCurrentVersion);
    }
}

// Only a file that is not there, or a database without any table, becomes a
// new database. Everything else is refused with a message and left as it
// was, byte for byte: its tables, its version and its journal mode.
TEST(ServiceDatabase, AFileThatIsNotOursIsRefusedUntouched)
{
    struct Row
    {
        const char* name;
        const char* sql; // null: the file holds `text`
        QByteArray text;
        const char* messagePart;
    };
    const Row rows[] = {
        { "a newer version of ours",
            "CREATE TABLE ywlb (l_bh); CREATE TABLE kmdm (x); CREATE TABLE kmsx (x);"
            "PRAGMA user_version = 99",
            {}, "99" },
        { "another program's tables", "CREATE TABLE notes (x); INSERT INTO notes VALUES ('keep me')", {},
            "不是本系统的业务数据库" },
        { "a table whose name is ours", "CREATE TABLE ywlb (foo)", {}, "不是本系统的业务数据库" },
        { "another program's version number", "CREATE TABLE other (x); PRAGMA user_version = 1", {},
            "不是本系统的业务数据库" },
        { "in WAL mode, another program's tables", "PRAGMA journal_mode = WAL; CREATE TABLE notes (x)", {},
            "不是本系统的业务数据库" },
        { "a zero-length file", nullptr, QByteArray(), "空文件" },
        { "a text file", nullptr, QByteArray(4096, 'x'), "无法打开数据库" },
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        const QString path = tempPath(dir, "file.db");
        if (row.sql) {
            SqliteDatabase db(path);
            db.exec(row.sql);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.text);
        }
        const QByteArray before = fileBytes(path);
        const QString message = openError(path, NewDatabase::DemoData);
        EXPECT_TRUE(message.contains(QString::fromUtf8(row.messagePart)))
            << row.name << ": " << qPrintable(message);
        EXPECT_EQ(fileBytes(path), before) << row.name;
    }
}

TEST(ServiceDatabase, ADatabaseWithoutTablesBecomesANewDatabase)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "blank.db");
    {
        SqliteDatabase db(path);
        db.exec("VACUUM"); // a valid database file of one page, no tables
    }
    SqliteBusinessService service(path, QString(), NewDatabase::DemoData);
    EXPECT_TRUE(service.createdDatabase());
    EXPECT_GE(categories(service).size(), 18);
}

// Overwrites pages `first` to `last` (numbered from 1) of a closed database
// file with junk, as a failing disk or another program might.
void damagePages(const QString& path, int first, int last)
{
    const int pageSize = 4096;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GE(file.size(), qint64(last) * pageSize) << "the fixture has too few pages";
    file.seek(qint64(first - 1) * pageSize);
    file.write(QByteArray((last - first + 1) * pageSize, '\x5a'));
}

int rootPage(const QString& path, const char* table)
{
    SqliteDatabase db(path);
    SqliteStatement query(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1");
    return query.bind(1, QString::fromLatin1(table)).step() ? int(query.columnInt(0)) : 0;
}

// A damaged file is refused at the start with a message that says so and
// points to the copy of the last start that found it sound; never "no such
// user", never a start as if nothing were wrong.
TEST(ServiceDatabase, ADamagedFileIsReportedAsDamagedWithTheLastGoodCopy)
{
    struct Row
    {
        const char* name;
        const char* table; // its root page is damaged; null: pages 2 to 16
    };
    for (const Row& row : { Row { "pages 2 to 16", nullptr }, Row { "the chart of accounts' page", "kmdm" },
             Row { "the filter records' page", "kmsx" } }) {
        QTemporaryDir dir;
        const QString path = tempPath(dir, "books.db");
        {
            SqliteBusinessService service(path, QString(), NewDatabase::DemoData);
            service.saveLastGoodCopy();
        }
        const int page = row.table ? rootPage(path, row.table) : 2;
        damagePages(path, page, row.table ? page : 16);
        const QString message = openError(path);
        EXPECT_TRUE(message.contains(QStringLiteral("已损坏"))) << row.name << ": " << qPrintable(message);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path + QStringLiteral(".bak")))) << row.name;
        EXPECT_FALSE(message.contains(QStringLiteral("没有用户"))) << row.name;
        EXPECT_EQ(integrityCheck(path + QStringLiteral(".bak")), QStringLiteral("ok")) << row.name;
        SqliteBusinessService copy(path + QStringLiteral(".bak"), QString());
        EXPECT_GE(categories(copy).size(), 18) << row.name;
    }
}

// The copy is made once a day, so that a large database does not make every
// start wait for a copy of itself; a day later the next start copies anew.
TEST(ServiceDatabase, TheLastGoodCopyIsRemadeOnceADay)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "books.db");
    const QString copy = path + QStringLiteral(".bak");
    const auto start = [&] {
        SqliteBusinessService service(path, QString(), NewDatabase::DemoData);
        service.saveLastGoodCopy();
        const int number = 9000 + int(categories(service).size());
        service.addCategory(number, QStringLiteral("新增类别%1").arg(number));
    };
    const auto categoriesOfCopy = [&] {
        SqliteBusinessService service(copy, QString());
        return categories(service).size();
    };
    start();
    const qsizetype first = categoriesOfCopy();
    start();
    EXPECT_EQ(categoriesOfCopy(), first);

    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    old.close();
    start();
    EXPECT_EQ(categoriesOfCopy(), first + 2);
}

// Damage that the check at the start did not meet, because it came later:
// the call that reads the damaged page says the file is damaged. The
// categories fill more pages than SQLite keeps in memory, so that the first
// of them is read from the file again.
TEST(ServiceDatabase, DamageMetByACallIsReportedAsDamage)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "books.db");
    int firstLeaf = 0;
    {
        SqliteBusinessService made(path, QString());
        SqliteDatabase db(path);
        SqliteTransaction fill(db);
        SqliteStatement add(db, "INSERT INTO ywlb (l_bh, vc_mc) VALUES (?1, ?2)");
        for (int number = 1; number <= 3000; ++number)
            add.bind(1, number).bind(2, QString(1000, u'类') + QString::number(number)).run();
        fill.commit();
        SqliteStatement leaf(
            db, "SELECT pageno FROM dbstat WHERE name = 'ywlb' AND pagetype = 'leaf' ORDER BY path");
        ASSERT_TRUE(leaf.step());
        firstLeaf = int(leaf.columnInt(0));
    }
    SqliteBusinessService service(path, QString());
    damagePages(path, firstLeaf, firstLeaf);
    QString result;
    QString error;
    EXPECT_EQ(service.call(QStringLiteral("KMSXWH_ywlbList"), QString(), result, error),
        SqliteBusinessService::DatabaseFailed);
    EXPECT_TRUE(error.contains(QStringLiteral("已损坏")) && error.contains(QStringLiteral(".bak")))
        << qPrintable(error);
}

// Two hosts starting at once on a file that is not there yet: both start,
// on one database made once, with its administrator.
TEST(ServiceDatabase, TwoStartsMakingOneNewFileAtOnceBothOpenIt)
{
    for (int round = 0; round < 10; ++round) {
        QTemporaryDir dir;
        const QString path = tempPath(dir, "shared.db");
        std::latch ready(2);
        QString errors[2];
        QStringList seen[2];
        int made = 0;
        std::mutex lock;
        const auto start = [&](int i) {
            ready.arrive_and_wait();
            try {
                SqliteBusinessService service(path, QString(), NewDatabase::DemoData);
                const std::lock_guard guard(lock);
                made += service.createdDatabase() ? 1 : 0;
                seen[i] = categories(service);
                EXPECT_EQ(grantOfUser(service, QStringLiteral("admin")), 3) << "round " << round;
            } catch (const QlError& error) {
                errors[i] = error.message();
            }
        };
        std::thread first(start, 0);
        std::thread second(start, 1);
        first.join();
        second.join();
        for (const QString& error : errors)
            EXPECT_TRUE(error.isEmpty()) << "round " << round << ": " << qPrintable(error);
        EXPECT_EQ(made, 1) << "round " << round;
        EXPECT_EQ(seen[0], seen[1]) << "round " << round;
        EXPECT_GE(seen[0].size(), 18) << "round " << round;
        EXPECT_EQ(integrityCheck(path), QStringLiteral("ok"));
    }
}

// A file of ours in the rollback-journal mode of an older program, with
// another connection in the middle of a write at the moment of the switch to
// the write-ahead log: SQLite answers that switch "busy" at once, without
// its busy timeout, so the open waits for the writer itself.
TEST(ServiceDatabase, TheSwitchToTheWriteAheadLogWaitsForAWriter)
{
    QTemporaryDir dir;
    const QString path = tempPath(dir, "old.db");
    {
        SqliteDatabase db(path);
        ServiceSchema::upgrade(db, ServiceSchema::kCurrentVersion);
    }
    SqliteDatabase writer(path);
    writer.exec("BEGIN IMMEDIATE; UPDATE ywlb SET vc_mc = vc_mc WHERE l_bh = 0");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.exec("COMMIT");
    });
    QString message;
    try {
        SqliteBusinessService service(path, QString());
    } catch (const QlError& error) {
        message = error.message();
    }
    release.join();
    EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
    SqliteDatabase after(path);
    SqliteStatement mode(after, "PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), QStringLiteral("wal"));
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
