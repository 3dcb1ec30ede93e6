#pragma once

#include "host/service/BusinessRules.h"
#include "platform/core/Errors.h"

#include <QString>
#include <QStringList>

#include <optional>

class RecordsetXmlWriter;

// The key of a filter record: category, debit/credit direction, account code.
struct FilterKey
{
    qint64 ywlb = 0;
    qint64 jdfx = 0;
    QString km;
};

// A person who may sign in, as the administration of people and rights
// shows them: the rights are those on the account filter window, read from
// where they are enforced.
struct Person
{
    enum Right { Edit = 1, Delete = 2, View = 4 };
    QString code;
    QString name;
    int rights = 0;
    // Whether a password is set; none when the database does not tell.
    std::optional<bool> hasPassword;
    bool enabled = true;
    // The password was given by an administrator: the person sets their own
    // at the next sign-in.
    bool mustChangePassword = false;
};

// A record as the log names it, before or after a change: the same text on
// every database (the server's triggers write it too).
inline QString logText(const FilterKey& key)
{
    return QStringLiteral("业务类别 %1，借贷方向 %2，科目代码 %3").arg(key.ywlb).arg(key.jdfx).arg(key.km);
}

// Which rows of the log to list; an empty value passes every row.
struct LogFilter
{
    QString from; // first day, "YYYY-MM-DD"
    QString to; // last day, "YYYY-MM-DD"
    QString user;
    QString action;
};

// A change as the log holds it.
struct LoggedChange
{
    QString user; // the login role or the SQLite user
    QString time; // local time, "YYYY-MM-DD HH:MM:SS"
    QString action; // "新增", "修改", "删除"
};

// A failed storage call, sorted by what the business methods tell the user.
// The message is the database's own text, for the kinds that have no text of
// their own.
class StorageError : public EDatabaseError
{
public:
    enum class Kind {
        Other,
        Busy, // another writer holds the lock
        NoRight, // the database refused the current user
        UnknownCategory, // a rule of the schema: the category must exist
        UnknownAccount, // the account code must be in the chart
        BadKey, // the direction must be 0 to 5, category 0 holds no records
        Duplicate, // the key is taken
        ConnectionLost, // the call did not reach its end; nothing of it is kept
        CommitUnknown, // the connection went while committing: the write may or may not be kept
        Damaged, // the database file is damaged; the message says so and where a good copy is
    };
    StorageError(Kind kind, const QString& message) : EDatabaseError(message), m_kind(kind) { }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Where the business service keeps its data: the small set of reads and
// writes the business methods are made of. It knows nothing of parameter
// documents, Chinese texts or the methods' rules; those are written once
// above it (StoredBusinessService). Every failure is a StorageError.
//
// Record-set results go straight into a writer, in key order, so that two
// storages holding the same data answer the same text.
class ServiceStorage
{
public:
    virtual ~ServiceStorage() = default;

    // l_bh, vc_mc of every category, "全部" (0) first. A category whose name
    // the database holds in bytes that are no text (another program wrote
    // them) is left out; the answer is their numbers.
    virtual QList<qint64> listCategories(RecordsetXmlWriter& out) = 0;
    // l_ywlb, l_jdfx, vc_km, the category's name and the account's name of
    // the records of one category, or of every category for 0. A name or
    // code the database holds in bytes that are no text goes out with U+FFFD
    // in their place; the answer is the account codes of those records.
    virtual QStringList listRecords(qint64 ywlb, RecordsetXmlWriter& out) = 0;
    // The same records a page at a time, in the same order: at most `limit`
    // from the one after the key `after` (from the first when none); the
    // key of the last one written goes to `last`, the codes repaired to
    // `repaired`. The rows written.
    virtual qsizetype listRecordPage(qint64 ywlb, const std::optional<FilterKey>& after, qsizetype limit,
        RecordsetXmlWriter& out, FilterKey& last, QStringList& repaired)
        = 0;
    // How many records listRecords would give.
    virtual qint64 countRecords(qint64 ywlb) = 0;
    // vc_km, vc_kmmc of every account of the chart, in code order.
    virtual void listAccounts(RecordsetXmlWriter& out) = 0;
    // l_ywlb, l_jdfx, vc_km of the record with this key (none when gone).
    virtual void readRecord(const FilterKey& key, RecordsetXmlWriter& out) = 0;

    virtual bool categoryExists(qint64 number) = 0;
    virtual bool accountExists(const QString& code) = 0;
    // The record's number, none when there is no record with this key.
    virtual std::optional<qint64> findRecord(const FilterKey& key) = 0;
    // The record's version (0 when written, one more with each change),
    // none when there is no record with this key.
    virtual std::optional<qint64> recordVersion(const FilterKey& key) = 0;
    // l_id, vc_sj, vc_yh, vc_jsj, vc_dz, vc_dx, vc_jz, vc_xz of the log's
    // rows that `filter` passes, newest first; an absent value is empty.
    virtual void listLog(const LogFilter& filter, RecordsetXmlWriter& out) = 0;
    // The newest change in the log that left or made a record of this key;
    // none when the log holds no change of it.
    virtual std::optional<LoggedChange> lastChange(const FilterKey& key) = 0;
    // A user's rights on a window (bit 0 add and edit, bit 1 delete); none
    // when the user is unknown.
    virtual std::optional<int> formGrant(const QString& user, const QString& windowName) = 0;
    virtual void dictionary(const QString& name, QStringList& codes, QStringList& captions) = 0;
    // The stored rows that break a rule of BusinessRules: another program
    // wrote them, or they were there before the schema held the rule.
    virtual QList<BusinessRules::Violation> ruleViolations() = 0;
    // The database's current local date and time as an OLE Automation date.
    virtual double databaseDate() = 0;

    // Writes run between begin and commit. A begun transaction sees no other
    // writer's changes to the records it checked until it ends.
    // On a storage that nestsTransactions(), a begin inside a begun
    // transaction starts a nested one, whose commit keeps its writes for the
    // outer transaction to commit and whose rollback takes back only them.
    virtual void begin() = 0;
    virtual void commit() = 0;
    // Ends a begun transaction without keeping it; never throws.
    virtual void rollback() noexcept = 0;
    virtual bool nestsTransactions() const { return false; }
    // The new record's number.
    virtual qint64 insertRecord(const FilterKey& key) = 0;
    // Both false when there was no record with the key (`old`), or, when a
    // version is given, none of that version: the check and the write are
    // one statement, so that no other writer comes between them.
    virtual bool updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version) = 0;
    virtual bool deleteRecord(const FilterKey& key, std::optional<qint64> version) = 0;

    // Adds a change of a filter record to the log, in the begun
    // transaction: "新增" (no `before`), "修改" or "删除" (no `after`), by
    // `user`. A database whose triggers keep the log (the server) ignores it.
    virtual void logRecordChange(const QString& user, const QString& action,
        const std::optional<FilterKey>& before, const std::optional<FilterKey>& after)
        = 0;
    // Adds a change of people or rights to the log, in the begun
    // transaction or on its own: `action` says what was done ("新增操作员",
    // "修改权限", "设置密码", ...) to `person` (their code), `before` and
    // `after` what changed (never a password). Every database writes it.
    virtual void logPeopleChange(const QString& user, const QString& action, const QString& person,
        const QString& before, const QString& after)
        = 0;

    // People and rights. `user` is the one who acts, for a storage that has
    // no sign-in of its own; a server knows its session's role.
    //
    // Why `user` may not administer people, in Chinese; empty when they may.
    virtual QString peopleRefusal(const QString& user) = 0;
    // Every person for an administrator, else `user`'s own entry alone; in
    // code order.
    virtual QList<Person> people(const QString& user) = 0;
    // A new person with a first password, which they change at their first
    // sign-in.
    virtual void addPerson(const QString& user, const Person& person, const QString& password) = 0;
    virtual void setRights(const QString& user, const QString& code, int rights) = 0;
    virtual void setEnabled(const QString& user, const QString& code, bool enabled) = 0;
    // Gives the person a password they must change at their next sign-in.
    virtual void resetPassword(const QString& user, const QString& code, const QString& password) = 0;
    // Whether `password` is `user`'s own.
    virtual bool checkPassword(const QString& user, const QString& password) = 0;
    // `user`'s own new password; ends the duty to change it.
    virtual void changePassword(const QString& user, const QString& password) = 0;
};

// A storage transaction that rolls back unless committed.
class StorageTransaction
{
public:
    explicit StorageTransaction(ServiceStorage& storage) : m_storage(storage) { m_storage.begin(); }
    ~StorageTransaction()
    {
        if (m_open)
            m_storage.rollback();
    }
    StorageTransaction(const StorageTransaction&) = delete;
    StorageTransaction& operator=(const StorageTransaction&) = delete;
    void commit()
    {
        m_storage.commit();
        m_open = false;
    }

private:
    ServiceStorage& m_storage;
    bool m_open = true;
};
