/*
 * Turns a query's rows into record-set XML. Column i is written by the type of fields[i], so the
 * query must select its columns in the order of the field list.
 */
#include "host/service/RecordSetResult.h"

#include "host/service/SqliteDatabase.h"
#include "platform/core/data/RecordsetXml.h"

QString recordSetXml(SqliteStatement& query, const QList<FieldDef>& fields)
{
    RecordsetXmlWriter writer(fields);
    const int count = int(fields.size());
    while (query.step()) {
        writer.beginRow();
        for (int i = 0; i < count; ++i) {
            if (query.columnIsNull(i))
                writer.addNull();
            else if (DataTypes::isInteger(fields[i].type))
                writer.addInt(query.columnInt(i));
            else
                writer.addUtf8(query.columnUtf8(i));
        }
        writer.endRow();
    }
    // Leaves the statement ready to be run again.
    query.reset();
    return writer.finishString();
}
