/*
 * Puts a pass-through layer over another storage, so that a test can change one answer while the
 * rest still comes from the real one. Each override hands its arguments to m_inner as they are and
 * returns what m_inner returns, so output parameters are filled by the inner storage and its
 * exceptions reach the caller, except in rollback. A subclass replaces single calls and goes to
 * m_inner for the real work. The layer has no state beyond that pointer: open transactions, record
 * versions and the log are those of the inner storage.
 */
#pragma once

#include "host/service/ServiceStorage.h"

#include <memory>

// A storage that hands every call to a real one; a test overrides the calls
// whose answers it changes, as a fault or another writer would.
class ForwardingStorage : public ServiceStorage
{
public:
    // Takes ownership of the inner storage and keeps it until this object is destroyed. It must
    // not be null, since the calls go through it without a check.
    explicit ForwardingStorage(std::unique_ptr<ServiceStorage> inner) : m_inner(std::move(inner)) { }

    QList<qint64> listCategories(RecordsetXmlWriter& out) override { return m_inner->listCategories(out); }
    QStringList listRecords(qint64 ywlb, RecordsetXmlWriter& out) override
    {
        return m_inner->listRecords(ywlb, out);
    }
    // The three references at the end are passed straight on, so last and repaired hold what the
    // inner storage wrote, not copies made here.
    qsizetype listRecordPage(qint64 ywlb, const std::optional<FilterKey>& after, qsizetype limit,
        RecordsetXmlWriter& out, FilterKey& last, QStringList& repaired) override
    {
        return m_inner->listRecordPage(ywlb, after, limit, out, last, repaired);
    }
    qint64 countRecords(qint64 ywlb) override { return m_inner->countRecords(ywlb); }
    void listAccounts(RecordsetXmlWriter& out) override { m_inner->listAccounts(out); }
    void readRecord(const FilterKey& key, RecordsetXmlWriter& out) override { m_inner->readRecord(key, out); }
    bool categoryExists(qint64 number) override { return m_inner->categoryExists(number); }
    bool accountExists(const QString& code) override { return m_inner->accountExists(code); }
    std::optional<qint64> findRecord(const FilterKey& key) override { return m_inner->findRecord(key); }
    std::optional<int> formGrant(const QString& user, const QString& windowName) override
    {
        return m_inner->formGrant(user, windowName);
    }
    void dictionary(const QString& name, QStringList& codes, QStringList& captions) override
    {
        m_inner->dictionary(name, codes, captions);
    }
    QList<BusinessRules::Violation> ruleViolations() override { return m_inner->ruleViolations(); }
    double databaseDate() override { return m_inner->databaseDate(); }
    // The three transaction calls go through one for one. A subclass that overrides one has to
    // pass it on as well, or the inner storage's open levels no longer match what the caller
    // believes.
    void begin() override { m_inner->begin(); }
    void commit() override { m_inner->commit(); }
    // Being noexcept, an exception that left the inner call here would end the program.
    void rollback() noexcept override { m_inner->rollback(); }
    bool nestsTransactions() const override { return m_inner->nestsTransactions(); }
    qint64 insertRecord(const FilterKey& key) override { return m_inner->insertRecord(key); }
    bool updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version) override
    {
        return m_inner->updateRecord(old, now, version);
    }
    bool deleteRecord(const FilterKey& key, std::optional<qint64> version) override
    {
        return m_inner->deleteRecord(key, version);
    }
    std::optional<qint64> recordVersion(const FilterKey& key) override { return m_inner->recordVersion(key); }
    void listLog(const LogFilter& filter, RecordsetXmlWriter& out) override { m_inner->listLog(filter, out); }
    std::optional<LoggedChange> lastChange(const FilterKey& key) override { return m_inner->lastChange(key); }
    void logRecordChange(const QString& user, const QString& action, const std::optional<FilterKey>& before,
        const std::optional<FilterKey>& after) override
    {
        m_inner->logRecordChange(user, action, before, after);
    }
    void logPeopleChange(const QString& user, const QString& action, const QString& person,
        const QString& before, const QString& after) override
    {
        m_inner->logPeopleChange(user, action, person, before, after);
    }
    QString peopleRefusal(const QString& user) override { return m_inner->peopleRefusal(user); }
    QList<Person> people(const QString& user) override { return m_inner->people(user); }
    void addPerson(const QString& user, const Person& person, const QString& password) override
    {
        m_inner->addPerson(user, person, password);
    }
    void setRights(const QString& user, const QString& code, int rights) override
    {
        m_inner->setRights(user, code, rights);
    }
    void setEnabled(const QString& user, const QString& code, bool enabled) override
    {
        m_inner->setEnabled(user, code, enabled);
    }
    void resetPassword(const QString& user, const QString& code, const QString& password) override
    {
        m_inner->resetPassword(user, code, password);
    }
    bool checkPassword(const QString& user, const QString& password) override
    {
        return m_inner->checkPassword(user, password);
    }
    void changePassword(const QString& user, const QString& password) override
    {
        m_inner->changePassword(user, password);
    }

protected:
    // Protected so that an override in a subclass can reach the real storage. An override that
    // called its own method instead of m_inner's would call itself without end.
    std::unique_ptr<ServiceStorage> m_inner;
};
