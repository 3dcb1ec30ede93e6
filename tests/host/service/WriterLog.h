#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <map>
#include <tuple>

// A filter record's key: category, direction, account code.
using RecordKey = std::tuple<int, int, QString>;

// One line that the service writer printed (see ServiceWriter.cpp).
struct WriterLine
{
    enum Kind { Ready, Begin, Ack, Refused, Done, Other };
    Kind kind = Other;
    QString op; // "add", "edit", "del", "item", "list"
    RecordKey key; // the record the call names
    RecordKey to; // an edit: the key the record gets
    int code = 0; // Ack: the answer; Refused: the negative code; Done: the calls made
    QString error; // Refused: the error text
    QString text; // the line as printed
};

// The writer's lines in order; a last line cut off by a kill is dropped.
QList<WriterLine> parseWriterLog(const QByteArray& output);

// Whether the line is one of the writes (add, edit, del).
bool isWrite(const WriterLine& line);

// The filter records of a database file by their row number, read with a
// connection of its own.
std::map<qint64, RecordKey> readFilterRecords(const QString& path);

// The filter records as text, one "id:ywlb|jdfx|km" per record, for messages.
QString recordsText(const std::map<qint64, RecordKey>& records);
