// A host process killed in the middle of its writes: a second process streams
// adds, edits and deletes through the service and is killed with SIGKILL at a
// random moment, over and over on the same file. After each kill the file
// must be sound, every write the process acknowledged must be there with its
// values, and the one write under way must be there wholly or not at all.

#include "ServiceTestSupport.h"
#include "WriterLog.h"
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <random>
#include <set>

namespace {

constexpr int kLoops = 100;
constexpr int kAccounts = 40;
const QString kPrefix = QStringLiteral("3001");
// The longest the writer runs after it is ready, in milliseconds.
constexpr int kMaxRunMs = 30;

using Records = std::map<qint64, RecordKey>;

std::optional<qint64> idOf(const Records& records, const RecordKey& key)
{
    for (const auto& [id, k] : records) {
        if (k == key)
            return id;
    }
    return std::nullopt;
}

// Applies one acknowledged write to what the file must hold; false when the
// write cannot follow from it (a second record of a key, an edit or delete
// of a record that is not there).
bool apply(Records& records, const WriterLine& write, qint64 newId)
{
    const std::optional<qint64> id = idOf(records, write.key);
    if (write.op == QLatin1String("add")) {
        if (id || records.contains(newId))
            return false;
        records[newId] = write.key;
        return true;
    }
    if (!id)
        return false;
    if (write.op == QLatin1String("edit")) {
        if (idOf(records, write.to))
            return false;
        records[*id] = write.to;
    } else {
        records.erase(*id);
    }
    return true;
}

// The number of an added record that the file holds but `before` does not.
qint64 newIdFor(const Records& before, const Records& found, const RecordKey& key)
{
    for (const auto& [id, k] : found) {
        if (k == key && !before.contains(id))
            return id;
    }
    return 0;
}

// Records of `expected` that `found` lacks or holds with other values.
int lostRecords(const Records& expected, const Records& found)
{
    int lost = 0;
    for (const auto& [id, key] : expected) {
        const auto it = found.find(id);
        if (it == found.end() || it->second != key)
            ++lost;
    }
    return lost;
}

} // namespace

TEST_F(ServiceTest, KilledWriterLosesNoAcknowledgedWrite)
{
    for (int i = 0; i < kAccounts; ++i)
        m_service->addAccount(
            kPrefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("明细"), 2);
    // Only the killed processes use the file: the next one to open it finds
    // what a kill left, log included.
    m_service.reset();

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    Records expected = readFilterRecords(path());
    int acked = 0;
    int underWay = 0; // kills that left a write under way
    int committedUnacked = 0; // of those, writes found committed
    int lost = 0;
    int discrepancies = 0;
    int startUpMs = 0; // how long the first writer took to get ready
    int killedInStartUp = 0;
    for (int loop = 0; loop < kLoops; ++loop) {
        QProcess writer;
        writer.start(QStringLiteral(SERVICE_WRITER),
            { QStringLiteral("stream"), path(), QString::number(random()), kPrefix,
                QString::number(kAccounts) });
        ASSERT_TRUE(writer.waitForStarted(10000)) << qPrintable(writer.errorString());
        QByteArray output;
        QElapsedTimer running;
        running.start();
        // Every tenth writer is killed while it opens the file, the others
        // once they write.
        const bool inStartUp = loop % 10 == 9;
        int killAfter = std::uniform_int_distribution<int>(0, inStartUp ? startUpMs : kMaxRunMs)(random);
        if (!inStartUp) {
            ASSERT_TRUE(waitForReady(writer, output))
                << "loop " << loop << ": " << writer.readAllStandardError().constData();
            if (loop == 0)
                startUpMs = int(running.elapsed());
            killAfter += int(running.elapsed());
        }
        ASSERT_NO_FATAL_FAILURE(readThenKill(writer, running, killAfter, output)) << "loop " << loop;
        if (!output.contains("ready\n"))
            ++killedInStartUp;

        ASSERT_EQ(integrityCheck(path()), QStringLiteral("ok")) << "loop " << loop;
        const Records found = readFilterRecords(path());
        std::optional<WriterLine> underWayWrite;
        const QList<WriterLine> lines = parseWriterLog(output);
        for (const WriterLine& line : lines) {
            if (line.kind == WriterLine::Begin) {
                underWayWrite = line;
            } else if (line.kind == WriterLine::Ack) {
                ASSERT_TRUE(apply(expected, line, line.code))
                    << "loop " << loop << ": " << qPrintable(line.text);
                ++acked;
                underWayWrite.reset();
            } else if (line.kind == WriterLine::Refused) {
                FAIL() << "loop " << loop << ": " << qPrintable(line.text);
            }
        }
        if (underWayWrite)
            ++underWay;
        if (found == expected)
            continue;
        Records withPending = expected;
        if (underWayWrite && apply(withPending, *underWayWrite, newIdFor(expected, found, underWayWrite->key))
            && found == withPending) {
            ++committedUnacked;
            expected = withPending;
            continue;
        }
        ++discrepancies;
        lost += lostRecords(expected, found);
        ADD_FAILURE() << "loop " << loop << ": after the kill the file holds\n"
                      << qPrintable(recordsText(found)) << "\nbut the acknowledged writes make\n"
                      << qPrintable(recordsText(expected))
                      << (underWayWrite ? "\nwith under way: " + underWayWrite->text.toStdString()
                                        : std::string());
        expected = found;
    }
    std::printf("crash loops: %d, acked writes: %d, kills with a write under way: %d (found committed: %d), "
                "kills while opening the file: %d, writes lost: %d, discrepancies: %d, seed %u\n",
        kLoops, acked, underWay, committedUnacked, killedInStartUp, lost, discrepancies, seed);

    // The host opens the file after all this and lists what it holds.
    std::set<RecordKey> keys;
    for (const auto& [id, key] : expected)
        keys.insert(key);
    QStringList rows;
    for (const auto& [ywlb, jdfx, km] : keys)
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(ywlb)
                        .arg(jdfx)
                        .arg(km, ywlb == 1 ? QStringLiteral("股票买入") : QStringLiteral("债券买入")));
    m_service = open();
    EXPECT_EQ(allRecords(), rows);
}
