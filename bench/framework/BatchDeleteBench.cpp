// Deleting 10,000 ticked rows as the record list does, one "KMSXWH_Del_cg"
// call per row through the gateway to the SQLite service, on the wait window
// with its progress and cancel; beside a prepared DELETE per row, each in a
// transaction of its own, on a database of the same shape. Both commit every
// row, so the difference is what the business call and the window add.

#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Application.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
constexpr int kDirections = 6;
const QString kUser = QStringLiteral("admin");

// A new database with kRows filter records of category 1, each added by the
// service itself; the keys in the order they were added.
struct Database
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("delete.db"));
    VariantArray keys;

    Database()
    {
        SqliteBusinessService service(path, kUser);
        service.addUser(kUser, QStringLiteral("系统管理员"));
        service.setFormGrant(kUser, SqliteBusinessService::kKmsxwhWindow, 3);
        service.addCategory(1, QStringLiteral("股票买入"));
        for (int i = 0; keys.size() < kRows; ++i) {
            const QString km = QStringLiteral("1101%1").arg(i, 5, 10, QLatin1Char('0'));
            service.addAccount(km, QStringLiteral("交易性金融资产明细%1").arg(i), 3);
            for (int jdfx = 0; jdfx < kDirections && keys.size() < kRows; ++jdfx) {
                QString result, error;
                service.call(QStringLiteral("KMSXWH_Add_cg"),
                    QStringLiteral("<param ywlb=\"1\" jdfx=\"%1\" km=\"%2\" old_jdfx=\"\" old_km=\"\"/>")
                        .arg(jdfx)
                        .arg(km),
                    result, error);
                keys << Variant(VariantArray { Variant(1), Variant(jdfx), Variant(km) });
            }
        }
    }
};

void BM_BatchDelete10k(benchmark::State& state)
{
    Application()->SetMessageBoxResponder([](const QString&, const QString&, int) { return 1; });
    for (auto _ : state) {
        state.PauseTiming();
        Database database;
        SqliteBusinessService service(database.path, kUser);
        BusinessService* previous = BusinessGateway::install(&service);
        VariantArray selects { Variant(kRows) };
        selects << database.keys;
        state.ResumeTiming();
        if (KmsxwhMethods::DeleteRows(Variant(selects)) != kRows)
            state.SkipWithError("not every row was deleted");
        state.PauseTiming();
        BusinessGateway::install(previous);
        state.ResumeTiming();
    }
    Application()->SetMessageBoxResponder({});
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqlitePreparedDelete10k(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Database database;
        SqliteDatabase db(database.path);
        state.ResumeTiming();
        SqliteStatement remove(db, "DELETE FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
        for (const Variant& key : database.keys)
            remove.bind(1, key.at(0).toInt()).bind(2, key.at(1).toInt()).bind(3, key.at(2).toString()).run();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_BatchDelete10k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqlitePreparedDelete10k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
