#pragma once

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

// A when Cond holds, else B.
Variant IIF(bool Cond, const Variant& A, const Variant& B);

// The pieces of Text between the occurrences of Delimiter, in order; empty
// pieces are kept ("a||b" has three pieces, "a|" two). An empty Text has no
// pieces; an empty Delimiter leaves Text whole.
QStringList StrToArray(const QString& Text, const QString& Delimiter);
