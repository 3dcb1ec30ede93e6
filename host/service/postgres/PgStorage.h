#pragma once

#include "host/service/ServiceStorage.h"

#include <memory>

class PgConnection;

// The business service's storage on a PostgreSQL server, working as the
// signed-in person's login role. The server holds the rules (constraints)
// and the rights (the privileges of the group roles the role is a member
// of): a write the role may not make is refused by the server, and the
// rights the window shows are read from it. Writes run at READ COMMITTED;
// what another writer does between a write's checks and its statement meets
// the constraints and the row locks.
class PgStorage final : public ServiceStorage
{
public:
    explicit PgStorage(std::unique_ptr<PgConnection> db);
    ~PgStorage() override;

    PgConnection& connection() { return *m_db; }

    // The server holds only valid text: no category is left out.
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
    // Only for ql_admin: the server refuses the others.
    void listLog(const LogFilter& filter, RecordsetXmlWriter& out) override;
    std::optional<LoggedChange> lastChange(const FilterKey& key) override;
    // The connected role's rights, whoever `user` names: the server knows
    // no others.
    std::optional<int> formGrant(const QString& user, const QString& windowName) override;
    void dictionary(const QString& name, QStringList& codes, QStringList& captions) override;
    QList<BusinessRules::Violation> ruleViolations() override;
    double databaseDate() override;

    void begin() override;
    void commit() override;
    void rollback() noexcept override;
    qint64 insertRecord(const FilterKey& key) override;
    bool updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version) override;
    bool deleteRecord(const FilterKey& key, std::optional<qint64> version) override;
    // The server's triggers log every change of the records, whoever makes
    // it: nothing to do here.
    void logRecordChange(const QString& user, const QString& action, const std::optional<FilterKey>& before,
        const std::optional<FilterKey>& after) override;
    // Through ql_log_people, which only ql_admin (and the owner) may call;
    // the server names the role itself, whoever `user` says.
    void logPeopleChange(const QString& user, const QString& action, const QString& person,
        const QString& before, const QString& after) override;
    // The same on any connection of such a role (the set-up's, the people
    // window's).
    static void logPeopleChange(PgConnection& db, const QString& action, const QString& person,
        const QString& before, const QString& after);

    QString peopleRefusal(const QString& user) override;
    QList<Person> people(const QString& user) override;
    void addPerson(const QString& user, const Person& person, const QString& password) override;
    void setRights(const QString& user, const QString& code, int rights) override;
    void setEnabled(const QString& user, const QString& code, bool enabled) override;
    void resetPassword(const QString& user, const QString& code, const QString& password) override;
    bool checkPassword(const QString& user, const QString& password) override;
    void changePassword(const QString& user, const QString& password) override;

private:
    std::unique_ptr<PgConnection> m_db;
};
