// Long batches of writes in few transactions: the service runs consecutive
// calls of one write method in groups of bounded size and time, each call
// nested in the group's transaction, and answers exactly the calls it ran,
// all committed. What the caller sees of each call is what call() answers.

#include "ForwardingStorage.h"
#include "ServiceTestSupport.h"
#include "support/ChildProcess.h"

#include "host/service/sqlite/ServiceUpkeep.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace {

using Service = StoredBusinessService;

// Counts the storage's outer transactions, and can fail or slow one call.
class WatchedStorage final : public ForwardingStorage
{
public:
    using ForwardingStorage::ForwardingStorage;
    // The inner begin runs first, so one that throws is neither counted nor adds a level. Only a
    // begin at depth 0 counts: a group's begin and the nested begin of a call take m_depth from 0
    // to 1 to 2, but transactions goes up by one.
    void begin() override
    {
        m_inner->begin();
        if (m_depth++ == 0)
            ++transactions;
    }
    // A commit that throws leaves m_depth as it was, so the rollback that follows takes the level
    // off once and not twice.
    void commit() override
    {
        m_inner->commit();
        --m_depth;
    }
    void rollback() noexcept override
    {
        m_inner->rollback();
        --m_depth;
    }
    // Throws for the chosen account before the inner storage is asked, so that row is untouched
    // when the failure shows. Other deletes first sleep for the set time.
    bool deleteRecord(const FilterKey& key, std::optional<qint64> version) override
    {
        if (key.km == failingAccount)
            throw StorageError(StorageError::Kind::Other, QStringLiteral("disk I/O error"));
        QThread::msleep(ulong(deleteMilliseconds));
        return m_inner->deleteRecord(key, version);
    }

    // Outer transactions begun since the last reset, nested ones left out. A test sets it back to
    // 0 between batches.
    int transactions = 0;
    // The km whose delete throws. While it is empty, no code made by account() matches it, so
    // nothing fails.
    QString failingAccount;
    int deleteMilliseconds = 0;

private:
    // Levels open at the moment, 0 outside a transaction.
    int m_depth = 0;
};

// The code of row i, padded to four digits: account(5) is "50010005". The fixed width makes text
// order the same as number order.
QString account(int i)
{
    return QStringLiteral("5001%1").arg(i, 4, 10, QLatin1Char('0'));
}

// An add sends old_jdfx and old_km too, but empty. Category 1 and direction 3 are what
// committedRows() filters on, so rows written with another key would not be counted.
QString addDoc(int i)
{
    return paramDoc("param",
        { { "ywlb", "1" }, { "jdfx", "3" }, { "km", account(i) }, { "old_jdfx", "" }, { "old_km", "" } });
}

// The delete of the record that addDoc(i) makes, named by its key alone.
QString delDoc(int i)
{
    return paramDoc("Params", { { "ywlb", "1" }, { "jdfx", "3" }, { "km", account(i) } });
}

// A chart with kRows extra accounts and a second service over the same file, whose storage is
// watched. The inherited call() does not pass through the watched storage, so a test uses it to
// play another user, and its transactions are not counted.
class GroupedCallsTest : public ServiceTest
{
protected:
    // More than two full groups of 300, so a batch has to take at least three: 300, 300 and 100.
    static constexpr int kRows = 700;

    void SetUp() override
    {
        ServiceTest::SetUp();
        {
            SqliteDatabase db(path());
            // Without this, SQLite would commit each of the 700 inserts by itself, which is far
            // slower.
            db.exec("BEGIN");
            for (int i = 0; i < kRows; ++i)
                ServiceUpkeep::addAccount(db, account(i), QStringLiteral("明细科目"), 2);
            db.exec("COMMIT");
        }
        auto storage = std::make_unique<WatchedStorage>(
            std::make_unique<SqliteStorage>(std::make_unique<SqliteDatabase>(path())));
        // Taken before the move, which empties storage. The object itself stays where it is, now
        // owned by the service.
        watched = storage.get();
        grouped = std::make_unique<ServiceOverStorage>(std::move(storage), QStringLiteral("admin"));
    }

    // Sends `documents` as a caller does: the rest again after each group,
    // until all ran or one failed when `stopAtFailure`.
    QList<qint64> runAll(const char* method, const QStringList& documents, bool stopAtFailure)
    {
        // Answers gathered so far. Their number is also the place of the next document to send:
        // with full groups the calls start at 0, 300 and 600.
        QList<qint64> all;
        while (all.size() < documents.size()) {
            QList<qint64> outcomes;
            QStringList errors;
            // The group gets everything that is left and decides itself how much of it to run. The
            // return value says how many documents from the front were used up.
            const qsizetype ran = grouped->callGroup(
                QString::fromUtf8(method), documents.mid(all.size()), stopAtFailure, outcomes, errors);
            EXPECT_EQ(ran, outcomes.size());
            EXPECT_EQ(errors.size(), outcomes.size());
            all += outcomes;
            // A group that ran nothing ends the loop, which would otherwise send the same rest for
            // ever. Testing ran first also keeps last() away from an empty list.
            if (ran == 0 || (stopAtFailure && all.last() < 0))
                break;
        }
        return all;
    }

    // The records of category 1 direction 3, as another connection sees them
    // (what is committed).
    qsizetype committedRows() { return allRecords(*open()).filter(QStringLiteral("1|3|")).size(); }

    // Takes addDoc or delDoc and puts the document of row i at index i, which the tests rely on
    // when they single out a row.
    QStringList documents(QString (*doc)(int))
    {
        QStringList all;
        for (int i = 0; i < kRows; ++i)
            all.append(doc(i));
        return all;
    }

    // Not owned: it points into the storage that grouped holds, and is valid only as long as
    // grouped is.
    WatchedStorage* watched = nullptr;
    std::unique_ptr<ServiceOverStorage> grouped;
};

TEST_F(GroupedCallsTest, ABatchCommitsInFewTransactionsAndEveryCallAnswersAsAlone)
{
    // An import goes on past refused rows, hence false here, while the delete further down stops
    // at the first failure.
    const QList<qint64> added = runAll("KMSXWH_Add_cg", documents(addDoc), false);
    ASSERT_EQ(added.size(), kRows);
    EXPECT_TRUE(std::all_of(added.begin(), added.end(), [](qint64 id) { return id > 0; }))
        << "each add answers its record's number";
    EXPECT_EQ(committedRows(), kRows);
    // Groups of at most 300 calls; a slow machine (a sanitizer build, a
    // loaded CI) may end one sooner at its time bound, never make a group a
    // call.
    const auto few = [](int transactions) { return transactions >= 3 && transactions <= kRows / 50; };
    // The upper bound is 700 / 50 = 14 transactions, an average of 50 calls in each. One
    // transaction for each call would give 700.
    EXPECT_PRED1(few, watched->transactions);

    // Reset so that the deletes are counted without the adds.
    watched->transactions = 0;
    const QList<qint64> deleted = runAll("KMSXWH_Del_cg", documents(delDoc), true);
    // A delete answers 0. Comparing the whole list also shows that the batch did not stop early,
    // as the list would then be shorter.
    EXPECT_EQ(deleted, QList<qint64>(kRows, 0));
    EXPECT_EQ(committedRows(), 0);
    EXPECT_PRED1(few, watched->transactions);
}

TEST_F(GroupedCallsTest, AFailedCallStopsADeleteWithTheRowsBeforeItCommitted)
{
    // All rows are stored first, so that only the one deleted next is missing when the group runs.
    runAll("KMSXWH_Add_cg", documents(addDoc), false);
    // Row 5 is gone already: another user deleted it.
    ASSERT_EQ(call("KMSXWH_Del_cg", delDoc(5)).code, 0);
    QList<qint64> outcomes;
    QStringList errors;
    const qsizetype ran
        = grouped->callGroup(QStringLiteral("KMSXWH_Del_cg"), documents(delDoc), true, outcomes, errors);
    // The failed call counts as run: rows 0 to 4 succeed, row 5 answers Gone, and row 6 and those
    // after it are not tried.
    EXPECT_EQ(ran, 6);
    EXPECT_EQ(outcomes, (QList<qint64> { 0, 0, 0, 0, 0, Service::Gone }));
    // The log names who deleted it.
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("该记录已被 admin 于 ")))
        << qPrintable(errors.last());
    EXPECT_TRUE(errors.last().endsWith(QStringLiteral("删除，请刷新后重试"))) << qPrintable(errors.last());
    // One row was deleted before the group and five by it: 700 - 1 - 5 = 694 remain.
    EXPECT_EQ(committedRows(), kRows - 6) << "the five before it are deleted and committed, the rest stay";
}

TEST_F(GroupedCallsTest, AnImportGoesOnPastARefusedRowWhichAloneIsTakenBack)
{
    // Stored through the other service, so that row 3 of the group meets a key that is already
    // taken.
    ASSERT_GT(call("KMSXWH_Add_cg", addDoc(3)).code, 0);
    QStringList rows = documents(addDoc).mid(0, 10);
    // A row whose account is not in the chart: refused after nothing else.
    rows[7] = paramDoc("param",
        { { "ywlb", "1" }, { "jdfx", "3" }, { "km", "9999" }, { "old_jdfx", "" }, { "old_km", "" } });
    QList<qint64> outcomes;
    QStringList errors;
    // Refused rows count as run too. With stopAtFailure false, all ten get an answer, each at the
    // index of its row.
    EXPECT_EQ(grouped->callGroup(QStringLiteral("KMSXWH_Add_cg"), rows, false, outcomes, errors), 10);
    EXPECT_EQ(outcomes.at(3), Service::Duplicate);
    EXPECT_EQ(outcomes.at(7), Service::BadValue);
    // Ten rows less the duplicate at 3 and the unknown account at 7.
    EXPECT_EQ(std::count_if(outcomes.begin(), outcomes.end(), [](qint64 id) { return id > 0; }), 8);
    EXPECT_EQ(committedRows(), 9) << "eight added beside the one there before";
    // A refusal undoes only its own nested level. Had it ended the group's transaction, the rows
    // after it would have needed another.
    EXPECT_EQ(watched->transactions, 1);
}

TEST_F(GroupedCallsTest, AUserWithoutTheRightIsRefusedEveryRowOfAGroup)
{
    // The records are added with the admin's rights, so the clerk's deletes have something to find
    // and can fail only for the missing right.
    runAll("KMSXWH_Add_cg", documents(addDoc), false);
    auto clerk = std::make_unique<ServiceOverStorage>(
        std::make_unique<SqliteStorage>(std::make_unique<SqliteDatabase>(path())), QStringLiteral("clerk"));
    QList<qint64> outcomes;
    QStringList errors;
    EXPECT_EQ(clerk->callGroup(
                  QStringLiteral("KMSXWH_Del_cg"), documents(delDoc).mid(0, 3), false, outcomes, errors),
        3);
    // Each row gets its own refusal, because the caller asked not to stop at the first.
    EXPECT_EQ(outcomes, QList<qint64>(3, Service::NoRight));
    EXPECT_EQ(errors.first(), QStringLiteral("您没有删除科目筛选记录的权限"));
    EXPECT_EQ(committedRows(), kRows);
}

TEST_F(GroupedCallsTest, AGroupEndsAfterAboutFiftyMilliseconds)
{
    runAll("KMSXWH_Add_cg", documents(addDoc), false);
    // Three deletes take about 60 ms, past the 50 ms a group may last, so it ends after the third
    // at the latest.
    watched->deleteMilliseconds = 20;
    QList<qint64> outcomes;
    QStringList errors;
    const qsizetype ran
        = grouped->callGroup(QStringLiteral("KMSXWH_Del_cg"), documents(delDoc), true, outcomes, errors);
    // Even a slow group has to run one call, or a caller that sends the rest again, as runAll
    // does, would make no progress.
    EXPECT_GE(ran, 1);
    EXPECT_LE(ran, 3) << "a slow group gives the other writers their turn";
    // Ending early is no failure: the rows that ran are committed, and the others are still there
    // for the next group.
    EXPECT_EQ(committedRows(), kRows - ran);
}

TEST_F(GroupedCallsTest, AFailureOfTheDatabaseTakesBackTheWholeGroupAndSaysSo)
{
    runAll("KMSXWH_Add_cg", documents(addDoc), false);
    // Rows 0 to 3 are deleted inside the group's transaction before row 4 throws, so there is work
    // to take back.
    watched->failingAccount = account(4);
    QList<qint64> outcomes;
    QStringList errors;
    // One answer for the whole group, not four successes and a failure: the four deletes were
    // rolled back, and reporting them would make the caller skip rows that still exist.
    EXPECT_EQ(
        grouped->callGroup(QStringLiteral("KMSXWH_Del_cg"), documents(delDoc), true, outcomes, errors), 1);
    EXPECT_EQ(outcomes, QList<qint64> { Service::DatabaseFailed });
    EXPECT_EQ(errors, QStringList { QStringLiteral("数据库错误：disk I/O error") });
    EXPECT_EQ(committedRows(), kRows) << "nothing of the group is kept, and none of it was reported done";
    // The service goes on working after it.
    watched->failingAccount.clear();
    // Starts again from row 0. It also shows that the failed group left no transaction open, since
    // the next begin could not work as usual otherwise.
    EXPECT_EQ(runAll("KMSXWH_Del_cg", documents(delDoc), true), QList<qint64>(kRows, 0));
}

TEST_F(GroupedCallsTest, WhileABulkImportRunsAnotherWindowsEditWaitsLittleAndNoRowIsBusy)
{
    // With four directions each this makes 12000 rows, enough for the import to last through many
    // edits.
    constexpr int kBulkAccounts = 3000;
    {
        SqliteDatabase db(path());
        db.exec("BEGIN");
        for (int i = 0; i < kBulkAccounts; ++i)
            ServiceUpkeep::addAccount(
                db, QStringLiteral("6001%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("批量科目"), 2);
        db.exec("COMMIT");
    }
    // Built before the clock matters, so that the import thread spends its time on writing. The
    // rows are in category 2 and cannot collide with the edits in category 1.
    QStringList bulkRows;
    for (int i = 0; i < kBulkAccounts; ++i) {
        for (const char* jdfx : { "0", "1", "2", "3" })
            bulkRows.append(paramDoc("param",
                { { "ywlb", "2" }, { "jdfx", jdfx },
                    { "km", QStringLiteral("6001%1").arg(i, 5, 10, QLatin1Char('0')) }, { "old_jdfx", "" },
                    { "old_km", "" } }));
    }
    // One window imports through its own service, another edits a record
    // through another, as two windows (or two computers) on one file do.
    std::unique_ptr<SqliteBusinessService> bulk = open();
    // Set to false by the import thread and read by this one, hence atomic. bulkFailures is a
    // plain list, which is fine because it is read only after join().
    std::atomic<bool> running = true;
    QStringList bulkFailures;
    // This thread uses only the bulk service and the main thread only the fixture's own, so no
    // connection is shared between threads.
    std::thread importer([&] {
        qsizetype done = 0;
        while (done < bulkRows.size()) {
            QList<qint64> outcomes;
            QStringList errors;
            // Moves on by the number of calls that ran, so the loop relies on each group running
            // at least one.
            done += bulk->callGroup(
                QStringLiteral("KMSXWH_Add_cg"), bulkRows.mid(done), false, outcomes, errors);
            for (qsizetype i = 0; i < outcomes.size(); ++i) {
                if (outcomes.at(i) < 0)
                    bulkFailures.append(errors.at(i));
            }
        }
        running = false;
    });
    // The longest single edit in milliseconds. An average would hide one edit that waited for a
    // long group.
    qint64 longest = 0;
    int edits = 0;
    const char* directions[] = { "1", "4" };
    // The edits move one record to and fro: edit 0 takes 1|1|1101 to direction 4, edit 1 takes it
    // back to 1. Each therefore names as old key what the edit before it stored, and a lost edit
    // would make the next one fail.
    while (running) {
        QElapsedTimer clock;
        clock.start();
        const Answer edited = call("KMSXWH_Edit_cg",
            paramDoc("param",
                { { "ywlb", "1" }, { "jdfx", directions[(edits + 1) % 2] }, { "km", "1101" },
                    { "old_jdfx", directions[edits % 2] }, { "old_km", "1101" } }));
        longest = std::max(longest, clock.elapsed());
        EXPECT_EQ(edited.code, 0) << qPrintable(edited.error);
        ++edits;
        // Leaves the import time to write between two edits.
        QThread::msleep(5);
    }
    importer.join();
    EXPECT_GE(edits, 5) << "the import ran long enough to meet the edits";
    EXPECT_LE(longest, 200) << "an edit waited for the import";
    EXPECT_EQ(bulkFailures, QStringList()) << "no row of the import fails for the edits";
    // The import wrote to category 2 and the edits use directions 1 and 4, so category 1 direction
    // 3 stays empty.
    EXPECT_EQ(committedRows(), 0);
}

TEST_F(GroupedCallsTest, ABatchKilledInTheMiddleKeepsEveryRowItReportedAndRowsOnlyInOrder)
{
    constexpr int kLoops = 8;
    // Each account is used with six directions, so a whole batch is 12000 rows.
    constexpr int kAccounts = 2000;
    // The loops use the prefixes 70 to 77, so the rows of one are never mistaken for those left by
    // another.
    const auto prefix = [](int loop) { return QStringLiteral("7%1").arg(loop); };
    {
        SqliteDatabase db(path());
        db.exec("BEGIN");
        for (int loop = 0; loop < kLoops; ++loop) {
            for (int i = 0; i < kAccounts; ++i)
                ServiceUpkeep::addAccount(db,
                    prefix(loop) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("科目"), 2);
        }
        db.exec("COMMIT");
    }
    // The fixed seed gives the same series of delays on each run with the same library.
    std::mt19937 random(31);
    int killedMidway = 0;
    for (int loop = 0; loop < kLoops; ++loop) {
        SCOPED_TRACE(loop);
        QProcess writer;
        writer.start(QStringLiteral(SERVICE_WRITER),
            { QStringLiteral("batch"), path(), prefix(loop), QString::number(kAccounts) });
        ASSERT_TRUE(writer.waitForStarted(10000)) << qPrintable(writer.errorString());
        QByteArray output;
        ASSERT_TRUE(waitForReady(writer, output)) << writer.readAllStandardError().constData();
        // The kill falls a little after the first group the writer reported,
        // however slow the machine, so that it lands between groups or in one.
        while (!output.contains("done ") && writer.state() == QProcess::Running) {
            // Waits in steps of at most 100 ms, so the loop also notices a writer that ended
            // without reporting a group.
            writer.waitForReadyRead(100);
            output += writer.readAllStandardOutput();
        }
        QElapsedTimer running;
        running.start();
        // The kill comes 2 to 60 ms later, a span about as long as one group may last, so it can
        // fall at different points of the next one.
        readThenKill(writer, running, std::uniform_int_distribution<qint64>(2, 60)(random), output);
        qsizetype reported = 0;
        // The last report stands. If the kill cut its number short, the value read is smaller, and
        // the comparison below still holds.
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("done "))
                reported = line.mid(5).toLongLong();
        }
        // What the batch committed: the first rows of its order, no other,
        // and at least every row it reported.
        const QStringList stored
            = allRecords(*open()).filter(QRegularExpression(QStringLiteral("^1\\|\\d\\|") + prefix(loop)));
        // More rows than reported are allowed: a group may have been committed when the kill came
        // before its report.
        EXPECT_GE(stored.size(), reported);
        // Counts the loops that prove something: at least one group was reported and the 12000
        // rows are not all there.
        if (reported > 0 && stored.size() < kAccounts * 6)
            ++killedMidway;
        QStringList expected;
        // Rebuilds the first rows of the batch, in which the direction changes fastest. In loop 0,
        // row 13 has direction 13 % 6 = 1 and account 13 / 6 = 2, so it is "1|1|7000002|股票买入".
        for (qsizetype row = 0; row < stored.size(); ++row)
            expected.append(QStringLiteral("1|%1|%2%3|股票买入")
                                .arg(row % 6)
                                .arg(prefix(loop))
                                .arg(row / 6, 5, 10, QLatin1Char('0')));
        // The list comes back in another order than the batch was written in, so both sides are
        // sorted. As they have the same length, equality means that no row is missing in between.
        QStringList sorted = stored;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
        EXPECT_EQ(integrityCheck(path()), QStringLiteral("ok"));
    }
    // A single kill may miss, for instance when a fast batch was already finished, so half of the
    // loops are enough.
    EXPECT_GE(killedMidway, kLoops / 2) << "the kills fell after some groups and before the last";
}

} // namespace
