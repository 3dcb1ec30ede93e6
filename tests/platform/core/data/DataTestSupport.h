#pragma once

// Readable gtest output for the data layer's values.

#include "platform/core/data/Recordset.h"
#include "support/PrintTo.h"

#include <ostream>

inline void PrintTo(const FieldDef& f, std::ostream* os)
{
    *os << f.name.toStdString() << "(type " << int(f.type) << ", precision " << f.precision << ", scale "
        << f.numericScale << ", size " << f.definedSize << (f.hidden ? ", hidden" : "")
        << (f.nullable ? "" : ", not null") << ")";
}
