/*
 * Runs the lists, lookups and edits of the business data as named SQL statements on one connection
 * that the storage owns. Lists go from the result straight into a recordset writer; lookups answer
 * an optional or a bool, so that a missing row is no error. Edits find a record by its three-part
 * key (l_ywlb, l_jdfx, vc_km) and, when the caller gives one, its version. The edits open no
 * transaction themselves: a caller who wants several to succeed or fail together puts them between
 * `begin` and `commit`.
 */
#include "host/service/postgres/PgStorage.h"

#include "host/service/StoredBusinessService.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"
#include "platform/core/data/RecordsetXml.h"

namespace {

using P = PgConnection;

// How a result column is written: as a number, or as the UTF-8 bytes the server sent, with no
// QString in between.
enum class Column { Int, Text };

// Columns are matched by position alone, so the list must follow the order and types of the
// SELECT. Changing a query means changing the list at its call as well. An empty result writes no
// row.
void writeRows(const PgResult& rows, std::initializer_list<Column> columns, RecordsetXmlWriter& out)
{
    const int count = rows.rows();
    for (int row = 0; row < count; ++row) {
        out.beginRow();
        int i = 0;
        for (const Column column : columns) {
            if (column == Column::Int)
                out.addInt(rows.integer(row, i));
            else
                out.addUtf8(rows.utf8(row, i));
            ++i;
        }
        out.endRow();
    }
}

const PgStatement kCategories { "ywlb_list", "SELECT l_bh, vc_mc FROM ywlb ORDER BY l_bh" };
// A cursor, so that the whole table need not be held in memory at once. The joins are inner: a
// record appears only if both its category and its account exist.
const PgStatement kAllRecords { "kmsx_list_all",
    "DECLARE ql_rows NO SCROLL CURSOR FOR "
    "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc, k.l_bb FROM kmsx k JOIN ywlb y ON y.l_bh = "
    "k.l_ywlb "
    "JOIN kmdm a ON a.vc_km = k.vc_km ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km" };
const PgStatement kCategoryRecords { "kmsx_list",
    "DECLARE ql_rows NO SCROLL CURSOR FOR "
    "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc, k.l_bb FROM kmsx k JOIN ywlb y ON y.l_bh = "
    "k.l_ywlb "
    "JOIN kmdm a ON a.vc_km = k.vc_km WHERE k.l_ywlb = $1::bigint ORDER BY k.l_jdfx, k.vc_km" };
const PgStatement kAccounts { "kmdm_list", "SELECT vc_km, vc_kmmc FROM kmdm ORDER BY vc_km" };
// Rows per FETCH of a list: small enough that a batch is written while the
// server sends the next, large enough that round trips do not count.
constexpr int kListBatch = 5000;
// Shared by the four page queries, so that their columns stay alike. The first three columns are
// the record's key, which listRecordPage reads back by position.
#define QL_RECORD_ROWS                                                                                       \
    "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc, k.l_bb FROM kmsx k JOIN ywlb y ON y.l_bh = "    \
    "k.l_ywlb "                                                                                              \
    "JOIN kmdm a ON a.vc_km = k.vc_km "
const PgStatement kAllFirstPage { "kmsx_page_all_first",
    QL_RECORD_ROWS "ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km LIMIT $1::bigint" };
// The row comparison goes column by column: after (2, 1, '1001') come the later codes of (2, 1),
// then (2, 2), then category 3. ORDER BY must name the same columns in the same order, or pages
// would skip or repeat records.
const PgStatement kAllNextPage { "kmsx_page_all",
    QL_RECORD_ROWS "WHERE (k.l_ywlb, k.l_jdfx, k.vc_km) > ($1::bigint, $2::integer, $3::text) "
                   "ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km LIMIT $4::bigint" };
const PgStatement kCategoryFirstPage { "kmsx_page_first",
    QL_RECORD_ROWS "WHERE k.l_ywlb = $1::bigint ORDER BY k.l_jdfx, k.vc_km LIMIT $2::bigint" };
// The category is fixed here, so the comparison needs only the other two parts of the key.
const PgStatement kCategoryNextPage { "kmsx_page",
    QL_RECORD_ROWS "WHERE k.l_ywlb = $1::bigint AND (k.l_jdfx, k.vc_km) > ($2::integer, $3::text) "
                   "ORDER BY k.l_jdfx, k.vc_km LIMIT $4::bigint" };
#undef QL_RECORD_ROWS
const PgStatement kCountAll { "kmsx_count_all", "SELECT count(*) FROM kmsx" };
const PgStatement kCountCategory { "kmsx_count", "SELECT count(*) FROM kmsx WHERE l_ywlb = $1::bigint" };
const PgStatement kRecord { "kmsx_item",
    "SELECT l_ywlb, l_jdfx, vc_km, l_bb FROM kmsx WHERE l_ywlb = $1::bigint AND l_jdfx = $2::integer AND "
    "vc_km = $3::text" };
const PgStatement kRecordId { "kmsx_find",
    "SELECT l_id FROM kmsx WHERE l_ywlb = $1::bigint AND l_jdfx = $2::integer AND vc_km = $3::text" };
const PgStatement kCategory { "ywlb_exists", "SELECT 1 FROM ywlb WHERE l_bh = $1::bigint" };
const PgStatement kAccount { "kmdm_exists", "SELECT 1 FROM kmdm WHERE vc_km = $1::text" };
// Asks about the connection's own user. UPDATE is tested on the two columns that kUpdate sets,
// since a right may be granted by column.
const PgStatement kGrant { "kmsx_grant",
    "SELECT has_table_privilege('kmsx', 'INSERT') AND has_column_privilege('kmsx', 'l_jdfx', 'UPDATE') "
    "AND has_column_privilege('kmsx', 'vc_km', 'UPDATE'), "
    "has_table_privilege('kmsx', 'DELETE')" };
// The exact code breaks ties between codes that differ only in case, which keeps the order stable.
const PgStatement kUsers { "yh_list", "SELECT vc_yhdm, vc_yhmc FROM yh ORDER BY lower(vc_yhdm), vc_yhdm" };
const PgStatement kDictionary { "zd_list",
    "SELECT vc_dm, vc_mc FROM zd WHERE vc_zdmc = $1::text ORDER BY l_xh, vc_dm" };
// 25569 is 1 January 1970 as an OLE date; LOCALTIMESTAMP is the server's
// local clock time, which extract() counts as if it were UTC.
const PgStatement kNow { "now", "SELECT extract(epoch FROM localtimestamp)::float8 / 86400 + 25569" };
const PgStatement kInsert { "kmsx_insert",
    "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES ($1::bigint, $2::integer, $3::text) RETURNING l_id" };
// A version of -1 matches every record: versions start at 0. At READ
// COMMITTED an UPDATE or DELETE that waited for another writer's row lock
// tests the row as that writer left it, so of two edits of one version only
// the first matches.
const PgStatement kUpdate { "kmsx_update",
    "UPDATE kmsx SET l_jdfx = $1::integer, vc_km = $2::text "
    "WHERE l_ywlb = $3::bigint AND l_jdfx = $4::integer AND vc_km = $5::text "
    "AND ($6::bigint < 0 OR l_bb = $6::bigint)" };
// The version test is that of kUpdate: a negative number deletes whatever version is stored.
const PgStatement kDelete { "kmsx_delete",
    "DELETE FROM kmsx WHERE l_ywlb = $1::bigint AND l_jdfx = $2::integer AND vc_km = $3::text "
    "AND ($4::bigint < 0 OR l_bb = $4::bigint)" };
const PgStatement kVersion { "kmsx_version",
    "SELECT l_bb FROM kmsx WHERE l_ywlb = $1::bigint AND l_jdfx = $2::integer AND vc_km = $3::text" };
// An empty parameter switches its condition off; nullif makes an empty date null before the cast,
// which would refuse it. The last day counts in full: with an end on the 31st, rows before
// midnight at the start of the 1st match. The newest entry comes first.
const PgStatement kLog { "czrz_list",
    "SELECT l_id, to_char(dt_sj, 'YYYY-MM-DD HH24:MI:SS'), vc_yh, vc_jsj, vc_dz, vc_dx, coalesce(vc_jz, ''), "
    "coalesce(vc_xz, '') FROM czrz "
    "WHERE (nullif($1::text, '') IS NULL OR dt_sj >= nullif($1::text, '')::date) "
    "AND (nullif($2::text, '') IS NULL OR dt_sj < nullif($2::text, '')::date + 1) "
    "AND ($3::text = '' OR vc_yh = $3::text) AND ($4::text = '' OR vc_dz = $4::text) ORDER BY l_id DESC" };
// Through the owner's function: the log is the administrator's to read.
const PgStatement kLastChange { "czrz_last", "SELECT who, at, action FROM ql_last_change($1::text)" };
const PgStatement kLogPeople { "czrz_people",
    "SELECT ql_log_people($1::text, $2::text, $3::text, $4::text)" };

} // namespace

PgStorage::PgStorage(std::unique_ptr<PgConnection> db) : m_db(std::move(db))
{
}

// Defined here, where PgConnection is a complete type, as unique_ptr needs to delete it.
PgStorage::~PgStorage() = default;

QList<qint64> PgStorage::listCategories(RecordsetXmlWriter& out)
{
    writeRows(m_db->run(kCategories), { Column::Int, Column::Text }, out);
    return {};
}

QStringList PgStorage::listRecords(qint64 ywlb, RecordsetXmlWriter& out)
{
    // Category 0 stands for every category.
    const auto write = [&out](const PgResult& rows) {
        // Both cursor queries select these six columns, so one writer serves them.
        writeRows(
            rows, { Column::Int, Column::Int, Column::Text, Column::Text, Column::Text, Column::Int }, out);
    };
    if (ywlb == 0)
        m_db->forEachBatch(kAllRecords, {}, kListBatch, write);
    else
        m_db->forEachBatch(kCategoryRecords, { P::param(ywlb) }, kListBatch, write);
    // The server holds only valid text: nothing to repair.
    return {};
}

// Answers the number of rows written, at most `limit`. The caller passes `last` back as `after` to
// get the next page; without `after` the list starts from the top.
qsizetype PgStorage::listRecordPage(qint64 ywlb, const std::optional<FilterKey>& after, qsizetype limit,
    RecordsetXmlWriter& out, FilterKey& last, QStringList&)
{
    // Each page a query of its own from the key of the one before, so that
    // no cursor or transaction stays open between pages.
    const QByteArray rows = P::param(qint64(limit));
    // Within one category `ywlb` decides and `after->ywlb` is not looked at. Parameters follow the
    // numbering of each statement, so the row limit comes last in all four.
    const PgResult page = ywlb == 0
        ? (after ? m_db->run(
               kAllNextPage, { P::param(after->ywlb), P::param(after->jdfx), P::param(after->km), rows })
                 : m_db->run(kAllFirstPage, { rows }))
        : (after ? m_db->run(
               kCategoryNextPage, { P::param(ywlb), P::param(after->jdfx), P::param(after->km), rows })
                 : m_db->run(kCategoryFirstPage, { P::param(ywlb), rows }));
    writeRows(page, { Column::Int, Column::Int, Column::Text, Column::Text, Column::Text, Column::Int }, out);
    const int count = page.rows();
    // An empty page leaves `last` as it was.
    if (count > 0) {
        last.ywlb = page.integer(count - 1, 0);
        last.jdfx = page.integer(count - 1, 1);
        const std::string_view code = page.utf8(count - 1, 2);
        last.km = QString::fromUtf8(code.data(), qsizetype(code.size()));
    }
    // The server holds only valid text: nothing to repair.
    return count;
}

qint64 PgStorage::countRecords(qint64 ywlb)
{
    // count(*) answers one row even for an empty table, so reading row 0 needs no check.
    const PgResult count = ywlb == 0 ? m_db->run(kCountAll) : m_db->run(kCountCategory, { P::param(ywlb) });
    return count.integer(0, 0);
}

QList<BusinessRules::Violation> PgStorage::ruleViolations()
{
    return PgSchema::violations(*m_db);
}

void PgStorage::listAccounts(RecordsetXmlWriter& out)
{
    writeRows(m_db->run(kAccounts), { Column::Text, Column::Text }, out);
}

// Writes one row with the version as its last column, or none when no record has this key.
void PgStorage::readRecord(const FilterKey& key, RecordsetXmlWriter& out)
{
    writeRows(m_db->run(kRecord, { P::param(key.ywlb), P::param(key.jdfx), P::param(key.km) }),
        { Column::Int, Column::Int, Column::Text, Column::Int }, out);
}

bool PgStorage::categoryExists(qint64 number)
{
    return m_db->run(kCategory, { P::param(number) }).rows() > 0;
}

bool PgStorage::accountExists(const QString& code)
{
    return m_db->run(kAccount, { P::param(code) }).rows() > 0;
}

std::optional<qint64> PgStorage::findRecord(const FilterKey& key)
{
    const PgResult found = m_db->run(kRecordId, { P::param(key.ywlb), P::param(key.jdfx), P::param(key.km) });
    if (found.rows() == 0)
        return std::nullopt;
    return found.integer(0, 0);
}

// Empty when the record is gone, which lets a caller tell a deleted record from a changed one
// after an edit matched nothing.
std::optional<qint64> PgStorage::recordVersion(const FilterKey& key)
{
    const PgResult found = m_db->run(kVersion, { P::param(key.ywlb), P::param(key.jdfx), P::param(key.km) });
    if (found.rows() == 0)
        return std::nullopt;
    return found.integer(0, 0);
}

void PgStorage::listLog(const LogFilter& filter, RecordsetXmlWriter& out)
{
    const PgResult rows = m_db->run(
        kLog, { P::param(filter.from), P::param(filter.to), P::param(filter.user), P::param(filter.action) });
    writeRows(rows,
        { Column::Int, Column::Text, Column::Text, Column::Text, Column::Text, Column::Text, Column::Text,
            Column::Text },
        out);
}

std::optional<LoggedChange> PgStorage::lastChange(const FilterKey& key)
{
    const PgResult found = m_db->run(kLastChange, { P::param(logText(key)) });
    // A row with a null first column also means that no change was found.
    if (found.rows() == 0 || found.isNull(0, 0))
        return std::nullopt;
    return LoggedChange { found.text(0, 0), found.text(0, 1), found.text(0, 2) };
}

// Answers a sum of bits: 1 for adding and editing, 2 for deleting. A user with both gets 3, one
// who may only read gets 0. The user argument is not used, as the server judges the user
// connected.
std::optional<int> PgStorage::formGrant(const QString& /*user*/, const QString& windowName)
{
    // The server holds rights on the filter records only; other windows
    // have none here.
    if (windowName.compare(StoredBusinessService::kKmsxwhWindow, Qt::CaseInsensitive) != 0)
        return 0;
    const PgResult grant = m_db->run(kGrant);
    return (grant.utf8(0, 0) == "t" ? 1 : 0) | (grant.utf8(0, 1) == "t" ? 2 : 0);
}

// Both queries give code and caption in that order, so the two lists grow in step and share their
// indexes. Rows are appended to what the lists already hold.
void PgStorage::dictionary(const QString& name, QStringList& codes, QStringList& captions)
{
    const PgResult rows
        = name == QStringLiteral("用户列表") ? m_db->run(kUsers) : m_db->run(kDictionary, { P::param(name) });
    for (int row = 0; row < rows.rows(); ++row) {
        codes.append(rows.text(row, 0));
        captions.append(rows.text(row, 1));
    }
}

// Whole days with the time as a fraction: noon on 2 January 1970 is 129600 seconds, so 1.5 + 25569
// = 25570.5.
double PgStorage::databaseDate()
{
    return m_db->run(kNow).real(0, 0);
}

void PgStorage::begin()
{
    m_db->begin();
}

void PgStorage::commit()
{
    m_db->commit();
}

// Being noexcept, it can run while another error is handled; an exception leaving it would end the
// program.
void PgStorage::rollback() noexcept
{
    m_db->rollback();
}

// Answers the new record's l_id, from the RETURNING clause.
qint64 PgStorage::insertRecord(const FilterKey& key)
{
    return m_db->run(kInsert, { P::param(key.ywlb), P::param(key.jdfx), P::param(key.km) }).integer(0, 0);
}

// `old` finds the record and `now` gives its new direction and code; `now.ywlb` is ignored, so an
// edit cannot move a record to another category. With no version, -1 is sent and any version
// matches. False means that no row had both this key and this version.
bool PgStorage::updateRecord(const FilterKey& old, const FilterKey& now, std::optional<qint64> version)
{
    return m_db->run(kUpdate,
                   { P::param(now.jdfx), P::param(now.km), P::param(old.ywlb), P::param(old.jdfx),
                       P::param(old.km), P::param(version.value_or(-1)) })
               .changes()
        > 0;
}

bool PgStorage::deleteRecord(const FilterKey& key, std::optional<qint64> version)
{
    return m_db->run(kDelete,
                   { P::param(key.ywlb), P::param(key.jdfx), P::param(key.km),
                       P::param(version.value_or(-1)) })
               .changes()
        > 0;
}

void PgStorage::logRecordChange(
    const QString&, const QString&, const std::optional<FilterKey>&, const std::optional<FilterKey>&)
{
}

void PgStorage::logPeopleChange(const QString& /*user*/, const QString& action, const QString& person,
    const QString& before, const QString& after)
{
    logPeopleChange(*m_db, action, person, before, after);
}

// The entry is written on the connection given, so inside an open transaction it is kept or undone
// with the rest of that transaction.
void PgStorage::logPeopleChange(PgConnection& db, const QString& action, const QString& person,
    const QString& before, const QString& after)
{
    db.run(kLogPeople, { P::param(action), P::param(person), P::param(before), P::param(after) });
}
