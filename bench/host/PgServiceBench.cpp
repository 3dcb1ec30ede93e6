// The list of all 100,000 account filter records from a PostgreSQL server:
// the business service from the server to the record-set XML text, beside a
// plain libpq SELECT of the same rows read value by value with PQgetvalue.
//
// A delete of all 100,000 records in one statement, as psql or a script
// makes it, with the triggers writing one log row for each record
// (BM_PgDeleteStatementAudited100k), beside the same delete with the log's
// trigger switched off (BM_PgDeleteStatementUnaudited100k). Each delete is
// rolled back, so that every run deletes the same rows. A row inserted costs
// the server several times a row deleted (WAL, the heap, the log's key), so
// this pair shows what a bulk delete pays for its log; the goal of at most
// twice the time holds for the program's own batch delete, one record per
// call (bench_framework's BM_BatchDeleteAudited100k).
//
// Runs against the server libpq's environment names (PGHOST, PGPORT,
// PGUSER, ...; pg_virtualenv sets them up), as an administrator who may
// create a database; skips with a message when there is none.
#include "support/FilterRecords.h"

#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

constexpr int kRecords = 100000;

// The query "KMSXWH_List" runs for category 0, every category.
const char* const kListQuery
    = "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc, k.l_bb FROM kmsx k JOIN ywlb y ON y.l_bh = "
      "k.l_ywlb JOIN kmdm a ON a.vc_km = k.vc_km ORDER BY k.l_ywlb, k.l_jdfx, k.vc_km";

enum Shape { SharedPrefixes = 0, AllDistinct = 1 };

std::vector<FilterRecord> recordsOf(Shape shape)
{
    std::vector<FilterRecord> records = makeFilterRecords(kRecords);
    if (shape == AllDistinct) {
        // The same categories and directions, each record its own account.
        std::mt19937 random(7);
        std::set<QString> used;
        for (FilterRecord& record : records) {
            do
                record.km = QStringLiteral("%1").arg(random() % 1000000000000ULL, 12, 10, QLatin1Char('0'));
            while (!used.insert(record.km).second);
        }
    }
    return records;
}

// A PostgreSQL array literal of texts that need no escaping (digits, and
// the category names, which hold no quotes or backslashes).
QByteArray textArray(const std::vector<QString>& values)
{
    QByteArray out = "{";
    for (const QString& value : values)
        out += '"' + value.toUtf8() + "\",";
    out[out.size() - 1] = '}';
    return out;
}

QByteArray intArray(const std::vector<qint64>& values)
{
    QByteArray out = "{";
    for (const qint64 value : values)
        out += QByteArray::number(value) + ',';
    out[out.size() - 1] = '}';
    return out;
}

// One database per shape for the whole run, dropped at its end.
class Server
{
public:
    static Server& instance()
    {
        static Server server;
        return server;
    }
    bool reachable(QString& why) const
    {
        why = m_why;
        return m_why.isEmpty();
    }
    QString setting(Shape shape)
    {
        if (!m_filled[shape])
            fill(shape);
        return name(shape, true);
    }
    ~Server()
    {
        if (!m_why.isEmpty())
            return;
        m_maintenance.reset();
        try {
            PgConnection server(QStringLiteral("dbname=postgres"), QString(), QString());
            for (int shape : { 0, 1 })
                server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                .arg(name(Shape(shape), false))
                                .toUtf8());
        } catch (const QlError&) {
        }
    }

private:
    Server()
    {
        try {
            m_maintenance
                = std::make_unique<PgConnection>(QStringLiteral("dbname=postgres"), QString(), QString());
        } catch (const QlError& error) {
            m_why = error.message();
        }
    }
    static QString name(Shape shape, bool asSetting)
    {
        const QString database
            = QStringLiteral("qlbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(int(shape));
        return asSetting ? QStringLiteral("dbname=") + database : database;
    }
    void fill(Shape shape)
    {
        m_maintenance->exec(QStringLiteral("CREATE DATABASE %1").arg(name(shape, false)).toUtf8());
        PgConnection db(name(shape, true), QString(), QString());
        PgSchema::upgrade(db);
        const std::vector<FilterRecord> records = recordsOf(shape);
        std::map<int, QString> categories;
        std::set<QString> accounts;
        std::vector<qint64> ywlb;
        std::vector<qint64> jdfx;
        std::vector<QString> km;
        for (const FilterRecord& record : records) {
            categories.emplace(record.ywlb, record.mc);
            accounts.insert(record.km);
            ywlb.push_back(record.ywlb);
            jdfx.push_back(record.jdfx);
            km.push_back(record.km);
        }
        PgAdministration data(db);
        db.begin();
        for (const auto& [number, mc] : categories)
            data.addCategory(number, mc);
        static const PgStatement kAccounts { "bench_kmdm",
            "INSERT INTO kmdm (vc_km, vc_kmmc) SELECT code, '明细科目' FROM unnest($1::text[]) AS code" };
        static const PgStatement kRecordsIn { "bench_kmsx",
            "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) SELECT * FROM unnest($1::bigint[], $2::integer[], "
            "$3::text[])" };
        db.run(kAccounts, { textArray(std::vector<QString>(accounts.begin(), accounts.end())) });
        db.run(kRecordsIn, { intArray(ywlb), intArray(jdfx), textArray(km) });
        db.commit();
        db.exec("ANALYZE");
        m_filled[shape] = true;
    }

    QString m_why;
    std::unique_ptr<PgConnection> m_maintenance;
    bool m_filled[2] = { false, false };
};

bool skipWithoutServer(benchmark::State& state)
{
    QString why;
    if (Server::instance().reachable(why))
        return false;
    state.SkipWithError(
        qPrintable(QStringLiteral("no PostgreSQL server reachable through libpq's environment "
                                  "(run under pg_virtualenv): ")
            + why));
    return true;
}

void BM_PgServiceList100k(benchmark::State& state)
{
    if (skipWithoutServer(state))
        return;
    const QString setting = Server::instance().setting(Shape(state.range(0)));
    PgBusinessService service(std::make_unique<PgConnection>(setting, QString(), QString()));
    const QString params = QStringLiteral("<param ywlb=\"0\" ywlbmc=\"全部\"/>");
    qsizetype bytes = 0;
    for (auto _ : state) {
        QString result;
        QString error;
        if (service.call(QStringLiteral("KMSXWH_List"), params, result, error) < 0) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        bytes = result.size() * qsizetype(sizeof(QChar));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["result_bytes"] = double(bytes);
}
BENCHMARK(BM_PgServiceList100k)->Arg(SharedPrefixes)->Arg(AllDistinct)->Unit(benchmark::kMillisecond);

void BM_LibpqSelect100k(benchmark::State& state)
{
    if (skipWithoutServer(state))
        return;
    const QString setting = Server::instance().setting(Shape(state.range(0)));
    PgConnection connection(setting, QString(), QString());
    PGconn* conn = connection.handle();
    PQclear(PQprepare(conn, "list", kListQuery, 0, nullptr));
    for (auto _ : state) {
        PGresult* result = PQexecPrepared(conn, "list", 0, nullptr, nullptr, nullptr, 0);
        const int rows = PQntuples(result);
        size_t bytes = 0;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 6; ++column)
                bytes += size_t(*PQgetvalue(result, row, column));
        }
        PQclear(result);
        if (rows != kRecords) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LibpqSelect100k)->Arg(SharedPrefixes)->Arg(AllDistinct)->Unit(benchmark::kMillisecond);

void deleteAll(benchmark::State& state, bool audited)
{
    if (skipWithoutServer(state))
        return;
    PgConnection db(Server::instance().setting(Shape(state.range(0))), QString(), QString());
    for (auto _ : state) {
        state.PauseTiming();
        db.begin();
        if (!audited)
            db.exec("ALTER TABLE kmsx DISABLE TRIGGER kmsx_log_delete");
        state.ResumeTiming();
        const qint64 deleted = db.exec("DELETE FROM kmsx").changes();
        state.PauseTiming();
        db.rollback();
        if (deleted != kRecords) {
            state.SkipWithError("wrong row count");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_PgDeleteStatementAudited100k(benchmark::State& state)
{
    deleteAll(state, true);
}
BENCHMARK(BM_PgDeleteStatementAudited100k)
    ->Arg(SharedPrefixes)
    ->Arg(AllDistinct)
    ->Unit(benchmark::kMillisecond);

void BM_PgDeleteStatementUnaudited100k(benchmark::State& state)
{
    deleteAll(state, false);
}
BENCHMARK(BM_PgDeleteStatementUnaudited100k)
    ->Arg(SharedPrefixes)
    ->Arg(AllDistinct)
    ->Unit(benchmark::kMillisecond);

} // namespace
