#include "host/service/sqlite/SqliteStorage.h"

#include "host/service/sqlite/RecordSetResult.h"
#include "host/service/sqlite/ServiceSchemaRules.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QStringDecoder>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <algorithm>

#include <sqlite3.h>

SqliteStorage::SqliteStorage(std::unique_ptr<SqliteDatabase> db) : m_db(std::move(db))
{
}

// Defined here, where SqliteDatabase is a complete type, as the unique_ptr needs in order to
// delete it.
SqliteStorage::~SqliteStorage() = default;

QList<qint64> SqliteStorage::listCategories(RecordsetXmlWriter& out)
{
    // SQLite keeps whatever bytes another program gave it as text.
    QList<qint64> unreadable;
    SqliteStatement names(*m_db, "SELECT l_bh, vc_mc FROM ywlb ORDER BY l_bh");
    while (names.step()) {
        const std::string_view name = names.columnUtf8(1);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding runs only when the result becomes a QString, so decoded has to be made
        // before hasError is asked. Stateless makes a character cut off at the end count as an
        // error too.
        const QString decoded = decoder.decode(QByteArrayView(name.data(), qsizetype(name.size())));
        if (decoder.hasError())
            unreadable.append(names.columnInt(0));
    }
    QStringList numbers;
    for (const qint64 number : unreadable)
        numbers.append(QString::number(number));
    // The unreadable numbers go in as one JSON array, so the SQL stays the same however many there
    // are: 3 and 7 become [3,7], and none becomes [], which excludes nothing.
    SqliteStatement query(*m_db,
        "SELECT l_bh, vc_mc FROM ywlb WHERE l_bh NOT IN (SELECT value FROM json_each(?1)) ORDER BY l_bh");
    query.bind(1, QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'));
    writeRows(query, { ResultColumn::Int, ResultColumn::Text }, out);
    return unreadable;
}

namespace {

// The records with their category's and account's names. Every record's
// account is in the chart (a foreign key), so the join with it loses none.
// Each account is looked up in the index that holds its name beside its
// code: one probe, where the key's index would lead on to the table.
// Every record's account is in the chart (a foreign key), so the join with
// it loses none. Each account is looked up in the index that holds its name
// beside its code: one probe, where the key's index would lead on to the
// table. The record's version (l_bb) comes last.
constexpr const char* kRecordRows
    = "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc, k.l_bb FROM kmsx k "
      "JOIN ywlb y ON y.l_bh = k.l_ywlb "
      "JOIN kmdm a INDEXED BY kmdm_km_name ON a.vc_km = k.vc_km ";
constexpr std::initializer_list<ResultColumn> kRecordColumns = { ResultColumn::Int, ResultColumn::Int,
    ResultColumn::Text, ResultColumn::Text, ResultColumn::Text, ResultColumn::Int };

} // namespace

QStringList SqliteStorage::listRecords(qint64 ywlb, RecordsetXmlWriter& out)
{
    // Category 0 stands for every category.
    const QByteArray sql = QByteArray(kRecordRows)
        + (ywlb == 0 ? "ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km"
                     : "WHERE k.l_ywlb = ?1 ORDER BY k.l_jdfx, k.vc_km");
    SqliteStatement query(*m_db, sql.constData());
    if (ywlb != 0)
        query.bind(1, ywlb);
    QStringList repaired;
    writeRows(query, kRecordColumns, out, &repaired, 2);
    return repaired;
}

qsizetype SqliteStorage::listRecordPage(qint64 ywlb, const std::optional<FilterKey>& after, qsizetype limit,
    RecordsetXmlWriter& out, FilterKey& last, QStringList& repaired)
{
    // The page goes on from the key of the one before in the order of the
    // key's index: each page a short query of its own, so that nothing is
    // held open between pages.
    QByteArray sql(kRecordRows);
    if (ywlb == 0)
        sql += after ? "WHERE (k.l_ywlb, k.l_jdfx, k.vc_km) > (?2, ?3, ?4) " : "";
    else
        sql += after ? "WHERE k.l_ywlb = ?1 AND (k.l_jdfx, k.vc_km) > (?3, ?4) " : "WHERE k.l_ywlb = ?1 ";
    sql += ywlb == 0 ? "ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km LIMIT ?5"
                     : "ORDER BY k.l_jdfx, k.vc_km LIMIT ?5";
    SqliteStatement query(*m_db, sql.constData());
    if (ywlb != 0)
        query.bind(1, ywlb);
    if (after) {
        if (ywlb == 0)
            query.bind(2, after->ywlb);
        query.bind(3, after->jdfx).bind(4, after->km);
    }
    query.bind(5, qint64(limit));
    std::string lastCode;
    const qsizetype rows
        = writeRows(query, kRecordColumns, out, &repaired, 2, [&](const SqliteStatement& row) {
              last.ywlb = row.columnInt(0);
              last.jdfx = row.columnInt(1);
              lastCode.assign(row.columnUtf8(2));
          });
    last.km = QString::fromUtf8(lastCode.data(), qsizetype(lastCode.size()));
    return rows;
}

qint64 SqliteStorage::countRecords(qint64 ywlb)
{
    SqliteStatement query(
        *m_db, ywlb == 0 ? "SELECT count(*) FROM kmsx" : "SELECT count(*) FROM kmsx WHERE l_ywlb = ?1");
    if (ywlb != 0)
        query.bind(1, ywlb);
    return query.step() ? query.columnInt(0) : 0;
}

QList<BusinessRules::Violation> SqliteStorage::ruleViolations()
{
    // Read again only when the database changed since: another connection's
    // commit changes its data version, this one's own writes its count of
    // changes.
    SqliteStatement version(*m_db, "PRAGMA data_version");
    const qint64 dataVersion = version.step() ? version.columnInt(0) : -1;
    const qint64 changes = sqlite3_total_changes64(m_db->handle());
    if (!m_violations || m_violationsSeenAt != std::pair { dataVersion, changes }) {
        m_violations = ServiceSchemaRules::violations(*m_db);
        m_violationsSeenAt = { dataVersion, changes };
    }
    return *m_violations;
}

void SqliteStorage::listAccounts(RecordsetXmlWriter& out)
{
    SqliteStatement query(*m_db, "SELECT vc_km, vc_kmmc FROM kmdm ORDER BY vc_km");
    writeRows(query, { ResultColumn::Text, ResultColumn::Text }, out);
}

void SqliteStorage::readRecord(const FilterKey& key, RecordsetXmlWriter& out)
{
    SqliteStatement query(*m_db,
        "SELECT l_ywlb, l_jdfx, vc_km, l_bb FROM kmsx "
        "WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    query.bind(1, key.ywlb).bind(2, key.jdfx).bind(3, key.km);
    writeRows(query, { ResultColumn::Int, ResultColumn::Int, ResultColumn::Text, ResultColumn::Int }, out);
}

bool SqliteStorage::categoryExists(qint64 number)
{
    SqliteStatement query(*m_db, "SELECT 1 FROM ywlb WHERE l_bh = ?1");
    return query.bind(1, number).step();
}

bool SqliteStorage::accountExists(const QString& code)
{
    SqliteStatement query(*m_db, "SELECT 1 FROM kmdm WHERE vc_km = ?1");
    return query.bind(1, code).step();
}

std::optional<qint64> SqliteStorage::findRecord(const FilterKey& key)
{
    SqliteStatement query(*m_db, "SELECT l_id FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    if (!query.bind(1, key.ywlb).bind(2, key.jdfx).bind(3, key.km).step())
        return std::nullopt;
    return query.columnInt(0);
}

std::optional<qint64> SqliteStorage::recordVersion(const FilterKey& key)
{
    SqliteStatement query(*m_db, "SELECT l_bb FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    if (!query.bind(1, key.ywlb).bind(2, key.jdfx).bind(3, key.km).step())
        return std::nullopt;
    return query.columnInt(0);
}

void SqliteStorage::listLog(const LogFilter& filter, RecordsetXmlWriter& out)
{
    SqliteStatement query(*m_db,
        "SELECT l_id, vc_sj, vc_yh, vc_jsj, vc_dz, vc_dx, coalesce(vc_jz, ''), coalesce(vc_xz, '') FROM czrz "
        "WHERE (?1 = '' OR vc_sj >= ?1) AND (?2 = '' OR vc_sj < date(?2, '+1 day')) "
        "AND (?3 = '' OR vc_yh = ?3) AND (?4 = '' OR vc_dz = ?4) ORDER BY l_id DESC");
    query.bind(1, filter.from).bind(2, filter.to).bind(3, filter.user).bind(4, filter.action);
    using C = ResultColumn;
    writeRows(query, { C::Int, C::Text, C::Text, C::Text, C::Text, C::Text, C::Text, C::Text }, out);
}

std::optional<LoggedChange> SqliteStorage::lastChange(const FilterKey& key)
{
    // Newest first: the change asked about is recent, so the scan of the
    // log's key ends soon.
    SqliteStatement query(*m_db,
        "SELECT vc_yh, vc_sj, vc_dz FROM czrz WHERE vc_dx = '科目筛选' AND (vc_jz = ?1 OR vc_xz = ?1) "
        "ORDER BY l_id DESC LIMIT 1");
    if (!query.bind(1, logText(key)).step())
        return std::nullopt;
    return LoggedChange { query.columnText(0), query.columnText(1), query.columnText(2) };
}

std::optional<int> SqliteStorage::formGrant(const QString& user, const QString& windowName)
{
    SqliteStatement query(*m_db,
        "SELECT coalesce((SELECT l_qx FROM yhqx WHERE vc_yhdm = ?1 AND vc_ckmc = ?2), 0) "
        "FROM yh WHERE vc_yhdm = ?1");
    if (!query.bind(1, user).bind(2, windowName).step())
        return std::nullopt;
    // Bit 2 withholds viewing (SqliteStoragePeople): it is no right of the
    // window's.
    return int(query.columnInt(0) & 3);
}

// One reserved name reads the users from yh; other names select their entries in zd, and a name
// without entries adds nothing. Rows are appended in pairs to both lists, which are not cleared
// first.
void SqliteStorage::dictionary(const QString& name, QStringList& codes, QStringList& captions)
{
    const bool users = name == QStringLiteral("用户列表");
    SqliteStatement query(*m_db,
        users ? "SELECT vc_yhdm, vc_yhmc FROM yh ORDER BY vc_yhdm"
              : "SELECT vc_dm, vc_mc FROM zd WHERE vc_zdmc = ?1 ORDER BY l_xh, vc_dm");
    if (!users)
        query.bind(1, name);
    while (query.step()) {
        codes.append(query.columnText(0));
        captions.append(query.columnText(1));
    }
}

// Midnight on 1 January 1900 is Julian day 2415020.5 and gives 2.0; the fraction is the local time
// of day, 18:00 being .75.
double SqliteStorage::databaseDate()
{
    // Julian day 2415018.5 is 30 December 1899, day 0 of an OLE date.
    SqliteStatement query(*m_db, "SELECT julianday('now', 'localtime') - 2415018.5");
    if (!query.step())
        throw SqliteError(0, QStringLiteral("数据库没有回答当前日期"));
    return query.columnDouble(0);
}

void SqliteStorage::begin()
{
    // A connection that has just committed leaves the file free a moment
    // before it takes it again, so that the writers waiting on it (which try
    // again at shorter intervals) get their turn between its transactions.
    if (m_depth == 0 && m_lastCommit.isValid()) {
        if (const qint64 since = m_lastCommit.nsecsElapsed() / 1000; since < kTurnMicroseconds)
            QThread::usleep(ulong(kTurnMicroseconds - since));
    }
    // IMMEDIATE takes the write lock at once, so two writers never deadlock
    // upgrading a read lock.
    SqliteStatement(*m_db, m_depth == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT nested").run();
    ++m_depth;
}

void SqliteStorage::commit()
{
    // Counted down once done: a commit that fails leaves the transaction
    // open, for the rollback that follows.
    SqliteStatement(*m_db, m_depth == 1 ? "COMMIT" : "RELEASE nested").run();
    if (--m_depth == 0)
        m_lastCommit.start();
}

void SqliteStorage::rollback() noexcept
{
    try {
        if (m_depth > 1) {
            SqliteStatement(*m_db, "ROLLBACK TO nested").run();
            SqliteStatement(*m_db, "RELEASE nested").run();
        } else {
            m_db->exec("ROLLBACK");
        }
    } catch (const SqliteError&) {
        // SQLite may have rolled back already (a failed commit, a full disk).
    }
    m_depth = std::max(0, m_depth - 1);
}

qint64 SqliteStorage::insertRecord(const FilterKey& key)
{
    // The temporary statement lives until the end of this expression. The row id is the
    // connection's latest, so it is read before anything else can insert.
    SqliteStatement(*m_db, "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (?1, ?2, ?3)")
        .bind(1, key.ywlb)
        .bind(2, key.jdfx)
        .bind(3, key.km)
        .run();
    return m_db->lastInsertRowId();
}

// A version of -1 matches every record: versions start at 0.
bool SqliteStorage::updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version)
{
    SqliteStatement(*m_db,
        "UPDATE kmsx SET l_jdfx = ?1, vc_km = ?2 "
        "WHERE l_ywlb = ?3 AND l_jdfx = ?4 AND vc_km = ?5 AND (?6 < 0 OR l_bb = ?6)")
        .bind(1, now.jdfx)
        .bind(2, now.km)
        .bind(3, old.ywlb)
        .bind(4, old.jdfx)
        .bind(5, old.km)
        .bind(6, version.value_or(-1))
        .run();
    return m_db->changes() > 0;
}

bool SqliteStorage::deleteRecord(const FilterKey& key, std::optional<qint64> version)
{
    SqliteStatement(
        *m_db, "DELETE FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3 AND (?4 < 0 OR l_bb = ?4)")
        .bind(1, key.ywlb)
        .bind(2, key.jdfx)
        .bind(3, key.km)
        .bind(4, version.value_or(-1))
        .run();
    return m_db->changes() > 0;
}

// An absent value goes in as the empty text, which the log keeps as NULL.
void SqliteStorage::logRecordChange(const QString& user, const QString& action,
    const std::optional<FilterKey>& before, const std::optional<FilterKey>& after)
{
    logChange(user, action, QStringLiteral("科目筛选"), before ? logText(*before) : QString(),
        after ? logText(*after) : QString());
}

void SqliteStorage::logPeopleChange(const QString& user, const QString& action, const QString& person,
    const QString& before, const QString& after)
{
    logChange(user, action, QStringLiteral("操作员 ") + person, before, after);
}

void SqliteStorage::logChange(const QString& user, const QString& action, const QString& object,
    const QString& before, const QString& after)
{
    SqliteStatement(*m_db,
        "INSERT INTO czrz (vc_sj, vc_yh, vc_jsj, vc_dz, vc_dx, vc_jz, vc_xz) "
        "VALUES (datetime('now', 'localtime'), ?1, ?2, ?3, ?4, nullif(?5, ''), nullif(?6, ''))")
        .bind(1, user)
        .bind(2, QSysInfo::machineHostName())
        .bind(3, action)
        .bind(4, object)
        .bind(5, before)
        .bind(6, after)
        .run();
}
