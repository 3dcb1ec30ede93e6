/*
 * Wraps one SQLite connection, its statements and its write transactions, and turns result codes
 * into SqliteError. A SqliteStatement borrows a prepared statement from the database's cache, or
 * prepares one, and gives it back when it is destroyed; a SqliteTransaction rolls back unless
 * commit() succeeded. Both hold a reference to the database and must end before it. Failed calls
 * reach failure(), which words them for the user. The connection is opened without SQLite's mutex,
 * so two threads must not use it at once.
 */
#include "host/service/sqlite/SqliteDatabase.h"

#include "host/service/sqlite/ServiceDatabaseFile.h"

#include <QElapsedTimer>
#include <QThread>

#include <sqlite3.h>

// Sorts codes into kinds a caller can act on without knowing SQLite. SQLITE_NOTADB is Other: only
// a database found corrupt counts as Damaged.
SqliteError::SqliteError(int resultCode, const QString& message)
    : StorageError(resultCode == SQLITE_BUSY || resultCode == SQLITE_LOCKED ? Kind::Busy
            : resultCode == SQLITE_CORRUPT                                  ? Kind::Damaged
                                                                            : Kind::Other,
        message)
    , m_resultCode(resultCode)
{
}

SqliteDatabase::SqliteDatabase(const QString& path, Open open, int busyTimeoutMs)
    : m_path(path), m_busyTimeoutMs(busyTimeoutMs)
{
    const QByteArray file = path.toUtf8();
    const int flags = SQLITE_OPEN_NOMUTEX
        | (open == Open::ReadOnly               ? SQLITE_OPEN_READONLY
                : open == Open::CreateIfMissing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE);
    const int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails; it carries the message and must
        // still be closed. It is null only when memory ran out.
        const QString reason
            = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(rc, QStringLiteral("无法打开数据库「%1」：%2").arg(path, reason));
    }
    // Keeps results to the primary codes: a failed write arrives as SQLITE_IOERR, not
    // SQLITE_IOERR_WRITE. The comparisons in SqliteError and reasonOf() depend on it.
    sqlite3_extended_result_codes(m_db, 0);
    // Set before the first read, so that opening waits for a lock too. SQLite keeps this pointer,
    // so the object must stay at its address.
    sqlite3_busy_handler(m_db, &SqliteDatabase::waitForTurn, this);
    try {
        // SQLite leaves foreign keys unenforced unless each connection asks for them.
        exec("PRAGMA foreign_keys = ON");
        // Reading the schema reads the file header: a file that is no
        // database fails here rather than at some later call.
        exec("SELECT count(*) FROM sqlite_schema");
    } catch (const SqliteError& error) {
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        sqlite3_close(m_db);
        m_db = nullptr;
        // The text for a damaged file is already complete, path included; others get the path
        // added.
        if (error.kind() == StorageError::Kind::Damaged)
            throw;
        throw SqliteError(
            error.resultCode(), QStringLiteral("无法打开数据库「%1」：%2").arg(path, error.message()));
    }
}

// SQLite calls this while a lock is held by another, with the number of earlier calls for the same
// wait: 0 starts the clock. Returning 0 gives up and the call fails as busy; 1 tries again. With a
// timeout of 0 the first call gives up.
int SqliteDatabase::waitForTurn(void* context, int tries)
{
    auto* db = static_cast<SqliteDatabase*>(context);
    if (tries == 0)
        db->m_busySince.start();
    if (db->m_busySince.elapsed() >= db->m_busyTimeoutMs)
        return 0;
    QThread::usleep(kBusyRetryMicroseconds);
    return 1;
}

SqliteDatabase::~SqliteDatabase()
{
    // Kept statements must be finalized first, or sqlite3_close_v2 would leave the connection open
    // behind them.
    for (const auto& [sql, statement] : m_prepared)
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

// Takes the statement out of the cache, so two live SqliteStatements with the same SQL never share
// one: the second finds nothing and prepares its own.
sqlite3_stmt* SqliteDatabase::takePrepared(const char* sql)
{
    const auto kept = m_prepared.find(sql);
    if (kept == m_prepared.end())
        return nullptr;
    sqlite3_stmt* statement = kept->second;
    m_prepared.erase(kept);
    return statement;
}

void SqliteDatabase::keepPrepared(const char* sql, sqlite3_stmt* statement)
{
    // The service has a few dozen statements; a caller that makes its SQL
    // as it goes fills the cache no further than this.
    constexpr size_t kMostKept = 64;
    // The reset ends any read still open, which would otherwise hold its lock while the statement
    // lies in the cache. Its result repeats an earlier failure and is ignored.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Of two statements with the same SQL, the first one given back is kept and the second
    // finalized.
    if (m_prepared.size() >= kMostKept || !m_prepared.try_emplace(sql, statement).second)
        sqlite3_finalize(statement);
}

// Runs every statement in the text and stops at the first failure. Those before it stay in effect
// unless the caller holds a transaction.
void SqliteDatabase::exec(const char* sql)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw failure(rc, text);
    }
}

void SqliteDatabase::enableSharing()
{
    // The pragma answers the mode the file is in afterwards; a switch that
    // met another connection answers the old mode or SQLITE_BUSY.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        int rc = SQLITE_OK;
        try {
            SqliteStatement mode(*this, "PRAGMA journal_mode = WAL");
            // An in-memory database ("memory") has no one to share with.
            const QString answer = mode.step() ? mode.columnText(0).toLower() : QString();
            if (answer == QLatin1String("wal") || answer == QLatin1String("memory"))
                break;
            rc = SQLITE_BUSY;
        } catch (const SqliteError& error) {
            rc = error.resultCode();
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                throw;
        }
        // Checked after the attempt, so even a timeout of 0 gets one try.
        if (waited.elapsed() >= m_busyTimeoutMs)
            throw SqliteError(rc,
                QStringLiteral("数据库「%1」正被其他程序独占使用，无法切换到共享模式，请稍后重试")
                    .arg(m_path));
        QThread::msleep(10);
    }
    // FULL: each commit reaches the disk before the caller hears of it, so a
    // record the user was told is saved survives a power cut, not only a
    // killed process.
    exec("PRAGMA synchronous = FULL");
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, without those its triggers changed. Read
// it before the next write on this connection.
int SqliteDatabase::changes() const
{
    return sqlite3_changes(m_db);
}

namespace {

// What a failure of SQLite's means to the user; SQLite's own text follows it
// as a detail.
QString reasonOf(int resultCode)
{
    switch (resultCode) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据库文件无法写入");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时发生磁盘错误");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的，不能写入");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据库文件的权限");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("其他用户或程序正占用所需的数据");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据不符合数据库的规则");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是数据库");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过大");
    default:
        return QStringLiteral("数据库操作失败");
    }
}

} // namespace

SqliteError SqliteDatabase::failure(int resultCode, const QString& text) const
{
    // Whatever call meets a damaged page, the user hears that the file is
    // damaged and where the last good copy is, not a bare SQLite text.
    if (resultCode == SQLITE_CORRUPT)
        return SqliteError(resultCode, ServiceDatabaseFile::damagedMessage(m_path, text));
    return SqliteError(resultCode, QStringLiteral("%1（%2）").arg(reasonOf(resultCode), text));
}

void SqliteDatabase::raise(int resultCode, const char* what) const
{
    // The connection keeps only the latest error, so it is read before any other SQLite call.
    QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    // A misused call may leave no message of its own on the connection, so the general text for
    // the code is taken.
    if (reason.isEmpty() || resultCode == SQLITE_MISUSE)
        reason = QString::fromUtf8(sqlite3_errstr(resultCode));
    throw failure(resultCode, QStringLiteral("%1: %2").arg(QString::fromUtf8(what), reason));
}

// Only the pointer to the SQL is kept, so the text must outlive the statement. Only the first
// statement in it is prepared.
SqliteStatement::SqliteStatement(SqliteDatabase& db, const char* sql)
    : m_db(db), m_sql(sql), m_stmt(db.takePrepared(sql))
{
    if (m_stmt)
        return;
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc, "prepare");
}

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        m_db.keepPrepared(m_sql, m_stmt);
}

// Parameters count from 1. A statement already stepped must be reset before it is bound again, or
// SQLite answers SQLITE_MISUSE.
SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        m_db.raise(rc, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this returns. A null
    // QString is bound as empty text, not as NULL.
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        m_db.raise(rc, "bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's own error is only reported once it is reset.
    const int code = sqlite3_reset(m_stmt);
    m_db.raise(code != SQLITE_OK ? code : rc, "step");
}

// For writes: rows are discarded, and the reset leaves the statement ready for new values.
void SqliteStatement::run()
{
    while (step()) { }
    reset();
}

// Clears the bindings as well, so every parameter must be bound again; one left out would be NULL.
void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

qint64 SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text is asked for before its length, since the call may convert the value and the length
    // must be that of the UTF-8 form. NULL gives a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

// The view points into SQLite's memory: it ends with the next step, reset or conversion of the
// column, so copy what must last.
std::string_view SqliteStatement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

bool SqliteStatement::columnIsNull(int column) const
{
    // Ask this before reading the column as another type; after a conversion SQLite leaves the
    // type undefined.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : m_db(db)
{
    // Takes the write lock at once, so the wait for other writers happens here and what is read
    // inside cannot be changed by them before the commit.
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    // The result is ignored: a destructor must not throw, and SQLite may have rolled back by
    // itself after a grave error.
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit()
{
    // When the commit fails, exec() throws and m_open stays true, so the destructor still rolls
    // back.
    m_db.exec("COMMIT");
    m_open = false;
}
