#pragma once

// Internal to the record-set XML form: how a field's type is spelt in the
// schema, one table that the writer reads by type and the reader by
// spelling.

#include "platform/core/data/Recordset.h"

#include <optional>
#include <string_view>

namespace XmlFieldTypes {

struct Spelling
{
    DataType type;
    std::string_view dtType; // dt:type
    std::string_view dbType; // rs:dbtype; empty: none
    bool fixedLength; // rs:fixedlength
    bool isLong; // rs:long
    int fixedSize; // dt:maxLength of a type of fixed size; 0 for text
    // Read also for an rs:dbtype that no spelling of its dt:type gives.
    bool anyDbType;
};

// The spelling the writer gives a type.
const Spelling& spellingOf(DataType type);

struct Read
{
    std::optional<DataType> type;
    // When there is none: whether the dt:type is known (then it is the
    // rs:dbtype that is not).
    bool knownDtType = false;
};
// The type of a field spelt so: the spelling with its dt:type and rs:dbtype
// (or one of the dt:type that takes any rs:dbtype), and of those the one
// whose rs:long and then rs:fixedlength agree.
Read typeOf(std::string_view dtType, std::string_view dbType, bool fixedLength, bool isLong);

} // namespace XmlFieldTypes
