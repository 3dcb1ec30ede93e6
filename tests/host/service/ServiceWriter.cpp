// A second host process for the tests, working on the business database
// through the real service, as the host does.
//
//   service_writer DATABASE PREFIX COUNT
//     adds filter records to category 1 with the account codes <prefix>00 to
//     <prefix><count - 1>, listing all records every few adds. Prints each
//     failure and exits 1 when there was one.
//
//   service_writer stream DATABASE SEED PREFIX ACCOUNTS
//     reads the filter records, then adds, edits and deletes records of
//     categories 1 and 2 with the account codes <prefix>00 to
//     <prefix><accounts - 1> until it is killed, choosing only writes that
//     must succeed. Before each call it prints "begin <write>", after each
//     committed one "ack <write> <answer>", each line flushed at once, so
//     that whoever kills it knows every acknowledged write and the one that
//     was under way.
//
//   service_writer mix DATABASE SEED PREFIX ACCOUNTS MILLISECONDS
//     for the given time, adds, edits, deletes and reads random records of
//     the same keys, whether they are there or not, and prints "ack <write>
//     <answer>" for each success and "refused <code> <write>\t<error>" for
//     each refusal. Ends with "done <calls>".
//
//   service_writer batch DATABASE PREFIX ACCOUNTS
//     adds the records of category 1 in every direction (0 to 5) of the
//     account codes <prefix>00000 to <prefix><accounts - 1> as one batch of
//     grouped calls, directions first. Prints "ready" before it, and after
//     each group "done <rows>", the rows of the batch committed so far.
//
// A write is "add Y J K", "edit Y J K J2 K2" (direction and account of the
// record Y J K become J2 K2) or "del Y J K"; a read is "item Y J K" or
// "list". The answer of an add is the number it returned.
#include "host/service/sqlite/SqliteBusinessService.h"

#include "platform/core/data/RecordsetXml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <random>
#include <set>
#include <tuple>

namespace {

using Key = std::tuple<int, int, QString>;

QString accountCode(const QString& prefix, int i)
{
    return prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

int addMany(SqliteBusinessService& service, const QString& prefix, int count)
{
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString km = accountCode(prefix, i);
        QString result;
        QString error;
        const QString add
            = QStringLiteral("<param ywlb=\"1\" jdfx=\"1\" km=\"%1\" old_jdfx=\"\" old_km=\"\"/>").arg(km);
        if (service.call(QStringLiteral("KMSXWH_Add_cg"), add, result, error) <= 0) {
            std::fprintf(stderr, "add %s: %s\n", qPrintable(km), qPrintable(error));
            ++failures;
        }
        if (i % 5 == 0
            && service.call(
                   QStringLiteral("KMSXWH_List"), QStringLiteral("<param ywlb=\"0\"/>"), result, error)
                < 0) {
            std::fprintf(stderr, "list: %s\n", qPrintable(error));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One call of the stream or the mix, with its line form.
struct Call
{
    QString method;
    QString params;
    QString text; // "add 1 0 300105", ...
};

QString keyText(const Key& key)
{
    return QStringLiteral("%1 %2 %3").arg(std::get<0>(key)).arg(std::get<1>(key)).arg(std::get<2>(key));
}

Call addCall(const Key& key)
{
    const auto& [ywlb, jdfx, km] = key;
    return { QStringLiteral("KMSXWH_Add_cg"),
        QStringLiteral("<param ywlb=\"%1\" jdfx=\"%2\" km=\"%3\" old_jdfx=\"\" old_km=\"\"/>")
            .arg(ywlb)
            .arg(jdfx)
            .arg(km),
        QStringLiteral("add ") + keyText(key) };
}

// The record `from` gets the direction and account code of `to` (the same
// category: an edit does not move a record to another one).
Call editCall(const Key& from, const Key& to)
{
    return { QStringLiteral("KMSXWH_Edit_cg"),
        QStringLiteral("<param ywlb=\"%1\" jdfx=\"%2\" km=\"%3\" old_jdfx=\"%4\" old_km=\"%5\"/>")
            .arg(std::get<0>(from))
            .arg(std::get<1>(to))
            .arg(std::get<2>(to))
            .arg(std::get<1>(from))
            .arg(std::get<2>(from)),
        QStringLiteral("edit %1 %2 %3").arg(keyText(from)).arg(std::get<1>(to)).arg(std::get<2>(to)) };
}

Call keyCall(const char* method, const char* verb, const Key& key)
{
    const auto& [ywlb, jdfx, km] = key;
    return { QString::fromLatin1(method),
        QStringLiteral("<Params ywlb=\"%1\" jdfx=\"%2\" km=\"%3\"/>").arg(ywlb).arg(jdfx).arg(km),
        QString::fromLatin1(verb) + QLatin1Char(' ') + keyText(key) };
}

class Streamer
{
public:
    Streamer(SqliteBusinessService& service, unsigned seed, const QString& prefix, int accounts)
        : m_service(service), m_random(seed), m_prefix(prefix), m_accounts(accounts)
    {
    }

    Key randomKey()
    {
        return { int(pick(1, 2)), int(pick(0, 5)), accountCode(m_prefix, int(pick(0, m_accounts - 1))) };
    }
    // Another key of the same category.
    Key otherKey(const Key& key)
    {
        for (;;) {
            Key other = randomKey();
            std::get<0>(other) = std::get<0>(key);
            if (other != key)
                return other;
        }
    }
    unsigned pick(unsigned low, unsigned high)
    {
        return std::uniform_int_distribution<unsigned>(low, high)(m_random);
    }

    // Runs one call and prints its answer; the code it answered.
    int run(const Call& call, bool announce)
    {
        if (announce)
            printLine(QStringLiteral("begin ") + call.text);
        QString result;
        QString error;
        const qint64 code = m_service.call(call.method, call.params, result, error);
        if (code >= 0)
            printLine(QStringLiteral("ack %1 %2").arg(call.text).arg(code));
        else
            printLine(QStringLiteral("refused %1 %2\t%3").arg(code).arg(call.text, error));
        return code;
    }

    // The filter records of the two categories, as the list shows them.
    bool readRecords(std::set<Key>& keys)
    {
        QString result;
        QString error;
        const qint64 code = m_service.call(QStringLiteral("KMSXWH_List"),
            QStringLiteral("<param ywlb=\"0\" ywlbmc=\"全部\"/>"), result, error);
        if (code < 0) {
            std::fprintf(stderr, "list: %s\n", qPrintable(error));
            return false;
        }
        const RecordsetPtr records = RecordsetXml::read(QStringView(result));
        for (qsizetype row = 0; row < records->recordCount(); ++row)
            keys.insert({ int(records->valueAt(row, 0).toInt()), int(records->valueAt(row, 1).toInt()),
                records->valueAt(row, 2).toString() });
        return true;
    }

    // Writes that must succeed, until killed.
    int stream()
    {
        std::set<Key> keys;
        if (!readRecords(keys))
            return 1;
        printLine(QStringLiteral("ready"));
        for (;;) {
            const Key key = randomKey();
            if (!keys.contains(key)) {
                if (run(addCall(key), true) <= 0)
                    return 1;
                keys.insert(key);
            } else if (pick(0, 9) < 7) {
                Key to = otherKey(key);
                while (keys.contains(to))
                    to = otherKey(key);
                if (run(editCall(key, to), true) < 0)
                    return 1;
                keys.erase(key);
                keys.insert(to);
            } else {
                if (run(keyCall("KMSXWH_Del_cg", "del", key), true) < 0)
                    return 1;
                keys.erase(key);
            }
        }
    }

    // Random calls on the shared keys for a while.
    int mix(int milliseconds)
    {
        printLine(QStringLiteral("ready"));
        QElapsedTimer timer;
        timer.start();
        int calls = 0;
        while (timer.elapsed() < milliseconds) {
            const Key key = randomKey();
            const unsigned kind = pick(0, 9);
            if (kind < 4)
                run(addCall(key), false);
            else if (kind < 6)
                run(editCall(key, otherKey(key)), false);
            else if (kind < 8)
                run(keyCall("KMSXWH_Del_cg", "del", key), false);
            else if (kind < 9)
                run(keyCall("KMSXWH_Item", "item", key), false);
            else
                run({ QStringLiteral("KMSXWH_List"), QStringLiteral("<param ywlb=\"0\" ywlbmc=\"全部\"/>"),
                        QStringLiteral("list") },
                    false);
            ++calls;
        }
        printLine(QStringLiteral("done %1").arg(calls));
        return 0;
    }

private:
    SqliteBusinessService& m_service;
    std::mt19937 m_random;
    QString m_prefix;
    int m_accounts;
};

} // namespace

int addBatch(SqliteBusinessService& service, const QString& prefix, int accounts)
{
    QStringList rows;
    for (int i = 0; i < accounts; ++i) {
        for (int jdfx = 0; jdfx < 6; ++jdfx)
            rows.append(
                QStringLiteral("<param ywlb=\"1\" jdfx=\"%1\" km=\"%2%3\" old_jdfx=\"\" old_km=\"\"/>")
                    .arg(jdfx)
                    .arg(prefix)
                    .arg(i, 5, 10, QLatin1Char('0')));
    }
    printLine(QStringLiteral("ready"));
    qsizetype done = 0;
    while (done < rows.size()) {
        QList<qint64> outcomes;
        QStringList errors;
        done += service.callGroup(QStringLiteral("KMSXWH_Add_cg"), rows.mid(done), false, outcomes, errors);
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            if (outcomes.at(i) <= 0) {
                std::fprintf(stderr, "add: %s\n", qPrintable(errors.at(i)));
                return 1;
            }
        }
        printLine(QStringLiteral("done %1").arg(done));
    }
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("batch") && args.size() == 5) {
        SqliteBusinessService service(args[2], QStringLiteral("admin"));
        return addBatch(service, args[3], args[4].toInt());
    }
    if (args.size() == 4 && mode != QLatin1String("stream") && mode != QLatin1String("mix")) {
        SqliteBusinessService service(args[1], QStringLiteral("admin"));
        return addMany(service, args[2], args[3].toInt());
    }
    if ((mode == QLatin1String("stream") && args.size() == 6)
        || (mode == QLatin1String("mix") && args.size() == 7)) {
        SqliteBusinessService service(args[2], QStringLiteral("admin"));
        Streamer streamer(service, args[3].toUInt(), args[4], args[5].toInt());
        return mode == QLatin1String("stream") ? streamer.stream() : streamer.mix(args[6].toInt());
    }
    std::fprintf(stderr,
        "usage: service_writer DATABASE PREFIX COUNT\n"
        "       service_writer stream DATABASE SEED PREFIX ACCOUNTS\n"
        "       service_writer mix DATABASE SEED PREFIX ACCOUNTS MILLISECONDS\n"
        "       service_writer batch DATABASE PREFIX ACCOUNTS\n");
    return 2;
}
