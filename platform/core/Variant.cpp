#include "platform/core/Variant.h"

#include <QLocale>

#include <cmath>

namespace {

const QDate oleEpoch(1899, 12, 30);
constexpr qint64 msecsPerDay = 24LL * 60 * 60 * 1000;

// The C locale without group separators: "1,000" is not a number.
const QLocale& numberLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return locale;
}

const Variant& emptyVariant()
{
    // at() returns a reference, so its answer for a bad index needs an object that outlives the
    // call.
    static const Variant empty {};
    return empty;
}

bool isNumberKind(Variant::Type t)
{
    return t == Variant::Type::Int || t == Variant::Type::Double || t == Variant::Type::Decimal;
}

} // namespace

Variant::Variant(bool value) : m_type(Type::Bool)
{
    // Makes m_bool the union's active member in place of the default m_int. The tag must agree, as
    // readers choose the member by it.
    m_bool = value;
}

Variant::Variant(int value) : Variant(static_cast<qint64>(value))
{
}

Variant::Variant(qint64 value) : m_type(Type::Int)
{
    m_int = value;
}

Variant::Variant(double value) : m_type(Type::Double)
{
    m_double = value;
}

Variant::Variant(const Decimal& value) : m_type(Type::Decimal), m_decimal(value)
{
}

Variant::Variant(const QString& value) : m_type(Type::String), m_string(value)
{
}

// Without this overload a string literal would become a Bool: pointer to bool is a standard
// conversion and wins over the one through QString.
Variant::Variant(const char* utf8) : Variant(QString::fromUtf8(utf8))
{
}

// The array pointer is set only here and by copying, so the Array tag implies a non-null m_array,
// which later code dereferences unchecked.
Variant::Variant(const VariantArray& items)
    : m_type(Type::Array), m_array(std::make_shared<const VariantArray>(items))
{
}

Variant Variant::null()
{
    Variant v;
    v.m_type = Type::Null;
    return v;
}

Variant Variant::fromOleDate(double days)
{
    Variant v;
    v.m_type = Type::Date;
    v.m_double = days;
    return v;
}

// An invalid date becomes Null; a day count of 0 would read as 30 December 1899.
Variant Variant::fromDateTime(const QDateTime& value)
{
    return value.isValid() ? fromOleDate(oleDateFromDateTime(value)) : null();
}

double Variant::oleDateFromDateTime(const QDateTime& value)
{
    // Only the calendar date and clock time count; the time zone of the value is not kept.
    const double days = static_cast<double>(oleEpoch.daysTo(value.date()));
    const double fraction = static_cast<double>(value.time().msecsSinceStartOfDay()) / msecsPerDay;
    // Before the epoch the whole days count down but the time of day still
    // counts up: -1.25 is 29 December 1899, 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime Variant::dateTimeFromOleDate(double days)
{
    // Past every day a QDate holds there is no date, and a day count beyond
    // 64 bits would not even convert.
    constexpr double noDayBeyond = 1e12;
    if (!std::isfinite(days) || std::fabs(days) > noDayBeyond)
        return {};
    const double whole = std::trunc(days);
    // The magnitude is the time of day on both sides of the epoch: 0.25 and -0.25 both give 30
    // December 1899, 06:00.
    double fraction = std::fabs(days - whole);
    qint64 msecs = std::llround(fraction * msecsPerDay);
    qint64 day = static_cast<qint64>(whole);
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        day += days >= 0 ? 1 : -1;
    }
    return QDateTime(oleEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

bool Variant::isNumeric() const
{
    return isNumberKind(m_type);
}

QString Variant::toString() const
{
    switch (m_type) {
    case Type::Empty:
    case Type::Null:
        return {};
    case Type::Bool:
        return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int:
        return QString::number(m_int);
    case Type::Double:
        // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3, but the text
        // may not read back as the identical double.
        return QString::number(m_double, 'g', 15);
    case Type::Decimal:
        return m_decimal.toString();
    case Type::Date: {
        const QDateTime dt = dateTimeFromOleDate(m_double);
        // A day count out of range gives an invalid QDateTime whose time reads as 0, so it takes
        // this branch and prints as an empty string.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case Type::String:
        return m_string;
    case Type::Array: {
        QStringList parts;
        for (const Variant& item : *m_array)
            parts << item.toString();
        return parts.join(u';');
    }
    }
    return {};
}

double Variant::toDouble(bool* ok) const
{
    bool converted = true;
    double result = 0;
    switch (m_type) {
    case Type::Bool:
        result = m_bool ? 1 : 0;
        break;
    case Type::Int:
        result = static_cast<double>(m_int);
        break;
    case Type::Double:
    case Type::Date:
        result = m_double;
        break;
    case Type::Decimal:
        result = m_decimal.toDouble();
        break;
    case Type::String: {
        result = numberLocale().toDouble(m_string.trimmed(), &converted);
        if (converted && !std::isfinite(result))
            converted = false;
        // A failed parse can leave infinity behind, for instance on overflow, and callers that
        // pass no ok rely on getting 0.
        if (!converted)
            result = 0;
        break;
    }
    // Empty, Null and Array have no number.
    default:
        converted = false;
    }
    if (ok)
        *ok = converted;
    return result;
}

qint64 Variant::toInt(bool* ok) const
{
    if (m_type == Type::Int) {
        if (ok)
            *ok = true;
        return m_int;
    }
    if (m_type == Type::String) {
        bool converted = false;
        const qint64 value = numberLocale().toLongLong(m_string.trimmed(), &converted);
        if (converted) {
            if (ok)
                *ok = true;
            return value;
        }
    }
    bool converted = false;
    const double d = toDouble(&converted);
    // Casting a double outside the 64-bit range is undefined, so the limit stays just under 2^63,
    // about 9.223e18. NaN fails the comparison too and is refused.
    converted = converted && std::fabs(d) < 9.2e18;
    if (ok)
        *ok = converted;
    // Half to even, as the platform rounds a float into an integer.
    return converted ? static_cast<qint64>(std::nearbyint(d)) : 0;
}

Decimal Variant::toDecimal(bool* ok) const
{
    std::optional<Decimal> result;
    switch (m_type) {
    case Type::Decimal:
        result = m_decimal;
        break;
    case Type::Int:
        // Taken as units at scale 0, the integer keeps all its digits instead of passing through a
        // double.
        result = Decimal(m_int, 0);
        break;
    case Type::String:
        result = Decimal::fromString(QStringView(m_string).trimmed());
        break;
    default: {
        bool converted = false;
        const double d = toDouble(&converted);
        if (converted)
            result = Decimal::fromDouble(d, 4);
    }
    }
    if (ok)
        *ok = result.has_value();
    return result.value_or(Decimal());
}

bool Variant::toBool() const
{
    switch (m_type) {
    case Type::Bool:
        return m_bool;
    case Type::String:
        if (m_string.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (m_string.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Other text counts by its number: "2" is true, while "0" and text that does not convert
        // are false.
        return toDouble() != 0;
    default:
        return toDouble() != 0;
    }
}

double Variant::toOleDate(bool* ok) const
{
    if (m_type == Type::String) {
        const QString text = m_string.trimmed();
        for (const char* format :
            { "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy-MM-ddThh:mm:ss" }) {
            const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
            if (dt.isValid()) {
                if (ok)
                    *ok = true;
                return oleDateFromDateTime(dt);
            }
        }
        if (ok)
            *ok = false;
        return 0;
    }
    // Other kinds are read as a day count, so the integer 2 means 1 January 1900.
    return toDouble(ok);
}

QDateTime Variant::toDateTime() const
{
    bool ok = false;
    const double days = toOleDate(&ok);
    return ok ? dateTimeFromOleDate(days) : QDateTime();
}

qsizetype Variant::count() const
{
    return m_type == Type::Array ? m_array->size() : 0;
}

// The reference points into the shared array and is valid only while some Variant still holds that
// array.
const Variant& Variant::at(qsizetype index) const
{
    if (m_type != Type::Array || index < 0 || index >= m_array->size())
        return emptyVariant();
    return m_array->at(index);
}

VariantArray Variant::toArray() const
{
    // Any value that is no array, Null and Empty included, gives one element here, although
    // count() is 0 for it.
    return m_type == Type::Array ? *m_array : VariantArray { *this };
}

bool Variant::operator==(const Variant& other) const
{
    return equals(other, Qt::CaseSensitive);
}

bool Variant::sameIgnoringCase(const Variant& other) const
{
    return equals(other, Qt::CaseInsensitive);
}

bool Variant::equals(const Variant& other, Qt::CaseSensitivity cs) const
{
    if (m_type == Type::Array || other.m_type == Type::Array) {
        // The type test must come first: m_array is null on the side that is no array.
        if (m_type != other.m_type || m_array->size() != other.m_array->size())
            return false;
        for (qsizetype i = 0; i < m_array->size(); ++i) {
            if (!m_array->at(i).equals(other.m_array->at(i), cs))
                return false;
        }
        return true;
    }
    // Null equals Null but not Empty, whereas compare() ranks the two as equal.
    if (isNullOrEmpty() || other.isNullOrEmpty())
        return m_type == other.m_type;
    // One String is enough to compare as text: the integer 5 equals "5" but not "05".
    if (m_type == Type::String || other.m_type == Type::String)
        return toString().compare(other.toString(), cs) == 0;
    return compare(*this, other, cs) == 0;
}

int Variant::compare(const Variant& a, const Variant& b, Qt::CaseSensitivity cs)
{
    const bool aNone = a.isNullOrEmpty();
    const bool bNone = b.isNullOrEmpty();
    if (aNone || bNone)
        return aNone == bNone ? 0 : (aNone ? -1 : 1);
    if (a.m_type == Type::Decimal && b.m_type == Type::Decimal)
        return Decimal::compare(a.m_decimal, b.m_decimal);
    // Two integers are compared as such, since as doubles neighbours above 2^53 could come out
    // equal.
    if (a.m_type == Type::Int && b.m_type == Type::Int)
        return a.m_int < b.m_int ? -1 : (a.m_int > b.m_int ? 1 : 0);
    // Bool and Date count as numbers here, so True equals 1 and a date equals its day count.
    const bool aNumber = a.m_type != Type::String && a.m_type != Type::Array;
    const bool bNumber = b.m_type != Type::String && b.m_type != Type::Array;
    if (aNumber && bNumber) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // With text or an array on either side the order is that of the texts, so the integer 10 comes
    // before "9".
    const int c = a.toString().compare(b.toString(), cs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
