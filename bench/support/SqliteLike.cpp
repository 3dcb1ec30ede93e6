/*
 * Loads the records into a private in-memory table and counts matches by stepping a SELECT to its
 * end. The constructor prepares that statement once. countLike then binds a new pattern to it,
 * where the single ?1 serves both columns.
 */
#include "support/SqliteLike.h"

#include <sqlite3.h>

SqliteLikeTable::SqliteLikeTable(const std::vector<FilterRecord>& records)
{
    sqlite3_open(":memory:", &m_db);
    sqlite3_exec(m_db, "CREATE TABLE t(l_ywlb INTEGER, l_jdfx INTEGER, vc_km TEXT, vc_mc TEXT)", nullptr,
        nullptr, nullptr);
    // One transaction spans the inserts instead of one for each row.
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO t VALUES(?1, ?2, ?3, ?4)", -1, &insert, nullptr);
    for (const FilterRecord& r : records) {
        const QByteArray km = r.km.toUtf8();
        const QByteArray mc = r.mc.toUtf8();
        sqlite3_bind_int(insert, 1, r.ywlb);
        sqlite3_bind_int(insert, 2, r.jdfx);
        // SQLite copies the text, since km and mc end with this pass.
        sqlite3_bind_text(insert, 3, km.constData(), int(km.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, mc.constData(), int(mc.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(
        m_db, "SELECT rowid FROM t WHERE (vc_km LIKE ?1) OR (vc_mc LIKE ?1)", -1, &m_query, nullptr);
}

SqliteLikeTable::~SqliteLikeTable()
{
    // An open statement would make sqlite3_close fail with SQLITE_BUSY.
    sqlite3_finalize(m_query);
    sqlite3_close(m_db);
}

int SqliteLikeTable::countLike(const char* pattern)
{
    sqlite3_bind_text(m_query, 1, pattern, -1, SQLITE_TRANSIENT);
    int matches = 0;
    while (sqlite3_step(m_query) == SQLITE_ROW)
        ++matches;
    // A stepped statement refuses new bindings until it is reset.
    sqlite3_reset(m_query);
    return matches;
}

void measureSqliteLike(benchmark::State& state, const std::vector<FilterRecord>& records)
{
    SqliteLikeTable table(records);
    int matches = 0;
    for (auto _ : state) {
        matches = table.countLike("%12%");
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = matches;
}
