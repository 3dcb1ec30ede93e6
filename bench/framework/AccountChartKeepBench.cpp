// The chart of accounts as the record dialog gets it at each opening, over a
// chart of 50,000 accounts in an SQLite database through the gateway and the
// service, as the host has it:
//   BM_KeptChartOpening50k: the chart unchanged since the last opening: the
//     service's answer, compared with the one the chart was read from;
//   BM_ChartCallOnly50k: the service's answer alone, the least any opening
//     that asks the service whether the chart changed costs (goal: the kept
//     chart within 1.2 of it);
//   BM_ChartChangedOpening50k: the chart changed by another window since:
//     read and indexed again, what every opening cost before it was kept.
// Codes share their parents' prefixes, as a real chart does.

#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/ServiceUpkeep.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "module/host/Dllinterface.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kAccounts = 50000;

// A database of kAccounts accounts of four levels, installed in the gateway
// for as long as it lives.
struct ChartDatabase
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("chart.db"));
    std::unique_ptr<SqliteBusinessService> service;
    BusinessService* previous = nullptr;

    ChartDatabase()
    {
        {
            SqliteBusinessService made(path, SqliteBusinessService::kDefaultUser);
        }
        {
            SqliteDatabase db(path, SqliteDatabase::Open::ExistingOnly);
            db.exec("BEGIN");
            int made = 0;
            for (int top = 1001; made < kAccounts; ++top) {
                const QString code = QString::number(top);
                ServiceUpkeep::addAccount(db, code, QStringLiteral("一级科目%1").arg(top), 1);
                ++made;
                for (int second = 1; second <= 20 && made < kAccounts; ++second) {
                    const QString code2 = code + QStringLiteral("%1").arg(second, 2, 10, QLatin1Char('0'));
                    ServiceUpkeep::addAccount(db, code2, QStringLiteral("银行存款明细%1").arg(second), 2);
                    ++made;
                    for (int third = 1; third <= 30 && made < kAccounts; ++third, ++made)
                        ServiceUpkeep::addAccount(db,
                            code2 + QStringLiteral("%1").arg(third, 2, 10, QLatin1Char('0')),
                            QStringLiteral("人民币活期账户%1").arg(third), 3);
                }
            }
            db.exec("COMMIT");
        }
        service = std::make_unique<SqliteBusinessService>(path, SqliteBusinessService::kDefaultUser);
        previous = BusinessGateway::install(service.get());
    }
    ~ChartDatabase() { BusinessGateway::install(previous); }
};

ChartDatabase& Database()
{
    static ChartDatabase database;
    return database;
}

void BM_KeptChartOpening50k(benchmark::State& state)
{
    Database();
    const auto first = KmsxwhMethods::KeptAccounts();
    for (auto _ : state) {
        const auto chart = KmsxwhMethods::KeptAccounts();
        if (chart != first)
            state.SkipWithError("the unchanged chart was read again");
        benchmark::DoNotOptimize(chart.get());
    }
}

void BM_ChartCallOnly50k(benchmark::State& state)
{
    Database();
    for (auto _ : state) {
        QByteArray answer;
        QString error;
        if (BussinessMethodUtf8(QStringLiteral("KMSXWH_kmList"), QString(), answer, error) < 0)
            state.SkipWithError("the chart could not be read");
        benchmark::DoNotOptimize(answer.constData());
    }
}

void BM_ChartChangedOpening50k(benchmark::State& state)
{
    ChartDatabase& database = Database();
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Another window renames an account: the next opening reads anew.
        SqliteDatabase db(database.path, SqliteDatabase::Open::ExistingOnly);
        SqliteStatement(db, "UPDATE kmdm SET vc_kmmc = ?1 WHERE vc_km = '1001'")
            .bind(1, QStringLiteral("库存现金%1").arg(++changes))
            .run();
        state.ResumeTiming();
        const auto chart = KmsxwhMethods::KeptAccounts();
        if (!chart || chart->find(QStringLiteral("1001"))->name != QStringLiteral("库存现金%1").arg(changes))
            state.SkipWithError("the changed chart was not read again");
    }
}

BENCHMARK(BM_KeptChartOpening50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartCallOnly50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartChangedOpening50k)->Unit(benchmark::kMillisecond);

} // namespace
