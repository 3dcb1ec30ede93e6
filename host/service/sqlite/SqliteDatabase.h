#pragma once

#include "host/service/ServiceStorage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: the message says what failed in the user's language,
// `resultCode` is SQLite's primary result code (SQLITE_BUSY, ...); a busy or
// locked database is a storage error of the kind Busy.
class SqliteError : public StorageError
{
public:
    SqliteError(int resultCode, const QString& message);
    int resultCode() const { return m_resultCode; }

private:
    int m_resultCode;
};

class SqliteStatement;

// One connection to a database file, with a busy timeout and foreign keys
// on. Not for use from two threads at once: it is opened without SQLite's
// own mutexes.
class SqliteDatabase
{
public:
    // ReadOnly: an existing file that this connection never writes.
    enum class Open { CreateIfMissing, ExistingOnly, ReadOnly };

    // Opens the file; `Open::CreateIfMissing` makes an empty one when there is
    // none. Opening reads the file's header and changes nothing in it. Throws
    // SqliteError when it cannot be opened or is no database.
    explicit SqliteDatabase(
        const QString& path, Open open = Open::CreateIfMissing, int busyTimeoutMs = kBusyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs SQL text that the program itself wrote (schema, pragmas, fixed
    // statements); values from outside always go through bound parameters.
    void exec(const char* sql);
    // Sets the file up for several processes sharing it: write-ahead log
    // (readers and a writer do not block each other), synchronous FULL.
    // The journal mode is stored in the file. Switching to it needs the file
    // to itself, which SQLite does not wait for: while another connection
    // holds it, the switch is retried for up to the busy timeout.
    void enableSharing();
    qint64 lastInsertRowId() const;
    int changes() const;
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    [[noreturn]] void raise(int resultCode, const char* what) const;

    static constexpr int kBusyTimeoutMs = 5000;
    // How often a connection that waits for a busy file tries again. SQLite's
    // own wait sleeps longer and longer, up to a tenth of a second, and so
    // misses the moments between another writer's transactions: one edit
    // would wait for a whole batch of another window.
    static constexpr unsigned long kBusyRetryMicroseconds = 250;

private:
    friend class SqliteStatement;

    SqliteError failure(int resultCode, const QString& text) const;
    // SQLite's busy handler: tries again every kBusyRetryMicroseconds until
    // the busy timeout.
    static int waitForTurn(void* context, int tries);
    // A prepared statement of this SQL kept from an earlier use, taken out of
    // the cache; nullptr when there is none.
    sqlite3_stmt* takePrepared(const char* sql);
    // Keeps a reset statement for the next use of its SQL (or finalizes it).
    void keepPrepared(const char* sql, sqlite3_stmt* statement);

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_busyTimeoutMs;
    QElapsedTimer m_busySince;
    // Preparing a statement costs more than running most of the service's
    // ones: a batch of writes would spend most of its time preparing the same
    // few statements again for every row.
    std::unordered_map<std::string, sqlite3_stmt*> m_prepared;
};

// A prepared statement. Parameters are numbered from 1, columns from 0.
// Reset on destruction and by reset(), so one statement may be reused; on
// destruction it goes back to its database, which hands it to the next
// statement of the same SQL.
class SqliteStatement
{
public:
    SqliteStatement(SqliteDatabase& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, const QString& value);

    // Next row: true while there is one. Throws SqliteError on failure.
    bool step();
    // Runs a statement that answers no rows.
    void run();
    void reset();

    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The column's UTF-8 bytes, valid until the next step or reset.
    std::string_view columnUtf8(int column) const;
    bool columnIsNull(int column) const;

private:
    SqliteDatabase& m_db;
    const char* m_sql;
    sqlite3_stmt* m_stmt = nullptr;
};

// BEGIN IMMEDIATE on construction (takes the write lock at once, so two
// writers never deadlock upgrading a read lock); ROLLBACK on destruction
// unless committed.
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& m_db;
    bool m_open = true;
};
