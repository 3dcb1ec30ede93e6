/*
 * Turns the rows of a SQLite query into record-set XML, checking each text on its way. writeRows
 * drives the loop: a text that passes carried() is written from SQLite's bytes without conversion,
 * and only one that fails takes the slower way through repair(). The key of a row with a repaired
 * text is reported to a caller that asks for it.
 */
#include "host/service/sqlite/RecordSetResult.h"

#include "host/service/sqlite/SqliteDatabase.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/XmlText.h"

#include <string_view>

namespace {

bool carried(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        // ASCII skips the decoder; for other bytes a length of 0 marks a malformed sequence.
        const int length = p[i] < 0x80 ? 1 : XmlText::utf8Sequence(p + i, text.size() - i, &cp);
        if (length == 0)
            return false;
        if (length == 1)
            cp = p[i];
        if (!XmlText::isXmlChar(cp))
            return false;
        i += size_t(length);
    }
    return true;
}

QString repair(std::string_view text)
{
    QString repaired = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (QChar& c : repaired) {
        // Decoding has already replaced malformed bytes, so a surrogate here is half of a valid
        // pair and must stay. A control character does not: "a", 0x01, "b" becomes "a", U+FFFD,
        // "b".
        if (!c.isSurrogate() && !XmlText::isXmlChar(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return repaired;
}

} // namespace

qsizetype writeRows(SqliteStatement& query, std::initializer_list<ResultColumn> columns,
    RecordsetXmlWriter& out, QStringList* repaired, int keyColumn,
    const std::function<void(const SqliteStatement&)>& eachRow)
{
    qsizetype rows = 0;
    while (query.step()) {
        ++rows;
        out.beginRow();
        int i = 0;
        bool broken = false;
        for (const ResultColumn column : columns) {
            if (column == ResultColumn::Int) {
                out.addInt(query.columnInt(i));
            } else {
                const std::string_view text = query.columnUtf8(i);
                if (carried(text)) {
                    out.addUtf8(text);
                } else {
                    out.addText(repair(text));
                    broken = true;
                }
            }
            ++i;
        }
        out.endRow();
        // Once per row, however many of its texts were repaired; the key is read while the query
        // still stands on that row.
        if (broken && repaired)
            repaired->append(repair(query.columnUtf8(keyColumn)));
        if (eachRow)
            eachRow(query);
    }
    query.reset();
    return rows;
}
