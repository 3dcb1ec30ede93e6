#pragma once

#include "host/service/ServiceStorage.h"
#include "host/service/sqlite/SqliteBusinessService.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

class PgTestDatabase;

// What a business method answered.
struct Answer
{
    qint64 code = 0;
    QString result;
    QString error;
};

// A parameter document as the XML operator writes it: the names as
// attributes of the root element, in order.
QString paramDoc(const char* root, std::initializer_list<std::pair<const char*, QString>> values);

// The documents of an add or edit and of a delete or item.
QString saveDoc(const QString& ywlb, const QString& jdfx, const QString& km, const QString& oldJdfx = {},
    const QString& oldKm = {});
QString keyDoc(const QString& ywlb, const QString& jdfx, const QString& km);

// The rows of a record-set XML result as "value|value|...", in order; of
// the first fieldCount fields only when it is not negative.
QStringList rowsOf(const QString& xml, int fieldCount = -1);
// The field names of a record-set XML result.
QStringList fieldsOf(const QString& xml);

// What SQLite's own check of a database file says: "ok" for a sound file.
QString integrityCheck(const QString& path);

Answer callService(StoredBusinessService& service, const QString& method, const QString& params = {});
// Every filter record, as the list of category 0 shows them.
QStringList allRecordsOf(StoredBusinessService& service);

// The users of the fixture and their rights on the maintenance window:
// admin 3, clerk 1, viewer 0.
enum class Backend { Sqlite, Postgres };

// A fresh database of one kind with the fixture's users, and the upkeep that
// the business methods do not do.
class ServiceBackend
{
public:
    virtual ~ServiceBackend() = default;
    // The service as `user`; none when the database cannot sign them in.
    virtual std::unique_ptr<StoredBusinessService> open(const QString& user) = 0;
    // The storage the service of `user` works on.
    virtual std::unique_ptr<ServiceStorage> openStorage(const QString& user) = 0;
    virtual void addCategory(qint64 number, const QString& name) = 0;
    virtual void addAccount(const QString& code, const QString& name, int level) = 0;
    // Runs SQL through the database's own shell (sqlite3, psql as the
    // administrator), as another program would: its exit code, and what it
    // wrote to both outputs in `output`.
    virtual int runInShell(const QByteArray& sql, QString& output) = 0;
};

std::unique_ptr<ServiceBackend> makeSqliteBackend(const QString& path);
std::unique_ptr<ServiceBackend> makePgBackend();

// The fixture's data, written through `backend` and, for the records, by
// the admin's service: two categories besides "全部", a few accounts, and
// three filter records.
void fillFixture(ServiceBackend& backend, StoredBusinessService& admin);

// The business service over a storage a test made.
class ServiceOverStorage final : public StoredBusinessService
{
public:
    ServiceOverStorage(std::unique_ptr<ServiceStorage> storage, const QString& user)
        : StoredBusinessService(std::move(storage), user)
    {
    }
};

// The account filter records of the fixture, as the list of all shows them.
extern const QStringList kFixtureRecords;

// What every service fixture offers its tests: calls and the records of a
// service, the fixture's own when none is named.
template<typename Base, typename Service> class ServiceFixture : public Base
{
protected:
    Answer call(const QString& method, const QString& params = {})
    {
        return callService(*m_service, method, params);
    }
    Answer call(StoredBusinessService& service, const QString& method, const QString& params = {})
    {
        return callService(service, method, params);
    }
    QStringList allRecords() { return allRecordsOf(*m_service); }
    QStringList allRecords(StoredBusinessService& service) { return allRecordsOf(service); }

    QTemporaryDir m_dir;
    std::unique_ptr<Service> m_service;
};

// A fresh database file in a temporary folder with the fixture.
class ServiceTest : public ServiceFixture<::testing::Test, SqliteBusinessService>
{
protected:
    void SetUp() override;

    QString path() const { return m_dir.filePath(QStringLiteral("business.db")); }
    std::unique_ptr<SqliteBusinessService> open(const QString& user = QStringLiteral("admin"));
};

// The same fixture in each database the service can work on: the tests of
// the methods' meaning run on both.
class EveryServiceTest : public ServiceFixture<::testing::TestWithParam<Backend>, StoredBusinessService>
{
protected:
    void SetUp() override;

    std::unique_ptr<StoredBusinessService> open(const QString& user = QStringLiteral("admin"));

    std::unique_ptr<ServiceBackend> m_backend;
};

std::string backendName(const ::testing::TestParamInfo<Backend>& info);
