#include "host/service/postgres/PgLedgerMove.h"

#include "host/service/BusinessRules.h"
#include "host/service/SignIn.h"
#include "host/service/StoredBusinessService.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/sqlite/ServiceSchemaRules.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <libpq-fe.h>

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using Value = std::optional<std::string_view>; // none: NULL
using RoleChange = PgAdministration::RoleChange;

// Rows per statement of the copy, and per read of the server's rows.
constexpr int kBatch = 5000;
// The longest role name the server keeps whole (NAMEDATALEN - 1 bytes).
constexpr qsizetype kMaxRoleBytes = 63;
// The bit of a user's right on a window that withholds viewing its records.
constexpr qint64 kViewWithheld = 4;

// A table the move copies as it stands. Both sides answer their rows in the
// same order, texts in the order of their bytes (SQLite's BINARY, the
// server's "C"), and every value as its text, so that equal tables hash
// alike.
struct CopiedTable
{
    const char* table;
    const char* caption;
    const char* source;
    PgStatement target; // declares the cursor ql_rows
    PgStatement insert; // one array parameter per column
    int columns;
};

// Category 0 "全部" is the schema's own on both sides. Filter records keep
// their numbers.
const CopiedTable kTables[] = {
    { "ywlb", "业务类别", "SELECT l_bh, vc_mc FROM ywlb WHERE l_bh <> 0 ORDER BY l_bh",
        { "move_ywlb_rows",
            "DECLARE ql_rows NO SCROLL CURSOR FOR SELECT l_bh, vc_mc FROM ywlb WHERE l_bh <> 0 ORDER BY "
            "l_bh" },
        { "move_ywlb", "INSERT INTO ywlb (l_bh, vc_mc) SELECT * FROM unnest($1::bigint[], $2::text[])" }, 2 },
    { "kmdm", "会计科目", "SELECT vc_km, vc_kmmc, l_jb FROM kmdm ORDER BY vc_km COLLATE BINARY",
        { "move_kmdm_rows",
            "DECLARE ql_rows NO SCROLL CURSOR FOR SELECT vc_km, vc_kmmc, l_jb FROM kmdm ORDER BY vc_km "
            "COLLATE \"C\"" },
        { "move_kmdm",
            "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) SELECT * FROM unnest($1::text[], $2::text[], "
            "$3::integer[])" },
        3 },
    { "kmsx", "科目筛选记录", "SELECT l_id, l_ywlb, l_jdfx, vc_km FROM kmsx ORDER BY l_id",
        { "move_kmsx_rows",
            "DECLARE ql_rows NO SCROLL CURSOR FOR SELECT l_id, l_ywlb, l_jdfx, vc_km FROM kmsx ORDER BY "
            "l_id" },
        { "move_kmsx",
            "INSERT INTO kmsx (l_id, l_ywlb, l_jdfx, vc_km) OVERRIDING SYSTEM VALUE "
            "SELECT * FROM unnest($1::bigint[], $2::bigint[], $3::integer[], $4::text[])" },
        4 },
    { "zd", "字典",
        "SELECT vc_zdmc, vc_dm, vc_mc, l_xh FROM zd ORDER BY vc_zdmc COLLATE BINARY, vc_dm COLLATE BINARY",
        { "move_zd_rows",
            "DECLARE ql_rows NO SCROLL CURSOR FOR SELECT vc_zdmc, vc_dm, vc_mc, l_xh FROM zd "
            "ORDER BY vc_zdmc COLLATE \"C\", vc_dm COLLATE \"C\"" },
        { "move_zd",
            "INSERT INTO zd (vc_zdmc, vc_dm, vc_mc, l_xh) "
            "SELECT * FROM unnest($1::text[], $2::text[], $3::text[], $4::integer[])" },
        4 },
};

// The rows of each table of kTables, in its order, then the users.
const PgStatement kTargetCounts { "move_counts",
    "SELECT (SELECT count(*) FROM ywlb WHERE l_bh <> 0), (SELECT count(*) FROM kmdm), "
    "(SELECT count(*) FROM kmsx), (SELECT count(*) FROM zd), (SELECT count(*) FROM yh)" };
const PgStatement kNextRecordNumber { "move_kmsx_next",
    "SELECT setval(pg_get_serial_sequence('kmsx', 'l_id'), coalesce(max(l_id), 0) + 1, false) FROM kmsx" };
const PgStatement kTargetUsers { "move_yh_rows", "SELECT vc_yhdm, vc_yhmc FROM yh" };
// What each user's role may do on the server: the rights it uses, through
// the groups it inherits.
const PgStatement kServerRights { "move_rights",
    "SELECT y.vc_yhdm, r.rolcanlogin AND pg_has_role(r.oid, 'ql_view', 'USAGE'), "
    "pg_has_role(r.oid, 'ql_edit', 'USAGE'), pg_has_role(r.oid, 'ql_delete', 'USAGE') "
    "FROM yh y JOIN pg_roles r ON r.rolname = y.vc_yhdm" };

// The SHA-256 of a table's rows, each value marked as NULL or given with its
// length, so that no two different tables give the same bytes.
class TableDigest
{
public:
    void add(Value value)
    {
        if (!value) {
            m_hash.addData(QByteArrayView("N"));
            return;
        }
        m_hash.addData(QByteArray::number(qsizetype(value->size())) + ':');
        m_hash.addData(QByteArrayView(value->data(), qsizetype(value->size())));
    }
    void endRow()
    {
        m_hash.addData(QByteArrayView("\n"));
        ++m_rows;
    }
    qint64 rows() const { return m_rows; }
    std::pair<qint64, QByteArray> summary() const { return { m_rows, m_hash.result().toHex() }; }

private:
    QCryptographicHash m_hash { QCryptographicHash::Sha256 };
    qint64 m_rows = 0;
};

// A column of rows as one array parameter: a PostgreSQL array literal with
// every value quoted, so that no character of it can end the element.
class ArrayParam
{
public:
    void add(Value value)
    {
        m_text += m_text.size() > 1 ? "," : "";
        if (!value) {
            m_text += "NULL";
            return;
        }
        m_text += '"';
        for (const char c : *value) {
            if (c == '"' || c == '\\')
                m_text += '\\';
            m_text += c;
        }
        m_text += '"';
    }
    QByteArray take() { return std::exchange(m_text, QByteArray("{")) + '}'; }

private:
    QByteArray m_text { "{" };
};

using Summary = std::pair<qint64, QByteArray>; // rows, digest

PgLedgerMove::TableCheck checkOf(
    const char* table, const char* caption, const Summary& source, const Summary& target)
{
    return { QString::fromLatin1(table), QString::fromUtf8(caption), source.first, target.first,
        source.second, target.second };
}

// The rows of a few, digested in the order of their first values' bytes.
Summary digestOf(QList<QList<QByteArray>> rows)
{
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first() < b.first(); });
    TableDigest digest;
    for (const QList<QByteArray>& row : rows) {
        for (const QByteArray& value : row)
            digest.add(std::string_view(value.constData(), size_t(value.size())));
        digest.endRow();
    }
    return digest.summary();
}

QByteArray text(const QString& value)
{
    return value.toUtf8();
}

// The file's snapshot: every read of the move sees the file as it was at the
// first, however another program writes to it meanwhile.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(SqliteDatabase& db) : m_db(db) { m_db.exec("BEGIN"); }
    ~ReadSnapshot()
    {
        try {
            m_db.exec("ROLLBACK");
        } catch (const QlError&) {
            // A read transaction holds no change: ending it cannot lose one.
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SqliteDatabase& m_db;
};

} // namespace

PgLedgerMove::PgLedgerMove(
    SqliteDatabase& source, PgConnection& target, std::function<void(const QString&)> progress)
    : m_source(source), m_target(target), m_progress(std::move(progress))
{
}

PgLedgerMove::Outcome PgLedgerMove::run(PgAdministration::ExistingRole existing)
{
    PgSchema::checkSupported(m_target);
    const ReadSnapshot snapshot(m_source);
    requireSourceSound();
    Outcome outcome;
    m_target.begin();
    try {
        // Nobody writes to the tables while the ledger moves in; they read
        // them as they were.
        m_target.exec("LOCK TABLE ywlb, kmdm, kmsx, zd, yh IN EXCLUSIVE MODE");
        requireTargetEmpty();
        outcome.checks = copyTables();
        outcome.checks.append(copyUsers(existing, outcome.users));
        outcome.checks.append(checkRights(outcome.users));
        outcome.moved = std::all_of(outcome.checks.cbegin(), outcome.checks.cend(),
            [](const TableCheck& check) { return check.matches(); });
        if (outcome.moved)
            m_target.commit();
        else
            m_target.rollback();
    } catch (...) {
        m_target.rollback();
        throw;
    }
    return outcome;
}

void PgLedgerMove::requireSourceSound()
{
    if (const QString notice = BusinessRules::violationNotice(ServiceSchemaRules::violations(m_source));
        !notice.isEmpty())
        throw EDatabaseError(notice + QStringLiteral("\n改正后再迁移；服务器上未写入任何数据。"));
}

void PgLedgerMove::requireTargetEmpty()
{
    const PgResult counts = m_target.run(kTargetCounts);
    QStringList held;
    constexpr int kCopied = int(std::size(kTables));
    for (int i = 0; i <= kCopied; ++i) {
        const char* caption = i < kCopied ? kTables[i].caption : "用户";
        if (const qint64 rows = counts.integer(0, i); rows > 0)
            held.append(QStringLiteral("%1 %2 行").arg(QString::fromUtf8(caption)).arg(rows));
    }
    if (!held.isEmpty())
        throw EDatabaseError(
            QStringLiteral("数据库「%1」中已有数据（%2），不能迁入账套，未作任何改动。请指定一个新的数据库")
                .arg(QString::fromUtf8(PQdb(m_target.handle())), held.join(QStringLiteral("、"))));
}

QList<PgLedgerMove::TableCheck> PgLedgerMove::copyTables()
{
    QList<TableCheck> checks;
    for (const CopiedTable& table : kTables) {
        const QString caption = QString::fromUtf8(table.caption);
        TableDigest source;
        QList<ArrayParam> columns(table.columns);
        int pending = 0;
        const auto flush = [&] {
            QList<QByteArray> params;
            for (ArrayParam& column : columns)
                params.append(column.take());
            try {
                m_target.run(table.insert, params);
            } catch (const StorageError& error) {
                throw StorageError(error.kind(),
                    QStringLiteral("服务器拒绝了%1（%2）中的数据，未迁入任何数据：%3")
                        .arg(caption, QLatin1String(table.table), error.message()));
            }
            pending = 0;
        };
        qint64 reported = -1;
        const auto report = [&] {
            if (m_progress && reported != source.rows())
                m_progress(QStringLiteral("已复制%1 %2 行").arg(caption).arg(source.rows()));
            reported = source.rows();
        };
        SqliteStatement rows(m_source, table.source);
        while (rows.step()) {
            for (int column = 0; column < table.columns; ++column) {
                const Value value = rows.columnIsNull(column) ? Value() : Value(rows.columnUtf8(column));
                source.add(value);
                columns[column].add(value);
            }
            source.endRow();
            if (++pending == kBatch) {
                flush();
                if (source.rows() % (20 * kBatch) == 0)
                    report();
            }
        }
        if (pending > 0)
            flush();
        report();

        TableDigest target;
        m_target.forEachBatch(table.target, {}, kBatch, [&target, &table](const PgResult& batch) {
            for (int row = 0; row < batch.rows(); ++row) {
                for (int column = 0; column < table.columns; ++column)
                    target.add(batch.isNull(row, column) ? Value() : Value(batch.utf8(row, column)));
                target.endRow();
            }
        });
        checks.append(checkOf(table.table, table.caption, source.summary(), target.summary()));
    }
    // New records go on from the highest number moved.
    m_target.run(kNextRecordNumber);
    return checks;
}

PgLedgerMove::TableCheck PgLedgerMove::copyUsers(
    PgAdministration::ExistingRole existing, QList<MovedUser>& users)
{
    SqliteStatement rows(m_source,
        "SELECT y.vc_yhdm, y.vc_yhmc, coalesce(q.l_qx, 0), y.l_gly, y.l_ty FROM yh y "
        "LEFT JOIN yhqx q ON q.vc_yhdm = y.vc_yhdm AND q.vc_ckmc = ?1 ORDER BY y.vc_yhdm");
    rows.bind(1, StoredBusinessService::kKmsxwhWindow);
    while (rows.step()) {
        MovedUser user;
        user.code = rows.columnText(0);
        user.role = foldedUserName(user.code);
        user.name = rows.columnText(1);
        // A user who may not view the records (the right withheld, or the
        // user disabled) becomes a role that cannot read the ledger.
        const qint64 rights = rows.columnInt(2);
        user.memberships = int(rights & 3) | (rows.columnInt(3) != 0 ? PgAdministration::kAdministrator : 0);
        user.disabled = rows.columnInt(4) != 0;
        user.viewWithheld = (rights & kViewWithheld) != 0;
        user.grant = user.disabled || user.viewWithheld ? -1 : int(rights & 3);
        const qsizetype bytes = text(user.role).size();
        if (bytes == 0 || bytes > kMaxRoleBytes)
            throw EDatabaseError(
                QStringLiteral("用户代码「%1」不能作为服务器的登录角色名（须有 1 到 %2 个字节），"
                               "未迁入任何数据。请先在本机为其改用较短的代码")
                    .arg(user.code)
                    .arg(kMaxRoleBytes));
        users.append(user);
    }
    PgAdministration administration(m_target);
    QList<QList<QByteArray>> sourceRows;
    for (MovedUser& user : users) {
        // The file's password hash is of no use to the server: the role
        // gets none, and the person cannot sign in until one is set.
        user.change = administration.addPerson(user.role, user.name, QString(), user.memberships, existing);
        if (user.change != RoleChange::Kept) {
            const QByteArray role = administration.identifier(user.role);
            if (user.viewWithheld)
                m_target.exec("REVOKE ql_view FROM " + role);
            if (user.disabled)
                m_target.exec("ALTER ROLE " + role + " NOLOGIN");
        }
        sourceRows.append({ text(user.role), text(user.name) });
    }
    QList<QList<QByteArray>> targetRows;
    const PgResult stored = m_target.run(kTargetUsers);
    for (int row = 0; row < stored.rows(); ++row)
        targetRows.append({ text(stored.text(row, 0)), text(stored.text(row, 1)) });
    if (m_progress)
        m_progress(QStringLiteral("已复制用户 %1 位").arg(users.size()));
    return checkOf("yh", "用户", digestOf(sourceRows), digestOf(targetRows));
}

PgLedgerMove::TableCheck PgLedgerMove::checkRights(QList<MovedUser>& users)
{
    QHash<QString, int> serverGrant;
    const PgResult rights = m_target.run(kServerRights);
    for (int row = 0; row < rights.rows(); ++row) {
        const auto yes = [&rights, row](int column) { return rights.utf8(row, column) == "t"; };
        serverGrant.insert(rights.text(row, 0), !yes(1) ? -1 : (yes(2) ? 1 : 0) | (yes(3) ? 2 : 0));
    }
    // A role kept as it was has the rights it had: they are reported, not
    // compared.
    QList<QList<QByteArray>> sourceRows;
    QList<QList<QByteArray>> targetRows;
    for (MovedUser& user : users) {
        user.serverGrant = serverGrant.value(user.role, -1);
        if (user.change == RoleChange::Kept)
            continue;
        sourceRows.append({ text(user.role), QByteArray::number(user.grant) });
        if (serverGrant.contains(user.role))
            targetRows.append({ text(user.role), QByteArray::number(user.serverGrant) });
    }
    return checkOf("yhqx", "用户权限", digestOf(sourceRows), digestOf(targetRows));
}
