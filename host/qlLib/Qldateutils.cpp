/*
 * Turns dates into yyyy-MM-dd text and such text, with an optional time, into OLE dates. Both
 * qlStrToDateTime forms read through readDateTime and differ only on unreadable text: one answers
 * Default, the other raises a QlError.
 */
#include "module/host/Qldateutils.h"

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

#include <QRegularExpression>

#include <optional>

namespace {

std::optional<double> readDateTime(const QString& text)
{
    // "2024-3-5 7:05" is read with seconds 0; "2024-3-5 7" does not match, since an hour needs its
    // minutes.
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only, so 2023-02-30 is turned away here, as are years such as
    // 0099.
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        time = QTime(
            m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    // UTC: a wall-clock time that a change to summer time skips is still read as written.
    return Variant::oleDateFromDateTime(QDateTime(date, time, Qt::UTC));
}

} // namespace

QString qlDateToStr(double date)
{
    // The time of day is dropped: 1.5, noon on 1899-12-31, gives "1899-12-31".
    return qlDateToStr(Variant::dateTimeFromOleDate(date));
}

QString qlDateToStr(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString qlDateToStr(const QDateTime& dateTime)
{
    return qlDateToStr(dateTime.date());
}

double qlStrToDateTime(const QString& text, double Default)
{
    return readDateTime(text).value_or(Default);
}

double qlStrToDateTime(const QString& text)
{
    if (const std::optional<double> value = readDateTime(text))
        return *value;
    throw QlError(QStringLiteral("'%1' is not a valid date").arg(text));
}
