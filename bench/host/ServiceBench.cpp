// The account filter list of one category of 100,000 records: the business
// service from SQLite to the result XML text, beside the same query only
// stepped through.
//   BM_ServiceList100k vs BM_SqliteStepOnly
#include "host/service/sqlite/SqliteBusinessService.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "support/FilterRecords.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 100000;
constexpr int kDirections = 6;

// The query "KMSXWH_List" runs for one category (SqliteStorage::listRecords),
// the account's name joined from the chart as the product joins it: a peer
// without that join would be spared a lookup a row.
const char* const kListQuery = "SELECT k.l_ywlb, k.l_jdfx, k.vc_km, y.vc_mc, a.vc_kmmc FROM kmsx k "
                               "JOIN ywlb y ON y.l_bh = k.l_ywlb JOIN kmdm a ON a.vc_km = k.vc_km "
                               "WHERE k.l_ywlb = ?1 ORDER BY k.l_jdfx, k.vc_km";

// One database for the whole run: category 1 holds kRecords filter records,
// category 2 a few, so the list has to pick its category's rows.
struct Fixture
{
    QTemporaryDir dir;
    QString path;

    Fixture() : path(dir.filePath(QStringLiteral("bench.db")))
    {
        SqliteBusinessService service(path, QStringLiteral("admin"));
        service.addCategory(1, QStringLiteral("股票买入"));
        service.addCategory(2, QStringLiteral("债券买入"));
        SqliteDatabase db(path);
        SqliteTransaction transaction(db);
        SqliteStatement account(db, "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) VALUES (?1, ?2, 3)");
        SqliteStatement record(db, "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (?1, ?2, ?3)");
        const int accounts = (kRecords + kDirections - 1) / kDirections;
        int added = 0;
        for (int i = 0; i < accounts; ++i) {
            const QString km = QStringLiteral("1101%1").arg(i, 5, 10, QLatin1Char('0'));
            account.bind(1, km).bind(2, QStringLiteral("交易性金融资产明细%1").arg(i)).run();
            for (int direction = 0; direction < kDirections && added < kRecords; ++direction, ++added)
                record.bind(1, 1).bind(2, direction).bind(3, km).run();
            if (i < 10)
                record.bind(1, 2).bind(2, 0).bind(3, km).run();
        }
        transaction.commit();
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ServiceList100k(benchmark::State& state)
{
    SqliteBusinessService service(fixture().path, QStringLiteral("admin"));
    const QString params = QStringLiteral("<param ywlb=\"1\" ywlbmc=\"股票买入\"/>");
    qsizetype bytes = 0;
    for (auto _ : state) {
        QByteArray result; // UTF-8, as the module asks for a list
        QString error;
        if (service.callUtf8(QStringLiteral("KMSXWH_List"), params, result, error) < 0) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        bytes = result.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["result_bytes"] = double(bytes);
}
BENCHMARK(BM_ServiceList100k)->Unit(benchmark::kMillisecond);

void BM_SqliteStepOnly(benchmark::State& state)
{
    SqliteDatabase db(fixture().path);
    SqliteStatement query(db, kListQuery);
    for (auto _ : state) {
        query.bind(1, 1);
        int rows = 0;
        while (query.step())
            ++rows;
        query.reset();
        if (rows != kRecords) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    labelPeerOf(state, "BM_ServiceList100k");
}
BENCHMARK(BM_SqliteStepOnly)->Unit(benchmark::kMillisecond);

} // namespace
