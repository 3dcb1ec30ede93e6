// Deleting 10,000 and 100,000 ticked rows as the record list does, one
// "KMSXWH_Del_cg" document per row through the gateway to the SQLite service,
// which commits them in groups of a few hundred rows or about 50 ms, on the
// wait window with its progress and cancel; beside the same prepared DELETE
// per row in one transaction for all rows (the least a delete of these rows
// costs on disk), and in a transaction for each row (what a row-by-row
// commit costs).
//   BM_BatchDelete/100000 vs BM_SqliteOneTransactionDelete/100000: ratio <= 3
// The service is set up for sharing (write-ahead log, synchronous FULL) and
// so are the peers' connections.
//
// The same batch of 100,000 with the service writing a log row for each
// record in the delete's transaction, as it does (BM_BatchDeleteAudited100k),
// beside the same batch on a storage that leaves the log out
// (BM_BatchDeleteUnaudited100k): the log may at most double the delete's
// time. Both services work through the same forwarding storage, which only
// the second tells to skip the log.

#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/ServiceUpkeep.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Application.h"
#include "tests/host/service/ForwardingStorage.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDirections = 6;
const QString kUser = QStringLiteral("admin");

// A new database with `rows` filter records of category 1, written in one
// transaction (making them is not what is measured); the keys in the order
// they were written.
struct Database
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("delete.db"));
    VariantArray keys;

    explicit Database(int rows)
    {
        {
            // The administrator comes with a new database.
            SqliteBusinessService service(path, kUser);
            service.setFormGrant(kUser, SqliteBusinessService::kKmsxwhWindow, 3);
            service.addCategory(1, QStringLiteral("股票买入"));
        }
        SqliteDatabase db(path, SqliteDatabase::Open::ExistingOnly);
        db.exec("BEGIN");
        SqliteStatement insert(db, "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES (1, ?1, ?2)");
        for (int i = 0; keys.size() < rows; ++i) {
            const QString km = QStringLiteral("1101%1").arg(i, 6, 10, QLatin1Char('0'));
            ServiceUpkeep::addAccount(db, km, QStringLiteral("交易性金融资产明细%1").arg(i), 3);
            for (int jdfx = 0; jdfx < kDirections && keys.size() < rows; ++jdfx) {
                insert.bind(1, jdfx).bind(2, km).run();
                keys << Variant(VariantArray { Variant(1), Variant(jdfx), Variant(km) });
            }
        }
        db.exec("COMMIT");
    }
};

void deleteEach(SqliteDatabase& db, const VariantArray& keys)
{
    SqliteStatement remove(db, "DELETE FROM kmsx WHERE l_ywlb = ?1 AND l_jdfx = ?2 AND vc_km = ?3");
    for (const Variant& key : keys)
        remove.bind(1, key.at(0).toInt()).bind(2, key.at(1).toInt()).bind(3, key.at(2).toString()).run();
}

// Deletes `rows` rows of a fresh database as the list does, through the
// gateway to the service `open` makes on it.
void deleteThroughService(benchmark::State& state, int rows,
    const std::function<std::unique_ptr<BusinessService>(const QString& path)>& open)
{
    Application()->SetMessageBoxResponder([](const QString&, const QString&, int) { return 1; });
    for (auto _ : state) {
        state.PauseTiming();
        Database database(rows);
        const std::unique_ptr<BusinessService> service = open(database.path);
        BusinessService* previous = BusinessGateway::install(service.get());
        VariantArray selects { Variant(rows) };
        selects << database.keys;
        state.ResumeTiming();
        if (KmsxwhMethods::DeleteRows(Variant(selects)) != rows)
            state.SkipWithError("not every row was deleted");
        state.PauseTiming();
        BusinessGateway::install(previous);
        state.ResumeTiming();
    }
    Application()->SetMessageBoxResponder({});
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BatchDelete(benchmark::State& state)
{
    deleteThroughService(state, int(state.range(0)),
        [](const QString& path) { return std::make_unique<SqliteBusinessService>(path, kUser); });
}

// The same prepared DELETE per row straight on the file, each row committed
// on its own or all of them in one transaction.
void deleteDirectly(benchmark::State& state, bool inOneTransaction)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Database database(rows);
        SqliteDatabase db(database.path);
        db.enableSharing();
        state.ResumeTiming();
        if (inOneTransaction) {
            SqliteTransaction transaction(db);
            deleteEach(db, database.keys);
            transaction.commit();
        } else {
            deleteEach(db, database.keys);
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SqlitePreparedDelete(benchmark::State& state)
{
    deleteDirectly(state, false);
}

void BM_SqliteOneTransactionDelete(benchmark::State& state)
{
    deleteDirectly(state, true);
}

// The business service over a storage the bench makes.
class ServiceOver final : public StoredBusinessService
{
public:
    ServiceOver(std::unique_ptr<ServiceStorage> storage, const QString& user)
        : StoredBusinessService(std::move(storage), user)
    {
    }
};

class Unaudited final : public ForwardingStorage
{
public:
    using ForwardingStorage::ForwardingStorage;
    void logRecordChange(const QString&, const QString&, const std::optional<FilterKey>&,
        const std::optional<FilterKey>&) override
    {
    }
};

void batchDelete(benchmark::State& state, bool audited)
{
    deleteThroughService(state, 100000, [audited](const QString& path) -> std::unique_ptr<BusinessService> {
        auto storage = std::make_unique<SqliteStorage>(
            std::make_unique<SqliteDatabase>(path, SqliteDatabase::Open::ExistingOnly));
        return std::make_unique<ServiceOver>(audited ? std::make_unique<ForwardingStorage>(std::move(storage))
                                                     : std::make_unique<Unaudited>(std::move(storage)),
            kUser);
    });
}

void BM_BatchDeleteAudited100k(benchmark::State& state)
{
    batchDelete(state, true);
}

void BM_BatchDeleteUnaudited100k(benchmark::State& state)
{
    batchDelete(state, false);
}

BENCHMARK(BM_BatchDelete)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(100000);
BENCHMARK(BM_SqliteOneTransactionDelete)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(10000)
    ->Arg(100000);
// A commit per row: a minute or more per run at 100,000.
BENCHMARK(BM_SqlitePreparedDelete)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(100000);

BENCHMARK(BM_BatchDeleteAudited100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchDeleteUnaudited100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
