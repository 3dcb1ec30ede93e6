/*
 * Small value and string helpers that keep no state: each works out its result from its arguments
 * alone.
 */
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

QString Trim(const QString& Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= u' ')
        ++first;
    // Text made up only of blanks has already brought first up to last, so this loop ends at once
    // and the result is empty.
    while (last > first && Text.at(last - 1).unicode() <= u' ')
        --last;
    return Text.mid(first, last - first);
}
