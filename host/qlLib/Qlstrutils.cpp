#include "module/host/Qlstrutils.h"

Variant IIF(bool Cond, const Variant& A, const Variant& B)
{
    return Cond ? A : B;
}

QStringList StrToArray(const QString& Text, const QString& Delimiter)
{
    if (Text.isEmpty())
        return {};
    if (Delimiter.isEmpty())
        return { Text };
    return Text.split(Delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}
