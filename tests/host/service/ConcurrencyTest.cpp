// Two host processes on one database at once: both add, edit, delete and read
// the same few records for a few seconds, so that each meets the other's
// work (a duplicate key, a record already gone) and, while a third
// connection holds the write lock past the busy timeout, a busy database.
// Each logs every answer. Only the service's own refusals may appear, and the
// final table must be what the acknowledged writes make of the first one.
//
// The order of commits across the two processes is not known, and it is not
// needed: an add succeeds only on a missing key and a delete only on a
// present one, and an edit does both, so the acknowledged writes on each key
// alternate between making it present and absent. Whatever their order, a
// key ends present exactly when it started absent and one more write made it
// present than made it absent, or started present and as many did each.

#include "ServiceTestSupport.h"
#include "WriterLog.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

using Service = SqliteBusinessService;

constexpr int kAccounts = 8;
const QString kPrefix = QStringLiteral("4001");
constexpr int kRunMs = 8000;
// The write lock is held from here for longer than the service's busy timeout.
constexpr int kLockAtMs = 1500;
constexpr int kLockMs = 5500;

// Holds the database's write lock, as another program writing for a long time would.
class LockHolder
{
public:
    explicit LockHolder(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, 10000);
            m_locked = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~LockHolder()
    {
        if (m_locked)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    bool locked() const { return m_locked; }

private:
    sqlite3* m_db = nullptr;
    bool m_locked = false;
};

} // namespace

TEST_F(ServiceTest, TwoProcessesAddEditAndDeleteTheSameRecordsAtOnce)
{
    for (int i = 0; i < kAccounts; ++i)
        m_service->addAccount(
            kPrefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("明细"), 2);
    std::map<RecordKey, int> presence; // per key: 1 present, 0 absent, then what the writes did
    for (const auto& [id, key] : readFilterRecords(path()))
        presence[key] = 1;
    const std::map<RecordKey, int> initial = presence;

    std::random_device device;
    QProcess writers[2];
    for (QProcess& writer : writers) {
        writer.start(QStringLiteral(SERVICE_WRITER),
            { QStringLiteral("mix"), path(), QString::number(device()), kPrefix, QString::number(kAccounts),
                QString::number(kRunMs) });
        ASSERT_TRUE(writer.waitForStarted(10000)) << qPrintable(writer.errorString());
    }
    QByteArray output[2];
    const auto drain = [&](int ms) {
        QElapsedTimer timer;
        timer.start();
        do {
            for (int i = 0; i < 2; ++i) {
                writers[i].waitForReadyRead(5);
                output[i] += writers[i].readAllStandardOutput();
            }
        } while (timer.elapsed() < ms);
    };
    // Both must have opened the file before the lock is taken: a loaded
    // machine may start one late, and opening waits for the lock no longer
    // than a write does.
    QElapsedTimer opening;
    opening.start();
    while (!(output[0].contains("ready\n") && output[1].contains("ready\n")) && opening.elapsed() < 60000)
        drain(10);
    ASSERT_TRUE(output[0].contains("ready\n") && output[1].contains("ready\n"));
    drain(kLockAtMs);
    bool locked = false;
    {
        LockHolder lock(path());
        locked = lock.locked();
        drain(kLockMs);
    }
    for (int i = 0; i < 2; ++i) {
        QProcess& writer = writers[i];
        while (writer.state() == QProcess::Running) {
            writer.waitForFinished(100);
            output[i] += writer.readAllStandardOutput();
        }
        output[i] += writer.readAllStandardOutput();
        const QByteArray errors = writer.readAllStandardError();
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit) << errors.constData();
        ASSERT_EQ(writer.exitCode(), 0) << errors.constData();
    }
    EXPECT_TRUE(locked);

    int calls = 0;
    int acked = 0;
    int duplicates = 0;
    int gone = 0;
    int busy = 0;
    QStringList unexpected;
    const QString busyText = QStringLiteral("数据库正忙：");
    for (const QByteArray& log : output) {
        const QList<WriterLine> lines = parseWriterLog(log);
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_EQ(lines.last().kind, WriterLine::Done) << qPrintable(lines.last().text);
        calls += lines.last().code;
        for (const WriterLine& line : lines) {
            if (line.kind == WriterLine::Ack && isWrite(line)) {
                ++acked;
                if (line.op == QLatin1String("add")) {
                    ++presence[line.key];
                } else {
                    --presence[line.key];
                    if (line.op == QLatin1String("edit"))
                        ++presence[line.to];
                }
            } else if (line.kind == WriterLine::Refused) {
                if (line.code == Service::Duplicate
                    && (line.op == QLatin1String("add") || line.op == QLatin1String("edit")))
                    ++duplicates;
                // A record another writer changed away or deleted meanwhile.
                else if ((line.code == Service::Gone || line.code == Service::Changed)
                    && line.op != QLatin1String("add") && line.op != QLatin1String("list"))
                    ++gone;
                else if (line.code == Service::DatabaseFailed && line.error.startsWith(busyText)
                    && isWrite(line))
                    ++busy;
                else
                    unexpected.append(line.text);
            }
        }
    }

    ASSERT_EQ(integrityCheck(path()), QStringLiteral("ok"));
    std::map<RecordKey, int> found;
    for (const auto& [id, key] : readFilterRecords(path()))
        ++found[key];
    int discrepancies = 0;
    QStringList wrong;
    for (const auto& [key, count] : presence) {
        const int expected = count;
        const int actual = found.contains(key) ? found[key] : 0;
        if (expected != actual) {
            ++discrepancies;
            wrong.append(QStringLiteral("%1|%2|%3: started %4, the writes make %5, the file holds %6")
                             .arg(std::get<0>(key))
                             .arg(std::get<1>(key))
                             .arg(std::get<2>(key))
                             .arg(initial.contains(key) ? 1 : 0)
                             .arg(expected)
                             .arg(actual));
        }
    }
    for (const auto& [key, count] : found) {
        if (!presence.contains(key))
            ++discrepancies;
    }
    std::printf("concurrent operations: %d, acked writes: %d, refused: %d duplicate, %d gone, %d busy, "
                "other errors: %lld, discrepancies: %d\n",
        calls, acked, duplicates, gone, busy, static_cast<long long>(unexpected.size()), discrepancies);
    EXPECT_TRUE(unexpected.isEmpty()) << qPrintable(unexpected.join(u'\n'));
    EXPECT_EQ(discrepancies, 0) << qPrintable(wrong.join(u'\n'));
    EXPECT_GT(duplicates, 0);
    EXPECT_GT(gone, 0);
    EXPECT_GT(busy, 0);
    // The host sees the same table through the service.
    EXPECT_EQ(qsizetype(allRecords().size()), qsizetype(readFilterRecords(path()).size()));
}
