#include "host/service/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <span>
#include <vector>

namespace {

QString serverText(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

// The server's own text, as the detail after a Chinese message: on one
// line, without libpq's severity words.
QString serverDetail(const char* text)
{
    QString detail = serverText(text).simplified();
    for (const QLatin1StringView severity : { QLatin1StringView("FATAL: "), QLatin1StringView("ERROR: ") })
        detail.replace(severity, QString());
    return QStringLiteral("服务器：%1").arg(detail);
}

// What a failure the server reports by SQLSTATE means to the user.
QString reasonOf(std::string_view sqlstate)
{
    static const std::pair<std::string_view, const char*> reasons[] = {
        { "55P03", "其他用户或程序正占用所需的数据，等待超时" },
        { "57014", "操作超过了允许的时间" },
        { "40001", "与其他用户同时进行的修改冲突" },
        { "40P01", "与其他用户的操作相互等待" },
        { "42501", "没有权限" },
        { "23505", "数据重复" },
        { "23503", "所引用的数据不存在" },
        { "23514", "数据不符合数据库的规则" },
        { "23502", "缺少必填的数据" },
        { "25006", "数据库服务器只允许读取（可能是备用服务器）" },
        { "3D000", "数据库不存在" },
        { "42P01", "数据库结构与本程序不符" },
        { "42703", "数据库结构与本程序不符" },
        { "53", "数据库服务器资源不足（磁盘空间或内存）" },
        { "22", "数据的格式或取值不被数据库接受" },
        { "58", "数据库服务器发生系统错误" },
        { "XX", "数据库服务器内部错误" },
    };
    for (const auto& [state, reason] : reasons) {
        if (sqlstate == state || (state.size() == 2 && sqlstate.starts_with(state)))
            return QString::fromUtf8(reason);
    }
    return QStringLiteral("数据库服务器报告了错误");
}

bool isConnectionFailure(const char* sqlstate)
{
    // Class 08: connection exception; 57P01..57P03: the server is shutting
    // down or starting, as after a restart or a promotion.
    const std::string_view state(sqlstate ? sqlstate : "");
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

PgTimeouts g_timeouts;

StorageError::Kind kindOf(std::string_view sqlstate, std::string_view constraint)
{
    if (sqlstate == "42501")
        return StorageError::Kind::NoRight;
    if (sqlstate == "23505")
        return StorageError::Kind::Duplicate;
    if (sqlstate == "23503") {
        if (constraint == "kmsx_ywlb_fkey")
            return StorageError::Kind::UnknownCategory;
        if (constraint == "kmsx_km_fkey")
            return StorageError::Kind::UnknownAccount;
    }
    if (sqlstate == "23514")
        return StorageError::Kind::BadKey;
    // A serialization failure, a deadlock, a lock that could not be had in
    // time, a statement that ran out of its time: another session was in the
    // way.
    if (sqlstate == "40001" || sqlstate == "40P01" || sqlstate == "55P03" || sqlstate == "57014")
        return StorageError::Kind::Busy;
    return StorageError::Kind::Other;
}

} // namespace

PgResult::~PgResult()
{
    PQclear(m_result);
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::string_view PgResult::utf8(int row, int column) const
{
    return { PQgetvalue(m_result, row, column), size_t(PQgetlength(m_result, row, column)) };
}

QString PgResult::text(int row, int column) const
{
    const std::string_view value = utf8(row, column);
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

qint64 PgResult::integer(int row, int column) const
{
    const std::string_view value = utf8(row, column);
    qint64 number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

double PgResult::real(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result, row, column)).toDouble();
}

qint64 PgResult::changes() const
{
    return QByteArray(PQcmdTuples(m_result)).toLongLong();
}

PgConnection::PgConnection(const QString& setting, const QString& user, const QString& password,
    PgConnectFailure* failure, const PgTransport& transport)
    : m_setting(setting.toUtf8())
    , m_user(user.toUtf8())
    , m_password(password.toUtf8())
    , m_caFile(transport.caFile.toUtf8())
    , m_requireEncryption(transport.requireEncryption)
{
    connect(failure);
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::connect(PgConnectFailure* failure)
{
    PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
    m_inTransaction = false;
    // libpq takes the last value of a key word: the defaults come before the
    // setting, so that it may change them; the person signing in after it.
    // A network that goes silent fails the call within half a minute
    // (tcp_user_timeout, keepalives) rather than when the system gives up.
    std::vector<const char*> keys = { "fallback_application_name", "connect_timeout", "tcp_user_timeout",
        "keepalives_idle", "keepalives_interval", "keepalives_count", "dbname" };
    std::vector<const char*> values = { "qlhost", "10", "30000", "30", "10", "3", m_setting.constData() };
    if (!m_user.isEmpty()) {
        keys.push_back("user");
        values.push_back(m_user.constData());
    }
    if (!m_password.isEmpty()) {
        keys.push_back("password");
        values.push_back(m_password.constData());
    }
    // After the setting, so that no setting can weaken them. Channel binding
    // also refuses every way of sending the password itself, in the clear or
    // hashed, to whoever asks for it.
    if (!m_caFile.isEmpty() || m_requireEncryption) {
        keys.insert(keys.end(), { "sslmode", "channel_binding" });
        values.insert(values.end(), { m_caFile.isEmpty() ? "require" : "verify-full", "require" });
    }
    if (!m_caFile.isEmpty()) {
        keys.push_back("sslrootcert");
        values.push_back(m_caFile.constData());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    // A password that the server never asked for was checked by nobody: it
    // signs no one in, whoever the server lets in by name.
    if (PQstatus(m_conn) == CONNECTION_OK && !m_password.isEmpty() && !PQconnectionUsedPassword(m_conn)) {
        if (failure)
            *failure = PgConnectFailure::NoPassword;
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StorageError(StorageError::Kind::ConnectionLost,
            QStringLiteral("PostgreSQL 数据库服务器未要求用户“%1”的密码").arg(QString::fromUtf8(m_user)));
    }
    if (PQstatus(m_conn) == CONNECTION_OK) {
        // The server's notices ("role is already a member", ...) are for a
        // person at a console; the program's answers say what happened.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        // Lists read their cursors to the end: they are planned for all
        // rows, as a plain query is, not for the first tenth. A lock held by
        // another session, or a stuck query, fails the statement in time.
        const QByteArray session
            = "SET cursor_tuple_fraction = 1; SET lock_timeout = " + QByteArray::number(g_timeouts.lockMs)
            + "; SET statement_timeout = " + QByteArray::number(g_timeouts.statementMs);
        PQclear(PQexec(m_conn, session.constData()));
        if (failure)
            *failure = PgConnectFailure::None;
        return;
    }
    const QString reason = serverText(PQerrorMessage(m_conn));
    // The server asked for a password and refused the one it had. A role
    // that does not exist gets the same answer from a server that asks for
    // passwords, so the two are never told apart.
    const bool credentials = PQconnectionNeedsPassword(m_conn)
        || (PQconnectionUsedPassword(m_conn) && reason.contains(QLatin1String("authentication failed")));
    if (failure)
        *failure = credentials ? PgConnectFailure::WrongCredentials : PgConnectFailure::Other;
    PQfinish(m_conn);
    m_conn = nullptr;
    throw StorageError(StorageError::Kind::ConnectionLost,
        QStringLiteral("无法连接 PostgreSQL 数据库服务器：%1").arg(reason));
}

QByteArray PgConnection::scramVerifier(const QString& password, const QString& role)
{
    ensureConnected();
    const QByteArray utf8 = password.toUtf8();
    const QByteArray user = role.toUtf8();
    char* verifier = PQencryptPasswordConn(m_conn, utf8.constData(), user.constData(), "scram-sha-256");
    if (!verifier)
        throw StorageError(StorageError::Kind::Other, serverText(PQerrorMessage(m_conn)));
    const QByteArray answer(verifier);
    PQfreemem(verifier);
    return answer;
}

bool PgConnection::acceptsPassword(const QString& password)
{
    PgConnectFailure failure = PgConnectFailure::Other;
    const QString role = m_user.isEmpty() ? currentUser() : QString::fromUtf8(m_user);
    try {
        PgConnection(QString::fromUtf8(m_setting), role, password, &failure,
            { QString::fromUtf8(m_caFile), m_requireEncryption });
        return true;
    } catch (const StorageError&) {
        if (failure == PgConnectFailure::WrongCredentials)
            return false;
        // A server that let the role in without a password checks none.
        if (failure == PgConnectFailure::NoPassword)
            return true;
        throw;
    }
}

void PgConnection::passwordChanged(const QString& password)
{
    if (!m_password.isEmpty())
        m_password = password.toUtf8();
}

void PgConnection::ensureConnected()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return;
    // A transaction's statements stay on the connection it began on: a new
    // one would run them outside of it.
    if (m_inTransaction)
        throw StorageError(StorageError::Kind::ConnectionLost, QStringLiteral("事务进行中连接已断开"));
    connect(nullptr);
}

PgResult PgConnection::check(pg_result* raw, bool committing)
{
    PgResult result(raw);
    const ExecStatusType status = PQresultStatus(raw);
    if (raw && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK))
        return result;
    const char* sqlstate = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = raw ? PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString detail = serverDetail(primary ? primary : PQerrorMessage(m_conn));
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || isConnectionFailure(sqlstate)) {
        // Whatever the transaction did is gone with the connection, unless
        // the commit reached the server before the connection went. The
        // service says so; the server's text is the detail.
        throw StorageError(
            committing ? StorageError::Kind::CommitUnknown : StorageError::Kind::ConnectionLost, detail);
    }
    const std::string_view state(sqlstate ? sqlstate : "");
    const char* constraint = PQresultErrorField(raw, PG_DIAG_CONSTRAINT_NAME);
    throw StorageError(
        kindOf(state, constraint ? constraint : ""), QStringLiteral("%1（%2）").arg(reasonOf(state), detail));
}

PgResult PgConnection::exec(const char* sql)
{
    ensureConnected();
    return check(PQexec(m_conn, sql));
}

PgResult PgConnection::run(const PgStatement& statement, std::initializer_list<QByteArray> params)
{
    return runPrepared(statement, params.begin(), qsizetype(params.size()));
}

PgResult PgConnection::run(const PgStatement& statement, const QList<QByteArray>& params)
{
    return runPrepared(statement, params.constData(), params.size());
}

PgResult PgConnection::runPrepared(const PgStatement& statement, const QByteArray* params, qsizetype count)
{
    ensureConnected();
    const QByteArray name(statement.name);
    if (!m_prepared.contains(name)) {
        check(PQprepare(m_conn, statement.name, statement.sql, 0, nullptr));
        m_prepared.insert(name);
    }
    std::vector<const char*> values;
    values.reserve(size_t(count));
    for (const QByteArray& value : std::span(params, size_t(count))) {
        // libpq's text parameters end at a NUL: the rest would be lost.
        if (value.contains('\0'))
            throw StorageError(
                StorageError::Kind::Other, QStringLiteral("文本中含有 NUL 字符，数据库不能保存"));
        values.push_back(value.constData());
    }
    return check(
        PQexecPrepared(m_conn, statement.name, int(values.size()), values.data(), nullptr, nullptr, 0));
}

void PgConnection::forEachBatch(const PgStatement& declaration, std::initializer_list<QByteArray> params,
    int batch, const std::function<void(const PgResult&)>& each)
{
    // A cursor lives in a transaction: a read of its own when none is open.
    const bool own = !m_inTransaction;
    if (own)
        begin();
    try {
        run(declaration, params);
        const QByteArray fetch = "FETCH " + QByteArray::number(batch) + " FROM ql_rows";
        const auto send = [this, &fetch] {
            if (!PQsendQuery(m_conn, fetch.constData()))
                check(nullptr);
        };
        send();
        for (;;) {
            PgResult rows = check(PQgetResult(m_conn));
            // The end of the FETCH's answer.
            while (pg_result* rest = PQgetResult(m_conn))
                PQclear(rest);
            const bool more = rows.rows() == batch;
            if (more)
                send();
            each(rows);
            if (!more)
                break;
        }
        exec("CLOSE ql_rows");
        if (own)
            commit();
    } catch (...) {
        // A FETCH sent and not read would be in the way of the next statement.
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
            while (pg_result* rest = PQgetResult(m_conn))
                PQclear(rest);
        if (own)
            rollback();
        throw;
    }
}

void PgConnection::begin()
{
    m_inTransaction = false;
    ensureConnected();
    check(PQexec(m_conn, "BEGIN"));
    m_inTransaction = true;
}

void PgConnection::commit()
{
    ensureConnected();
    const PgResult result = check(PQexec(m_conn, "COMMIT"), true);
    m_inTransaction = false;
    // COMMIT of a transaction that failed on the way answers ROLLBACK.
    if (std::string_view(PQcmdStatus(result.raw())) == "ROLLBACK")
        throw StorageError(StorageError::Kind::Other, QStringLiteral("事务已被数据库回滚"));
}

void PgConnection::rollback() noexcept
{
    if (m_inTransaction && m_conn && PQstatus(m_conn) == CONNECTION_OK)
        PQclear(PQexec(m_conn, "ROLLBACK"));
    m_inTransaction = false;
}

bool PgConnection::encrypted() const
{
    return m_conn && PQsslInUse(m_conn) == 1;
}

void PgConnection::setTimeouts(const PgTimeouts& timeouts)
{
    g_timeouts = { std::max(0, timeouts.lockMs), std::max(0, timeouts.statementMs) };
}

PgTimeouts PgConnection::timeouts()
{
    return g_timeouts;
}

QString PgConnection::describe(const QString& setting)
{
    PQconninfoOption* options = PQconninfoParse(setting.toUtf8().constData(), nullptr);
    if (!options)
        return {};
    QString database;
    QString host;
    QString port;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        const QString value = QString::fromUtf8(option->val ? option->val : "");
        const std::string_view keyword(option->keyword);
        if (keyword == "dbname")
            database = value;
        else if (keyword == "host" || (keyword == "hostaddr" && host.isEmpty()))
            host = value;
        else if (keyword == "port")
            port = value;
    }
    PQconninfoFree(options);
    // What libpq fills in by itself: the user's database, the local socket.
    return QStringLiteral("%1 于 %2%3")
        .arg(database.isEmpty() ? QStringLiteral("（默认数据库）") : database,
            host.isEmpty() ? QStringLiteral("本机") : host, port.isEmpty() ? QString() : u':' + port);
}

QString PgConnection::currentUser()
{
    static const PgStatement kCurrentUser { "current_user", "SELECT current_user" };
    return run(kCurrentUser).text(0, 0);
}
