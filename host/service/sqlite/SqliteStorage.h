#pragma once

#include "host/service/ServiceStorage.h"

#include <memory>
#include <optional>
#include <utility>

class SqliteDatabase;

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
    std::optional<int> formGrant(const QString& user, const QString& windowName) override;
    void dictionary(const QString& name, QStringList& codes, QStringList& captions) override;
    QList<BusinessRules::Violation> ruleViolations() override;
    double databaseDate() override;

    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    qint64 insertRecord(const FilterKey& key) override;
    bool updateRecord(const FilterKey& old, const FilterKey& now) override;
    bool deleteRecord(const FilterKey& key) override;

    QString peopleRefusal(const QString& user) override;
    QList<Person> people(const QString& user) override;
    void addPerson(const QString& user, const Person& person, const QString& password) override;
    void setRights(const QString& user, const QString& code, int rights) override;
    void setEnabled(const QString& user, const QString& code, bool enabled) override;
    void resetPassword(const QString& user, const QString& code, const QString& password) override;
    bool checkPassword(const QString& user, const QString& password) override;
    void changePassword(const QString& user, const QString& password) override;

private:
    std::unique_ptr<SqliteDatabase> m_db;
    // The rows that break a rule, as last read, and the database's data
    // version and count of changes then.
    std::optional<QList<BusinessRules::Violation>> m_violations;
    std::pair<qint64, qint64> m_violationsSeenAt;
};
