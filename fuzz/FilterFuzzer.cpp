// The Filter expression: parsing any text either raises EDatabaseError or
// gives a filter that evaluates over every row. An accepted expression X
// must also accept "(X)", "(X) AND (X)" and "(X) OR (X)" with the same rows.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "platform/core/Errors.h"

#include <vector>

namespace {

// The rows the record set shows under a filter, as their bookmarks; false
// when the expression is refused.
bool rowsUnder(Recordset& rs, const QString& expression, std::vector<qint64>* rows)
{
    try {
        rs.setFilter(expression);
    } catch (const EDatabaseError&) {
        return false;
    }
    rows->clear();
    for (qsizetype i = 0; i < rs.recordCount(); ++i) {
        rows->push_back(rs.bookmarkAt(i).row);
        for (int f = 0; f < rs.fieldCount(); ++f)
            (void)rs.valueAt(i, f).toString();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const RecordsetPtr rs = makeFuzzRecords();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<qint64> rows;
    if (!rowsUnder(*rs, text, &rows) || text.trimmed().isEmpty())
        return 0;
    const QString x = QLatin1Char('(') + text + QLatin1Char(')');
    for (const QString& same : { x, x + QStringLiteral(" AND ") + x, x + QStringLiteral(" or ") + x }) {
        std::vector<qint64> other;
        FUZZ_CHECK(rowsUnder(*rs, same, &other), "an accepted expression is accepted in parentheses");
        FUZZ_CHECK(other == rows, "parentheses, X AND X and X OR X show the rows X shows");
    }
    rs->setFilter(QString());
    return 0;
}
