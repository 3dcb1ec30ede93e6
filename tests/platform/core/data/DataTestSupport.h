#pragma once

// Readable gtest output for the data layer's values.

#include "platform/core/data/Recordset.h"
#include "platform/core/text/Collation.h"
#include "support/PrintTo.h"

#include <ostream>

inline void PrintTo(const FieldDef& f, std::ostream* os)
{
    *os << f.name.toStdString() << "(type " << int(f.type) << ", precision " << f.precision << ", scale "
        << f.numericScale << ", size " << f.definedSize << (f.hidden ? ", hidden" : "")
        << (f.nullable ? "" : ", not null") << ")";
}

// Texts sort by their code points while it lives, as cases written for that
// order expect; the program's Chinese order comes back after.
struct CodePointOrder
{
    CodePointOrder() { Collation::setTextLocale(QLocale::c()); }
    ~CodePointOrder() { Collation::setTextLocale(QLocale(QLocale::Chinese, QLocale::China)); }
    CodePointOrder(const CodePointOrder&) = delete;
    CodePointOrder& operator=(const CodePointOrder&) = delete;
};
