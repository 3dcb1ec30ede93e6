/*
 * Maps field types to their schema spellings and back by linear search of one constant table. Row
 * order matters when writing, where the first row of a type wins; reading weighs all rows that
 * fit. A new spelling that is only to be read therefore belongs after the writer's row for its
 * type.
 */
#include "platform/core/data/XmlFieldTypes.h"

#include <iterator>

namespace {

using XmlFieldTypes::Spelling;

// The writer's spellings first, one for each type; then others that
// documents of other writers use.
constexpr Spelling spellings[] = {
    { DataType::Boolean, "boolean", "", true, false, 2, true },
    { DataType::TinyInt, "i1", "", true, false, 1, true },
    { DataType::UnsignedTinyInt, "ui1", "", true, false, 1, true },
    { DataType::SmallInt, "i2", "", true, false, 2, true },
    { DataType::UnsignedSmallInt, "ui2", "", true, false, 2, true },
    { DataType::Integer, "int", "", true, false, 4, true },
    { DataType::UnsignedInt, "ui4", "", true, false, 4, true },
    { DataType::BigInt, "i8", "", true, false, 8, true },
    { DataType::Single, "r4", "", true, false, 4, true },
    { DataType::Double, "float", "", true, false, 8, true },
    { DataType::Currency, "number", "currency", true, false, 8, false },
    { DataType::Numeric, "number", "numeric", true, false, 19, false },
    { DataType::Decimal, "number", "decimal", true, false, 19, false },
    { DataType::Date, "dateTime", "variantdate", true, false, 8, false },
    { DataType::DBDate, "date", "", true, false, 8, true },
    { DataType::DBTime, "time", "", true, false, 8, true },
    { DataType::DBTimeStamp, "dateTime", "timestamp", true, false, 8, true },
    { DataType::Char, "string", "str", true, false, 0, false },
    { DataType::VarChar, "string", "str", false, false, 0, false },
    { DataType::WChar, "string", "", true, false, 0, true },
    { DataType::VarWChar, "string", "", false, false, 0, true },
    { DataType::LongVarWChar, "string", "", false, true, 0, true },
    { DataType::Guid, "uuid", "", true, false, 16, true },
    // Read only.
    { DataType::Integer, "i4", "", true, false, 4, true },
    { DataType::Double, "r8", "", true, false, 8, true },
    { DataType::BigInt, "ui8", "", true, false, 8, true },
    { DataType::DBTime, "time.tz", "", true, false, 8, true },
    { DataType::WChar, "char", "", true, false, 0, true },
    { DataType::Currency, "fixed.14.4", "", true, false, 8, true },
    { DataType::Numeric, "number", "", true, false, 19, false },
    { DataType::Numeric, "number", "varnumeric", true, false, 19, false },
    { DataType::Date, "dateTime.tz", "variantdate", true, false, 8, false },
    { DataType::DBTimeStamp, "dateTime.tz", "timestamp", true, false, 8, true },
};

} // namespace

namespace XmlFieldTypes {

// Integer, for example, gives "int" and not the later "i4".
const Spelling& spellingOf(DataType type)
{
    for (const Spelling& s : spellings) {
        if (s.type == type)
            return s;
    }
    // The recursion ends at once, because VarWChar has a row of its own.
    return spellingOf(DataType::VarWChar); // Empty: text
}

// The first pass finds out whether the pair of dt:type and rs:dbtype is in the table, the second
// picks among the rows that this leaves. "dateTime" without an rs:dbtype matches no pair and falls
// to the timestamp row, which takes any; "number" with an unknown rs:dbtype finds no such row, so
// type stays empty while knownDtType is true.
Read typeOf(std::string_view dtType, std::string_view dbType, bool fixedLength, bool isLong)
{
    Read read;
    bool dbTypeKnown = false;
    for (const Spelling& s : spellings) {
        if (s.dtType == dtType) {
            read.knownDtType = true;
            dbTypeKnown = dbTypeKnown || s.dbType == dbType;
        }
    }
    int best = -1;
    for (const Spelling& s : spellings) {
        if (s.dtType != dtType || (dbTypeKnown ? s.dbType != dbType : !s.anyDbType))
            continue;
        // rs:long weighs more than rs:fixedlength. A "string" that is long and not fixed scores 0
        // as WChar, 1 as VarWChar and 3 as LongVarWChar.
        const int score = (s.isLong == isLong ? 2 : 0) + (s.fixedLength == fixedLength ? 1 : 0);
        // Starting from -1 lets a row with score 0 win, so flags that disagree never make a known
        // type unknown.
        if (score > best) {
            best = score;
            read.type = s.type;
        }
    }
    return read;
}

} // namespace XmlFieldTypes
