#include "platform/core/data/RecordsetXml.h"

#include "platform/core/Errors.h"

#include <cstring>

namespace RecordsetXml {

RecordsetPtr read(QStringView text)
{
    // A lone surrogate has no UTF-8 form: the conversion would put a
    // replacement character in its place without a word. Four code units
    // at a time pass when none is a surrogate; the line and column are
    // counted only for a fault.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    constexpr quint64 lows = 0x0001000100010001ULL;
    constexpr quint64 tops = 0x8000800080008000ULL;
    for (qsizetype i = 0; i < n;) {
        if (i + 4 <= n) {
            quint64 w = 0;
            std::memcpy(&w, p + i, sizeof w);
            // Lanes that are 0 once a surrogate's top five bits are cleared.
            const quint64 x = (w & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
            if (((x - lows) & ~x & tops) == 0) {
                i += 4;
                continue;
            }
        }
        if (!QChar::isSurrogate(p[i])) {
            ++i;
        } else if (QChar::isHighSurrogate(p[i]) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            i += 2;
        } else {
            const QStringView before = text.first(i);
            const qsizetype lineStart = before.lastIndexOf(u'\n') + 1;
            throw EDatabaseError(QStringLiteral("Record set XML, line %1, column %2: a lone surrogate U+%3")
                                     .arg(before.count(u'\n') + 1)
                                     .arg(i - lineStart + 1)
                                     .arg(uint(p[i]), 4, 16, QLatin1Char('0')));
        }
    }
    const QByteArray utf8 = text.toUtf8();
    return read(QByteArrayView(utf8));
}

QByteArray write(const Recordset& recordset)
{
    RecordsetXmlWriter writer(recordset.fields());
    const qsizetype rows = recordset.recordCount();
    const int fields = recordset.fieldCount();
    for (qsizetype r = 0; r < rows; ++r) {
        writer.beginRow();
        for (int f = 0; f < fields; ++f)
            writer.addValue(recordset.valueAt(r, f));
        writer.endRow();
    }
    return writer.finish();
}

QString writeString(const Recordset& recordset)
{
    return QString::fromUtf8(write(recordset));
}

} // namespace RecordsetXml
