#pragma once

#include <initializer_list>

class RecordsetXmlWriter;
class SqliteStatement;

// What a result column holds; every column of the service's results is NOT
// NULL in the schema.
enum class ResultColumn { Int, Text };

// Steps `query` to its end and adds its rows to `out`, streamed straight
// from SQLite's column values into the text: column i is of kind
// `columns[i]` and fills the writer's field i.
void writeRows(SqliteStatement& query, std::initializer_list<ResultColumn> columns, RecordsetXmlWriter& out);
