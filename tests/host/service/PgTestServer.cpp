#include "PgTestServer.h"

#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgSchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <atomic>

namespace {

// Test databases and roles are made one at a time across the test
// processes that run at once: roles belong to the whole server.
constexpr const char* kSetUpLock = "SELECT pg_advisory_lock(1717017)";

std::unique_ptr<PgConnection> maintenance()
{
    return std::make_unique<PgConnection>(QStringLiteral("dbname=postgres"), QString(), QString());
}

} // namespace

namespace PgTestServer {

QString password()
{
    // One password for every test process on the server, as they share the
    // roles: made from the throwaway cluster's own administrator password.
    static const QString made = QString::fromLatin1(
        QCryptographicHash::hash(qgetenv("PGPASSWORD") + "/ql test people", QCryptographicHash::Sha256)
            .toHex()
            .left(24));
    return made;
}

bool reachable(QString& why)
{
    static int known = -1;
    static QString reason;
    if (known < 0) {
        try {
            maintenance();
            known = 1;
        } catch (const QlError& error) {
            reason = error.message();
            known = 0;
        }
    }
    why = reason;
    return known == 1;
}

SetUpLock::SetUpLock() : m_server(maintenance())
{
    m_server->exec(kSetUpLock);
}

// The lock ends with its connection.
SetUpLock::~SetUpLock() = default;

} // namespace PgTestServer

namespace {

void addPeople(PgConnection& admin)
{
    PgAdministration people(admin);
    people.addPerson(QStringLiteral("admin"), QStringLiteral("系统管理员"), PgTestServer::password(),
        3 | PgAdministration::kAdministrator, PgAdministration::ExistingRole::Reset);
    people.addPerson(QStringLiteral("clerk"), QStringLiteral("李华"), PgTestServer::password(), 1,
        PgAdministration::ExistingRole::Reset);
    people.addPerson(QStringLiteral("viewer"), QStringLiteral("王芳"), PgTestServer::password(), 0,
        PgAdministration::ExistingRole::Reset);
}

// The people's login roles belong to the server: they are made once, with
// a database of their own, so that a test database of any version can be
// signed in to.
void ensurePeople(PgConnection& server)
{
    static const PgStatement kExists { "people_exists",
        "SELECT 1 FROM pg_database WHERE datname = 'qltest_people'" };
    if (server.run(kExists).rows() > 0)
        return;
    server.exec("CREATE DATABASE qltest_people");
    PgConnection people(QStringLiteral("dbname=qltest_people"), QString(), QString());
    PgSchema::upgrade(people);
    addPeople(people);
}

} // namespace

PgTestDatabase::PgTestDatabase(int version)
{
    static std::atomic<int> counter { 0 };
    m_name = QStringLiteral("qltest_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const PgTestServer::SetUpLock lock;
    const std::unique_ptr<PgConnection> server = maintenance();
    ensurePeople(*server);
    // The name is ours, made of letters, digits and underscores.
    server->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name).toUtf8());
    m_admin = std::make_unique<PgConnection>(setting(), QString(), QString());
    PgSchema::upgrade(*m_admin, version < 0 ? PgSchema::kCurrentVersion : version);
    if (version < 0)
        addPeople(*m_admin);
}

PgTestDatabase::~PgTestDatabase()
{
    m_admin.reset();
    try {
        maintenance()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name).toUtf8());
    } catch (const QlError& error) {
        qWarning("dropping %s: %s", qPrintable(m_name), qPrintable(error.message()));
    }
}

QString PgTestDatabase::setting() const
{
    return QStringLiteral("dbname=%1").arg(m_name);
}

std::unique_ptr<PgConnection> PgTestDatabase::connect(const QString& user) const
{
    return std::make_unique<PgConnection>(setting(), user, PgTestServer::password());
}
