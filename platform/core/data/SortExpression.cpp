/*
 * Turns a sort text into a list of keys, each a field index and a direction, in a single
 * left-to-right scan. Each round of the loop reads one name, looks it up in the given fields and
 * reads an optional direction word. After that only a comma or the end of the text is accepted,
 * and anything else throws, so no partial key list is returned.
 */
#include "platform/core/data/SortExpression.h"

#include "platform/core/Errors.h"

namespace {

// Takes the 0-based offset and shows it 1-based: "a,,b" fails at offset 2 and reports position 3.
[[noreturn]] void sortError(const QString& text, qsizetype at, const QString& what)
{
    throw EDatabaseError(
        QStringLiteral("Sort expression '%1': %2 at position %3").arg(text, what).arg(at + 1));
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

std::vector<RecordView::SortKey> parseSortExpression(const QString& text, const QList<FieldDef>& fields)
{
    std::vector<RecordView::SortKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    for (;;) {
        skipBlanks();
        const qsizetype nameStart = i;
        QString name;
        // Brackets let a name hold blanks or commas: "[a b] desc" gives the name "a b" and leaves
        // i just past the bracket.
        if (i < n && text[i] == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            if (close < 0)
                sortError(text, i, QStringLiteral("unclosed '['"));
            name = text.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < n && !isBlank(text[i]) && text[i] != u',')
                ++i;
            name = text.mid(nameStart, i - nameStart);
        }
        if (name.isEmpty())
            sortError(text, nameStart, QStringLiteral("a field name is expected"));
        int field = -1;
        // The first field that matches wins when names differ only in case.
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (fields[f].name.compare(name, Qt::CaseInsensitive) == 0) {
                field = int(f);
                break;
            }
        }
        if (field < 0)
            sortError(text, nameStart, QStringLiteral("there is no field '%1'").arg(name));
        bool descending = false;
        skipBlanks();
        if (i < n && text[i] != u',') {
            const qsizetype wordStart = i;
            while (i < n && !isBlank(text[i]) && text[i] != u',')
                ++i;
            const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
                descending = true;
            else if (word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) != 0)
                sortError(text, wordStart, QStringLiteral("ASC, DESC or ',' is expected"));
            skipBlanks();
        }
        keys.push_back({ field, descending });
        if (i >= n)
            break;
        if (text[i] != u',')
            sortError(text, i, QStringLiteral("',' is expected"));
        // A consumed comma demands another name, so a trailing comma ends in the missing-name
        // error.
        ++i;
    }
    return keys;
}
