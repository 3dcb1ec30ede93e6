#pragma once

#include "host/service/postgres/PgConnection.h"

#include <QString>

#include <memory>

// The PostgreSQL server the tests use: the one libpq's environment names
// (PGHOST, PGPORT, PGUSER, PGPASSWORD: scripts/test.sh runs the tests inside
// a throwaway cluster of pg_virtualenv), with an administrator's role.
namespace PgTestServer {

// The password of the test people (admin, clerk, viewer).
QString password();

// Whether the server answers; `why` says what failed when not.
bool reachable(QString& why);

// Skips the test when no server is reachable, with a message that says how
// to run it; fails it instead when CI=true, where the server must be there.
#define QL_REQUIRE_PG_SERVER()                                                                               \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (!PgTestServer::reachable(why_)) {                                                                \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                FAIL() << "no PostgreSQL server in CI: " << qPrintable(why_);                                \
            GTEST_SKIP() << "no PostgreSQL server reachable through libpq's environment (run the tests "     \
                            "under pg_virtualenv, as scripts/test.sh does): "                                \
                         << qPrintable(why_);                                                                \
        }                                                                                                    \
    } while (false)

// Holds the lock under which the test processes make their databases and
// roles, one at a time, for its lifetime.
class SetUpLock
{
public:
    SetUpLock();
    ~SetUpLock();
    SetUpLock(const SetUpLock&) = delete;
    SetUpLock& operator=(const SetUpLock&) = delete;

private:
    std::unique_ptr<PgConnection> m_server;
};

} // namespace PgTestServer

// A new database on the test server, dropped when this goes: at the
// program's schema version (or `version`), with the people admin (every
// right), clerk (add and edit) and viewer (none), whose password is
// PgTestServer::password().
class PgTestDatabase
{
public:
    explicit PgTestDatabase(int version = -1);
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    QString name() const { return m_name; }
    // The database setting for libpq: this database on the environment's server.
    QString setting() const;
    // The administrator's connection to it (the environment's role).
    PgConnection& admin() { return *m_admin; }
    // A connection as `user` with the test password.
    std::unique_ptr<PgConnection> connect(const QString& user) const;

private:
    QString m_name;
    std::unique_ptr<PgConnection> m_admin;
};
