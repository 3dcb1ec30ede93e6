#pragma once

#include "platform/core/data/Recordset.h"

#include <QList>
#include <QString>

class SqliteStatement;

// Steps `query` to its end and answers its rows in the record-set XML form,
// streamed straight from SQLite's column values into the text. Column i of
// the query fills field i; a NULL column is a Null value (only looked for in
// nullable fields: the others are NOT NULL in the schema).
QString recordSetXml(SqliteStatement& query, const QList<FieldDef>& fields);
