/*
 * Turns what the service writer printed into WriterLine records, and reads the filter records back
 * from the database file. Both sides use RecordKey, so what was announced or answered can be
 * compared directly with what is stored. The parser is lenient: missing words become 0 or empty
 * text, and a line with an unknown verb stays Other with its text kept.
 */
#include "WriterLog.h"

#include <QStringList>

#include <sqlite3.h>

namespace {

RecordKey keyOf(const QStringList& words, int at)
{
    return { words.value(at).toInt(), words.value(at + 1).toInt(), words.value(at + 2) };
}

} // namespace

QList<WriterLine> parseWriterLog(const QByteArray& output)
{
    QList<WriterLine> lines;
    // Even empty output splits into one piece, so the removal below has something to take. When
    // the output ends with a line end, that last piece is empty and no line is lost.
    QList<QByteArray> raws = output.split('\n');
    // The text after the last line end is a line the kill cut short.
    raws.removeLast();
    for (const QByteArray& raw : std::as_const(raws)) {
        WriterLine line;
        line.text = QString::fromUtf8(raw);
        const qsizetype tab = line.text.indexOf(u'\t');
        if (tab >= 0)
            line.error = line.text.mid(tab + 1);
        // Without a tab the index is -1, and left(-1) returns the whole line.
        const QStringList words = line.text.left(tab).split(u' ', Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        int at = 1;
        if (verb == QLatin1String("ready")) {
            line.kind = WriterLine::Ready;
        } else if (verb == QLatin1String("done")) {
            line.kind = WriterLine::Done;
            line.code = words.value(1).toInt();
        } else if (verb == QLatin1String("begin") || verb == QLatin1String("ack")) {
            line.kind = verb == QLatin1String("begin") ? WriterLine::Begin : WriterLine::Ack;
        } else if (verb == QLatin1String("refused")) {
            line.kind = WriterLine::Refused;
            line.code = words.value(1).toInt();
            at = 2;
        }
        if (line.kind == WriterLine::Begin || line.kind == WriterLine::Ack
            || line.kind == WriterLine::Refused) {
            line.op = words.value(at);
            if (line.op != QLatin1String("list"))
                line.key = keyOf(words, at + 1);
            // Index of the first word after the key. In "ack edit 1 0 1001 2 1002 0" the key is
            // words 2 to 4 and next is 5; the new direction and account are words 5 and 6, which
            // moves next to 7, the answer.
            int next = line.op == QLatin1String("list") ? at + 1 : at + 4;
            if (line.op == QLatin1String("edit")) {
                // The category is taken from the old key, as an edit prints only the new direction
                // and account.
                line.to = { std::get<0>(line.key), words.value(next).toInt(), words.value(next + 1) };
                next += 2;
            }
            if (line.kind == WriterLine::Ack)
                line.code = words.value(next).toInt();
        }
        lines.append(line);
    }
    return lines;
}

bool isWrite(const WriterLine& line)
{
    // Looks at op alone, so the begin, the ack and the refusal of one write all match; check kind
    // as well to tell them apart.
    return line.op == QLatin1String("add") || line.op == QLatin1String("edit")
        || line.op == QLatin1String("del");
}

std::map<qint64, RecordKey> readFilterRecords(const QString& path)
{
    std::map<qint64, RecordKey> records;
    sqlite3* db = nullptr;
    // Without the create flag a missing file fails to open instead of becoming an empty database.
    // A failed open or prepare gives an empty map.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT l_id, l_ywlb, l_jdfx, vc_km FROM kmsx", -1, &query, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(query) == SQLITE_ROW)
                records[sqlite3_column_int64(query, 0)]
                    = { sqlite3_column_int(query, 1), sqlite3_column_int(query, 2),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 3))) };
        }
        sqlite3_finalize(query);
    }
    // A failed open can still hand back a handle, so the close stands outside the check; closing
    // null does nothing.
    sqlite3_close(db);
    return records;
}

QString recordsText(const std::map<qint64, RecordKey>& records)
{
    QStringList rows;
    // The map runs in row number order, so equal records give equal text, such as "7:1|0|1001" for
    // row 7. The account code is filled in last, so a percent sign in it is not read as a place
    // marker.
    for (const auto& [id, key] : records)
        rows.append(QStringLiteral("%1:%2|%3|%4")
                        .arg(id)
                        .arg(std::get<0>(key))
                        .arg(std::get<1>(key))
                        .arg(std::get<2>(key)));
    return rows.join(u' ');
}
