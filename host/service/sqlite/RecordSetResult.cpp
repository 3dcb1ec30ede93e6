/*
 * Copies the rows a bound query yields into the XML writer, taking each field's form from its
 * column kind, and resets the finished statement so that it can run again.
 */
#include "host/service/sqlite/RecordSetResult.h"

#include "host/service/sqlite/SqliteDatabase.h"
#include "platform/core/data/RecordsetXml.h"

void writeRows(SqliteStatement& query, std::initializer_list<ResultColumn> columns, RecordsetXmlWriter& out)
{
    while (query.step()) {
        out.beginRow();
        int i = 0;
        for (const ResultColumn column : columns) {
            if (column == ResultColumn::Int)
                out.addInt(query.columnInt(i));
            else
                out.addUtf8(query.columnUtf8(i));
            ++i;
        }
        out.endRow();
    }
    query.reset();
}
