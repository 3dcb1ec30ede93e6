#include "host/service/sqlite/RecordSetResult.h"

#include "host/service/sqlite/SqliteDatabase.h"
#include "platform/core/data/RecordsetXml.h"

QString recordSetXml(SqliteStatement& query, const QList<FieldDef>& fields)
{
    RecordsetXmlWriter writer(fields);
    // What each column is, worked out once rather than for every value.
    enum class Read { Int, Text, NullableInt, NullableText };
    QList<Read> reads;
    for (const FieldDef& field : fields) {
        const bool integer = DataTypes::isInteger(field.type);
        reads.append(field.nullable ? (integer ? Read::NullableInt : Read::NullableText)
                                    : (integer ? Read::Int : Read::Text));
    }
    const int count = int(reads.size());
    while (query.step()) {
        writer.beginRow();
        for (int i = 0; i < count; ++i) {
            const Read read = reads[i];
            if ((read == Read::NullableInt || read == Read::NullableText) && query.columnIsNull(i))
                writer.addNull();
            else if (read == Read::Int || read == Read::NullableInt)
                writer.addInt(query.columnInt(i));
            else
                writer.addUtf8(query.columnUtf8(i));
        }
        writer.endRow();
    }
    query.reset();
    return writer.finishString();
}
