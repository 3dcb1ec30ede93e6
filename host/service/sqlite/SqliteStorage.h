#pragma once

#include "host/service/ServiceStorage.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>
#include <utility>

// The business service's storage in an SQLite database file. Writes take
// the file's write lock at begin (BEGIN IMMEDIATE), so the checks of a write
// and the write itself see the same data. Rights are the rows of yhqx.
class SqliteStorage final : public ServiceStorage
{
public:
    explicit SqliteStorage(std::unique_ptr<SqliteDatabase> db);
    ~SqliteStorage() override;

    SqliteDatabase& database() { return *m_db; }

    QList<qint64> listCategories(RecordsetXmlWriter& out) override;
    QStringList listRecords(qint64 ywlb, RecordsetXmlWriter& out) override;
    qsizetype listRecordPage(qint64 ywlb, const std::optional<FilterKey>& after, qsizetype limit,
        RecordsetXmlWriter& out, FilterKey& last, QStringList& repaired) override;
    qint64 countRecords(qint64 ywlb) override;
    void listAccounts(RecordsetXmlWriter& out) override;
    void readRecord(const FilterKey& key, RecordsetXmlWriter& out) override;
    bool categoryExists(qint64 number) override;
    bool accountExists(const QString& code) override;
    std::optional<qint64> findRecord(const FilterKey& key) override;
    std::optional<qint64> recordVersion(const FilterKey& key) override;
    void listLog(const LogFilter& filter, RecordsetXmlWriter& out) override;
    std::optional<LoggedChange> lastChange(const FilterKey& key) override;
    std::optional<int> formGrant(const QString& user, const QString& windowName) override;
    void dictionary(const QString& name, QStringList& codes, QStringList& captions) override;
    QList<BusinessRules::Violation> ruleViolations() override;
    double databaseDate() override;

    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    bool nestsTransactions() const override { return true; }
    qint64 insertRecord(const FilterKey& key) override;
    bool updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version) override;
    bool deleteRecord(const FilterKey& key, std::optional<qint64> version) override;
    // The log is written here, by the service, in the change's transaction.
    void logRecordChange(const QString& user, const QString& action, const std::optional<FilterKey>& before,
        const std::optional<FilterKey>& after) override;
    void logPeopleChange(const QString& user, const QString& action, const QString& person,
        const QString& before, const QString& after) override;

    QString peopleRefusal(const QString& user) override;
    QList<Person> people(const QString& user) override;
    void addPerson(const QString& user, const Person& person, const QString& password) override;
    void setRights(const QString& user, const QString& code, int rights) override;
    void setEnabled(const QString& user, const QString& code, bool enabled) override;
    void resetPassword(const QString& user, const QString& code, const QString& password) override;
    bool checkPassword(const QString& user, const QString& password) override;
    void changePassword(const QString& user, const QString& password) override;

private:
    void logChange(const QString& user, const QString& action, const QString& object, const QString& before,
        const QString& after);

    std::unique_ptr<SqliteDatabase> m_db;
    // Transactions begun and not ended: the outer one and those nested in it.
    int m_depth = 0;
    // The end of the last committed transaction, and the moment another
    // writer gets before this connection begins the next one: twice the
    // interval at which a waiting connection tries again.
    QElapsedTimer m_lastCommit;
    static constexpr qint64 kTurnMicroseconds = 2 * qint64(SqliteDatabase::kBusyRetryMicroseconds);
    // The rows that break a rule, as last read, and the database's data
    // version and count of changes then.
    std::optional<QList<BusinessRules::Violation>> m_violations;
    std::pair<qint64, qint64> m_violationsSeenAt;
};
