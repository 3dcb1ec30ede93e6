#pragma once

#include "host/service/ServiceStorage.h"
#include "host/service/postgres/PgTransport.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

struct pg_conn;
struct pg_result;

// A statement of the program's own, prepared once per connection under its
// name; values always go in as parameters ($1, $2, ... in text form).
struct PgStatement
{
    const char* name;
    const char* sql;
};

// The rows a statement answered. Columns and rows are numbered from 0.
class PgResult
{
public:
    explicit PgResult(pg_result* result) : m_result(result) { }
    ~PgResult();
    PgResult(PgResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) { }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    // The value's text (UTF-8), valid while the result lives.
    std::string_view utf8(int row, int column) const;
    QString text(int row, int column) const;
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    qint64 changes() const;
    pg_result* raw() const { return m_result; }

private:
    pg_result* m_result;
};

// How long a statement of a connection waits for a lock another session
// holds, and how long it may run, in milliseconds (0: no limit). A lock held
// by anyone, or a stuck query, then fails the call as busy within that time
// instead of freezing the window.
struct PgTimeouts
{
    int lockMs = 5000;
    int statementMs = 10000;
};

// What a connection attempt found. NoPassword: a password was given, but the
// server let the role in without asking for one, so it checked nothing.
enum class PgConnectFailure { None, WrongCredentials, NoPassword, Other };

// One connection to a PostgreSQL server through libpq, made from a database
// setting (a connection URI or a key=value string, libpq's environment and
// password file filling in what it leaves out) and, when given, a user and a
// password that take precedence over the setting's, protected as
// `transport` says (whatever the setting says).
//
// A lost connection fails the statement that met it, and every statement of
// a transaction begun before; the next statement outside a transaction (or
// the next begin) connects again, with the same setting: a multi-host
// setting with target_session_attrs=read-write then finds the new primary.
//
// Failures are StorageErrors, sorted by the server's SQLSTATE. Not for use
// from two threads at once.
class PgConnection
{
public:
    // Connects. Throws a StorageError of kind ConnectionLost when the server
    // cannot be reached or refuses the log-in, or when a password was given
    // that the server did not ask for; `failure` (when given) then says
    // which.
    PgConnection(const QString& setting, const QString& user, const QString& password,
        PgConnectFailure* failure = nullptr, const PgTransport& transport = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs SQL text that the program itself wrote (schema, transaction
    // control); values from outside always go through run's parameters.
    // The rows of the last statement in the text.
    PgResult exec(const char* sql);
    PgResult exec(const QByteArray& sql) { return exec(sql.constData()); }
    PgResult run(const PgStatement& statement, std::initializer_list<QByteArray> params = {});
    // The same, for a statement whose parameters are counted at run time.
    PgResult run(const PgStatement& statement, const QList<QByteArray>& params);

    // Runs a query of many rows through a cursor, `batch` rows at a time,
    // handing each batch to `each` while the server prepares the next one:
    // the rows are written out as they arrive instead of after the last.
    // `declaration` declares the cursor ql_rows for the query.
    void forEachBatch(const PgStatement& declaration, std::initializer_list<QByteArray> params, int batch,
        const std::function<void(const PgResult&)>& each);

    void begin();
    void commit();
    void rollback() noexcept;

    // The role this connection works as.
    QString currentUser();
    // A SCRAM verifier of `password` for `role`, made here: the password
    // itself never travels to the server nor lands in its logs.
    QByteArray scramVerifier(const QString& password, const QString& role);
    // Whether the server signs this connection's role in with `password`:
    // tried on a connection of its own, with the same setting and
    // protection. A server that asks for no password accepts any.
    bool acceptsPassword(const QString& password);
    // The role's password is now `password`: a new connection after a lost
    // one signs in with it (when a password was given at all).
    void passwordChanged(const QString& password);
    // Whether the connection is encrypted now.
    bool encrypted() const;
    pg_conn* handle() const { return m_conn; }

    // The timeouts every connection made from now on sets for its session:
    // the host's settings, read once at start.
    static void setTimeouts(const PgTimeouts& timeouts);
    static PgTimeouts timeouts();

    // Where a database setting leads, as a person reads it ("ledger 于
    // db1.office:5432"): its database, host and port, never its password.
    // Empty for a setting libpq cannot read.
    static QString describe(const QString& setting);

    static QByteArray param(qint64 value) { return QByteArray::number(value); }
    static QByteArray param(const QString& value) { return value.toUtf8(); }

private:
    void connect(PgConnectFailure* failure);
    PgResult runPrepared(const PgStatement& statement, const QByteArray* params, qsizetype count);
    void ensureConnected();
    PgResult check(pg_result* result, bool committing = false);

    QByteArray m_setting;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_caFile;
    bool m_requireEncryption = false;
    pg_conn* m_conn = nullptr;
    QSet<QByteArray> m_prepared;
    bool m_inTransaction = false;
};
