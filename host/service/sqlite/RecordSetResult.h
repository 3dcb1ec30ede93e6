#pragma once

#include <QStringList>

#include <functional>
#include <initializer_list>

class RecordsetXmlWriter;
class SqliteStatement;

// What a result column holds; every column of the service's results is NOT
// NULL in the schema.
enum class ResultColumn { Int, Text };

// Steps `query` to its end and adds its rows to `out`, streamed straight
// from SQLite's column values into the text: column i is of kind
// `columns[i]` and fills the writer's field i.
//
// SQLite keeps whatever bytes another program stored as text. A text that
// the record-set XML cannot carry (bytes that are no UTF-8, a control
// character) goes out with U+FFFD in place of each such part, so that the
// list still loads and the row shows where it is; the row's column
// `keyColumn`, repaired the same way, is added to `repaired`.
// `eachRow`, when given, sees the query on each row written. The rows written.
qsizetype writeRows(SqliteStatement& query, std::initializer_list<ResultColumn> columns,
    RecordsetXmlWriter& out, QStringList* repaired = nullptr, int keyColumn = 0,
    const std::function<void(const SqliteStatement&)>& eachRow = {});
