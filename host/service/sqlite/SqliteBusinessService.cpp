/*
 * Runs the stored business service on an SQLite file. Construction opens the file, fills a new one
 * if asked, and hands the storage to the base class; from then on db() leads every method to that
 * one connection. Changes of users, passwords and rights are written together with their log row
 * in one transaction, so neither stays without the other.
 */
#include "host/service/sqlite/SqliteBusinessService.h"

#include "host/service/DemoData.h"
#include "host/service/PasswordHash.h"

#include "host/service/sqlite/ServiceDatabaseFile.h"
#include "host/service/sqlite/ServiceUpkeep.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"

#include <QDir>

// Delegating lets open() run once and deliver two results: the storage, which the base class needs
// first, and the flag, which is set after it.
SqliteBusinessService::SqliteBusinessService(
    const QString& path, const QString& userCode, NewDatabase contents)
    : SqliteBusinessService(open(path, contents), userCode)
{
}

SqliteBusinessService::SqliteBusinessService(Opened opened, const QString& userCode)
    : StoredBusinessService(std::move(opened.storage), userCode), m_createdDatabase(opened.created)
{
}

SqliteBusinessService::Opened SqliteBusinessService::open(const QString& path, NewDatabase contents)
{
    // Called only when a new database is made, inside the transaction that creates it, so a
    // failure while writing demo data leaves no half-filled database.
    const auto fill = [contents](SqliteDatabase& db) {
        if (contents == NewDatabase::DemoData)
            writeDemoData(db);
    };
    Opened opened;
    opened.storage = std::make_unique<SqliteStorage>(ServiceDatabaseFile::open(path, fill, opened.created));
    return opened;
}

SqliteBusinessService::~SqliteBusinessService() = default;

void SqliteBusinessService::writeDemoData(SqliteDatabase& db)
{
    // Turns each item the demo data hands out into a write on this connection.
    struct Sink final : DemoDataSink
    {
        SqliteDatabase& db;
        // Prepared once for all records; run() resets it, so it can be bound again for the next.
        SqliteStatement insertRecord;
        explicit Sink(SqliteDatabase& d)
            : db(d), insertRecord(d, "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (?1, ?2, ?3)")
        {
        }
        void account(const QString& code, const QString& name, int level) override
        {
            ServiceUpkeep::addAccount(db, code, name, level);
        }
        void category(qint64 number, const QString& name) override
        {
            ServiceUpkeep::addCategory(db, number, name);
        }
        void record(qint64 ywlb, int jdfx, const QString& km) override
        {
            // Foreign keys are enforced, so the record's category and account must have been
            // written before it.
            insertRecord.bind(1, ywlb).bind(2, jdfx).bind(3, km).run();
        }
        void user(const QString& code, const QString& name, int grant, bool /*administrator*/) override
        {
            // The administrator comes with the schema, as the one who
            // administers people.
            if (code != kDefaultUser)
                ServiceUpkeep::addUser(db, code, name);
            // For the default user this replaces the grant that the schema step wrote.
            ServiceUpkeep::setFormGrant(db, code, kKmsxwhWindow, grant);
        }
        void dictionaryItem(
            const QString& dictionary, const QString& code, const QString& caption, int order) override
        {
            ServiceUpkeep::addDictionaryItem(db, dictionary, code, caption, order);
        }
    } sink(db);
    ::writeDemoData(sink);
}

void SqliteBusinessService::saveLastGoodCopy()
{
    ServiceDatabaseFile::saveLastGoodCopy(db());
}

SqliteDatabase& SqliteBusinessService::db()
{
    // The cast holds because both constructors end by giving the base class an SqliteStorage.
    return static_cast<SqliteStorage&>(storage()).database();
}

void SqliteBusinessService::addCategory(qint64 number, const QString& name)
{
    ServiceUpkeep::addCategory(db(), number, name);
}

void SqliteBusinessService::addAccount(const QString& code, const QString& name, int level)
{
    ServiceUpkeep::addAccount(db(), code, name, level);
}

// The changes of people and rights are logged in their own transaction,
// by the user this service works as.
void SqliteBusinessService::addUser(const QString& code, const QString& name)
{
    // Transactions do not nest, so the caller must not have one open on this connection. The same
    // goes for the other logged changes below.
    SqliteTransaction transaction(db());
    ServiceUpkeep::addUser(db(), code, name);
    storage().logPeopleChange(currentUser(), QStringLiteral("新增操作员"), code, QString(), name);
    transaction.commit();
}

void SqliteBusinessService::setPassword(const QString& userCode, const QString& password)
{
    if (password.isEmpty())
        throw EDatabaseError(QStringLiteral("密码不能为空。"));
    // Argon2id is slow by design, so the hash is made before the transaction; other writers need
    // not wait for it.
    const QString hash = PasswordHash::make(password);
    SqliteTransaction transaction(db());
    SqliteStatement update(db(), "UPDATE yh SET vc_mmhash = ?1 WHERE vc_yhdm = ?2");
    update.bind(1, hash).bind(2, userCode).run();
    // An UPDATE that matches no row is no error to SQLite, so the count tells an unknown user. The
    // throw rolls the transaction back.
    if (db().changes() == 0)
        throw EDatabaseError(QStringLiteral("数据库 %1 中没有用户“%2”。")
                                 .arg(QDir::toNativeSeparators(db().path()), userCode));
    // Both values stay empty so that neither password nor hash enters the log.
    storage().logPeopleChange(currentUser(), QStringLiteral("设置密码"), userCode, QString(), QString());
    transaction.commit();
}

SqliteBusinessService::Authentication SqliteBusinessService::authenticate(
    const QString& user, const QString& password)
{
    using Answer = Authentication::Answer;
    // The name and password are settled first, and the account's state only after them. With no
    // stored hash, an empty password goes on to the state checks and a typed one ends as
    // NoPassword; with a hash, a wrong password ends as Refused.
    SqliteStatement query(db(), "SELECT vc_yhdm, vc_mmhash FROM yh WHERE vc_yhdm = ?1");
    query.bind(1, user);
    if (!query.step()) {
        // Spends a password check's time on a name that does not exist, so the delay does not tell
        // which names do.
        PasswordHash::verifyDecoy(password);
        return {};
    }
    // The match ignores case; from here on the stored spelling counts, as the comparison below is
    // exact.
    const QString code = query.columnText(0);
    if (query.columnIsNull(1) && !password.isEmpty())
        return { Answer::NoPassword, {} };
    if (!query.columnIsNull(1) && !PasswordHash::verify(query.columnText(1), password))
        return {};
    // Only the entry with exactly this code decides; without one, the sign-in is refused.
    for (const Person& person : storage().people(code)) {
        if (person.code != code)
            continue;
        if (!person.enabled)
            return { Answer::Disabled, {} };
        if (!(person.rights & Person::View))
            return { Answer::NoView, {} };
        return { Answer::Accepted, code };
    }
    return {};
}

void SqliteBusinessService::setFormGrant(const QString& userCode, const QString& windowName, int grant)
{
    SqliteTransaction transaction(db());
    // Read under the write lock, so the logged old value is the one this change replaces. A user
    // without a row for the window gets an empty old value.
    SqliteStatement query(db(), "SELECT l_qx FROM yhqx WHERE vc_yhdm = ?1 AND vc_ckmc = ?2");
    const QString before = query.bind(1, userCode).bind(2, windowName).step()
        ? QStringLiteral("%1 权限 %2").arg(windowName).arg(query.columnInt(0))
        : QString();
    // The query still stands on its row; the reset ends that read before the write and the commit.
    query.reset();
    ServiceUpkeep::setFormGrant(db(), userCode, windowName, grant);
    storage().logPeopleChange(currentUser(), QStringLiteral("修改权限"), userCode, before,
        QStringLiteral("%1 权限 %2").arg(windowName).arg(grant));
    transaction.commit();
}

void SqliteBusinessService::addDictionaryItem(
    const QString& dictionary, const QString& code, const QString& caption, int order)
{
    // A single statement, which SQLite commits by itself.
    ServiceUpkeep::addDictionaryItem(db(), dictionary, code, caption, order);
}
