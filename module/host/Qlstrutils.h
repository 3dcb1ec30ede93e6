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

// Text without the blanks and control characters (codes 0 to 32) at both
// ends; other white space, such as the full-width blank, stays.
QString Trim(const QString& Text);
