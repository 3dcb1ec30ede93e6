#include "framework/io/CsvFormula.h"

namespace {

// A text that a spreadsheet would take for a formula once its leading
// apostrophes are gone.
bool StartsFormulaAfterApostrophes(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'\'')
        ++at;
    if (at == text.size())
        return false;
    switch (text[at].unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString CsvFormula::Protected(const QString& text)
{
    return StartsFormulaAfterApostrophes(text) ? u'\'' + text : text;
}

QString CsvFormula::Unprotected(const QString& text)
{
    return text.startsWith(u'\'') && StartsFormulaAfterApostrophes(text) ? text.mid(1) : text;
}
