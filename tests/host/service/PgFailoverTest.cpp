// The PostgreSQL service when its server goes: killed in a stream of writes
// and started again, or stopped with a standby promoted in its place. The
// call that meets the lost connection fails with a clear message; a later
// call connects again; no acknowledged write is lost.
#include "PgTestCluster.h"
#include "ServiceTestSupport.h"

#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>

#include <atomic>

namespace {

using Service = StoredBusinessService;

QString saveDoc(const QString& km)
{
    // Only the account varies between documents. Category 1 is the one prepare() adds, and both
    // old_ fields stay empty.
    return paramDoc(
        "param", { { "ywlb", "1" }, { "jdfx", "1" }, { "km", km }, { "old_jdfx", "" }, { "old_km", "" } });
}

QString account(int i)
{
    // Zero-padded to four digits, so account(7) is 50010007. A test may only use indexes below the
    // count it gave prepare().
    return QStringLiteral("5001%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A cluster with the schema, category 1 and the accounts account(0..count).
void prepare(const QString& setting, int count)
{
    PgConnection admin(setting, QString(), QString());
    // The schema has to exist before the inserts. These share one transaction, so the accounts
    // appear together at the commit.
    PgSchema::upgrade(admin);
    PgAdministration data(admin);
    admin.begin();
    data.addCategory(1, QStringLiteral("股票买入"));
    data.addAccount(QStringLiteral("5001"), QStringLiteral("测试"), 1);
    for (int i = 0; i < count; ++i)
        data.addAccount(account(i), QStringLiteral("明细"), 2);
    admin.commit();
}

QSet<QString> listedAccounts(Service& service)
{
    QSet<QString> accounts;
    // The account is the third field of a row split at the bars. Being a set, the result tells
    // which accounts are listed, not how often.
    for (const QString& row : allRecordsOf(service))
        accounts.insert(row.section(QLatin1Char('|'), 2, 2));
    return accounts;
}

} // namespace

TEST(PgFailover, AServerKilledInAStreamOfWritesKeepsEveryAcknowledgedOne)
{
    QL_REQUIRE_CLUSTER_PROGRAMS();
    // Each account is tried at most once. Beyond the two lots of 50 waited for, 500 remain, and
    // failures alone would need at least 10 seconds to use them up at 20 ms each.
    constexpr int kAccounts = 600;
    PgTestCluster cluster;
    ASSERT_TRUE(cluster.ok() && cluster.start()) << qPrintable(cluster.error());
    prepare(cluster.setting(), kAccounts);
    PgBusinessService service(std::make_unique<PgConnection>(cluster.setting(), QString(), QString()));

    // The writer adds one record after another, as a person saving would,
    // and after a failure waits a moment before the next.
    QSet<QString> acknowledged;
    QSet<QString> failed;
    // These containers have no lock: the writer alone touches them until wait() returns. Meanwhile
    // the main thread watches the atomic count.
    QStringList failures;
    std::atomic<int> acknowledgedCount { 0 };
    std::atomic<int> afterRestart { -1 };
    std::atomic<bool> stopWriting { false };
    std::unique_ptr<QThread> writer(QThread::create([&] {
        QString result;
        QString error;
        for (int i = 0; i < kAccounts && !stopWriting; ++i) {
            if (service.call(QStringLiteral("KMSXWH_Add_cg"), saveDoc(account(i)), result, error) > 0) {
                acknowledged.insert(account(i));
                ++acknowledgedCount;
            } else {
                // A failed call may still have been committed, if the server died between the
                // commit and its answer, so the account is remembered for the last check.
                failed.insert(account(i));
                failures.append(error);
                QThread::msleep(20);
            }
        }
    }));
    writer->start();
    QElapsedTimer waited;
    waited.start();
    while (acknowledgedCount < 50 && waited.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_TRUE(cluster.stop("immediate")) << qPrintable(cluster.error());
    // Keeps the server down long enough for the writer to run into it, even with its pause after a
    // failure.
    QThread::msleep(200);
    ASSERT_TRUE(cluster.start()) << qPrintable(cluster.error());
    // Counted from here so that earlier writes don't pass for recovery: with 57 acknowledged by
    // now, the loop waits for 107.
    afterRestart = acknowledgedCount.load();
    // The 30 seconds run from the writer's start, not from the restart. The loop also ends when
    // the writer has used up its accounts.
    while (acknowledgedCount < afterRestart + 50 && waited.elapsed() < 30000 && writer->isRunning())
        QThread::msleep(5);
    stopWriting = true;
    writer->wait();

    // Without this, the loop over the messages would pass with nothing to look at.
    ASSERT_FALSE(failures.isEmpty()) << "the writer never met the killed server";
    for (const QString& failure : failures)
        EXPECT_TRUE(failure.contains(QStringLiteral("连接"))) << qPrintable(failure);
    EXPECT_GE(acknowledgedCount.load(), afterRestart + 50) << "no write succeeded after the restart";
    PgBusinessService reader(std::make_unique<PgConnection>(cluster.setting(), QString(), QString()));
    const QSet<QString> listed = listedAccounts(reader);
    EXPECT_TRUE(listed.contains(acknowledged)) << "an acknowledged write is gone";
    // With the line above, this bounds the list from both sides: every acknowledged account is in
    // it, and anything more must come from a failed call.
    EXPECT_TRUE((acknowledged + failed).contains(listed)) << "a record no call made";
}

TEST(PgFailover, TheHostFollowsAPromotedStandbyAfterOneClearFailure)
{
    QL_REQUIRE_CLUSTER_PROGRAMS();
    constexpr int kBefore = 20;
    PgTestCluster primary;
    ASSERT_TRUE(primary.ok() && primary.start()) << qPrintable(primary.error());
    prepare(primary.setting(), kBefore + 5);
    PgTestCluster standby(primary);
    ASSERT_TRUE(standby.ok() && standby.start()) << qPrintable(standby.error());
    // A commit is acknowledged only once the standby has it: what the
    // primary took with it when it went is nothing anyone was told is saved.
    {
        PgConnection admin(primary.setting(), QString(), QString());
        // Set only now that the standby runs, as commits on the primary would otherwise wait for
        // it. ALTER SYSTEM just writes the setting; the reload applies it.
        admin.exec("ALTER SYSTEM SET synchronous_standby_names = '*'");
        admin.exec("SELECT pg_reload_conf()");
    }

    // libpq tries the hosts in order and passes over one that is read-only, so the same string
    // leads to the primary now and to the standby once promoted.
    const QString both = QStringLiteral(
        "host=127.0.0.1,127.0.0.1 port=%1,%2 dbname=postgres user=postgres target_session_attrs=read-write")
                             .arg(primary.port())
                             .arg(standby.port());
    PgBusinessService service(std::make_unique<PgConnection>(both, QString(), QString()));
    QSet<QString> acknowledged;
    for (int i = 0; i < kBefore; ++i) {
        const Answer added = callService(service, QStringLiteral("KMSXWH_Add_cg"), saveDoc(account(i)));
        ASSERT_GT(added.code, 0) << qPrintable(added.error);
        acknowledged.insert(account(i));
    }

    ASSERT_TRUE(primary.stop("fast")) << qPrintable(primary.error());
    ASSERT_TRUE(standby.promote()) << qPrintable(standby.error());

    const Answer lost = callService(service, QStringLiteral("KMSXWH_Add_cg"), saveDoc(account(kBefore)));
    EXPECT_EQ(lost.code, Service::DatabaseFailed);
    EXPECT_TRUE(lost.error.contains(QStringLiteral("连接"))) << qPrintable(lost.error);
    // A different account from the failed call's, so that account 20 can only be listed if the
    // failed write was kept.
    const Answer next = callService(service, QStringLiteral("KMSXWH_Add_cg"), saveDoc(account(kBefore + 1)));
    ASSERT_GT(next.code, 0) << qPrintable(next.error);
    acknowledged.insert(account(kBefore + 1));

    const QSet<QString> listed = listedAccounts(service);
    EXPECT_TRUE(listed.contains(acknowledged)) << "an acknowledged write is gone";
    // Stricter than after the kill: the primary was already stopped when this call was made, so
    // its write can't have been committed there.
    EXPECT_FALSE(listed.contains(account(kBefore)));
}
