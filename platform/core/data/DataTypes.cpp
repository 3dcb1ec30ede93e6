/*
 * Sorts field types into families and converts a value to the form that a field of a given type
 * holds. The centre is coerce: it lets Null through, refuses arrays, then takes one branch by
 * family and leaves the harder conversions to toInteger, toDecimal and datePart. A conversion that
 * fails inside its branch falls through to the common end, which clears ok and gives Null. For
 * strings and integers, fitsAsItIs tells cheaply whether any conversion is needed.
 */
#include "platform/core/data/Recordset.h"
#include "platform/core/data/TextNumbers.h"

#include <cmath>
#include <limits>

namespace {

// The date alone, or the time of day alone, of an OLE date, as a field of
// the type holds it: what its text form (the date or the time the writer
// writes) reads back as, so that a value sorts and locates alike before and
// after a write and a read. The time to the second: the reader takes no
// fractions of a second without a date. A value that is no date is left as
// it is.
std::optional<double> datePart(double days, DataType type)
{
    QByteArray text;
    if (!TextNumbers::appendDate(text, days))
        return days;
    // Characters 0 to 9 are the date and 11 to 18 the time: 2024-03-05T14:30:15 is cut to
    // 2024-03-05 or to 14:30:15, and reading that piece back drops the other half.
    const QByteArray part = type == DataType::DBDate ? text.left(10) : text.mid(11, 8);
    return TextNumbers::parseDate(std::string_view(part.constData(), size_t(part.size())));
}

} // namespace

namespace DataTypes {

bool isInteger(DataType type)
{
    switch (type) {
    case DataType::TinyInt:
    case DataType::UnsignedTinyInt:
    case DataType::SmallInt:
    case DataType::UnsignedSmallInt:
    case DataType::Integer:
    case DataType::UnsignedInt:
    case DataType::BigInt:
        return true;
    default:
        return false;
    }
}

bool isFloat(DataType type)
{
    return type == DataType::Single || type == DataType::Double;
}

bool isBcd(DataType type)
{
    return type == DataType::Numeric || type == DataType::Decimal;
}

bool isNumber(DataType type)
{
    return isInteger(type) || isFloat(type) || isBcd(type) || type == DataType::Currency;
}

bool isDate(DataType type)
{
    return type == DataType::Date || type == DataType::DBDate || type == DataType::DBTime
        || type == DataType::DBTimeStamp;
}

bool isText(DataType type)
{
    switch (type) {
    case DataType::Char:
    case DataType::VarChar:
    case DataType::WChar:
    case DataType::VarWChar:
    case DataType::LongVarWChar:
    case DataType::Guid:
        return true;
    default:
        return false;
    }
}

// Must cover the same types as isInteger, because coerce takes a true result to mean an integer
// field. On false, low and high keep the values they had.
bool integerRange(DataType type, qint64* low, qint64* high)
{
    switch (type) {
    case DataType::TinyInt:
        *low = -128, *high = 127;
        return true;
    case DataType::UnsignedTinyInt:
        *low = 0, *high = 255;
        return true;
    case DataType::SmallInt:
        *low = -32768, *high = 32767;
        return true;
    case DataType::UnsignedSmallInt:
        *low = 0, *high = 65535;
        return true;
    case DataType::Integer:
        *low = std::numeric_limits<qint32>::min(), *high = std::numeric_limits<qint32>::max();
        return true;
    case DataType::UnsignedInt:
        *low = 0, *high = std::numeric_limits<quint32>::max();
        return true;
    case DataType::BigInt:
        *low = std::numeric_limits<qint64>::min(), *high = std::numeric_limits<qint64>::max();
        return true;
    default:
        return false;
    }
}

namespace {

std::optional<qint64> toInteger(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Int:
        return value.toInt();
    case Variant::Type::Double: {
        const double d = value.toDouble();
        // The upper bound is 2^63, one more than the largest qint64, so it is excluded, while
        // -2^63 fits and is allowed. The test has to come before the cast, which is undefined out
        // of range. 3.0 gives 3; 3.5 gives nothing.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18
            && d < 9.2233720368547758e18)
            return qint64(d);
        return std::nullopt;
    }
    case Variant::Type::Decimal: {
        const Decimal d = value.toDecimal();
        const std::optional<Decimal> whole = TextNumbers::rescaleExact(d, 0);
        if (whole)
            return whole->units();
        return std::nullopt;
    }
    case Variant::Type::String:
        return TextNumbers::parseInteger(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<Decimal> toDecimal(const Variant& value, int scale)
{
    std::optional<Decimal> d;
    switch (value.type()) {
    case Variant::Type::Int: {
        d = TextNumbers::rescaleExact(Decimal(value.toInt(), 0), scale);
        break;
    }
    case Variant::Type::Double: {
        const double x = value.toDouble();
        // Keeps the scaled number below the qint64 limit of about 9.223e18 before it is converted.
        // With scale 4, magnitudes from 9.2e14 up are refused.
        if (!std::isfinite(x) || std::fabs(x) * std::pow(10.0, scale) >= 9.2e18)
            return std::nullopt;
        d = Decimal::fromDouble(x, scale);
        break;
    }
    case Variant::Type::Decimal:
        d = TextNumbers::rescaleExact(value.toDecimal(), scale);
        break;
    case Variant::Type::String: {
        const std::optional<Decimal> parsed = Decimal::fromString(value.toString());
        if (parsed)
            d = TextNumbers::rescaleExact(*parsed, scale);
        break;
    }
    default:
        break;
    }
    return d;
}

} // namespace

Variant coerce(const Variant& value, DataType type, int numericScale, bool* ok)
{
    *ok = true;
    // Null suits a field of any type, so this succeeds before the type is looked at.
    if (value.isNullOrEmpty())
        return Variant::null();
    if (value.isArray()) {
        *ok = false;
        return Variant::null();
    }
    qint64 low = 0;
    qint64 high = 0;
    if (integerRange(type, &low, &high)) {
        const std::optional<qint64> i = toInteger(value);
        // A whole number outside the type's range is refused, not clipped: 300 for UnsignedTinyInt
        // ends with ok false.
        if (i && *i >= low && *i <= high)
            return Variant(*i);
    } else if (isFloat(type)) {
        if (value.isString()) {
            const std::optional<double> d = TextNumbers::parseDouble(value.toString());
            if (d)
                return Variant(*d);
        } else if (value.isNumeric()) {
            return Variant(value.toDouble());
        }
    } else if (type == DataType::Currency || isBcd(type)) {
        // Currency has four decimals whatever numericScale says; for the others a scale outside
        // the allowed range is pulled to its nearest end, so -1 counts as 0.
        const int scale = type == DataType::Currency ? 4 : qBound(0, numericScale, int(Decimal::maxScale));
        const std::optional<Decimal> d = toDecimal(value, scale);
        if (d)
            return Variant(*d);
    } else if (isDate(type)) {
        std::optional<double> days;
        // A plain number is taken as a count of OLE days, so it needs no parsing.
        if (value.isDate() || value.isNumeric())
            days = value.isDate() ? value.toOleDate() : value.toDouble();
        else if (value.isString())
            days = TextNumbers::parseDate(value.toString());
        if (days && (type == DataType::DBDate || type == DataType::DBTime))
            days = datePart(*days, type);
        if (days)
            return Variant::fromOleDate(*days);
    } else if (type == DataType::Boolean) {
        if (value.isBool())
            return value;
        // Only integers convert by being nonzero, so 5 gives true; a Double or Decimal fails here.
        if (value.type() == Variant::Type::Int)
            return Variant(value.toInt() != 0);
        if (value.isString()) {
            const std::optional<bool> b = TextNumbers::parseBool(value.toString());
            if (b)
                return Variant(*b);
        }
    } else if (isText(type)) {
        return value.isString() ? value : Variant(value.toString());
    } else {
        return value;
    }
    *ok = false;
    return Variant::null();
}

// True only where coerce would hand back an equal value. False does not mean refusal: an Int for a
// Double field gives false here, yet coerce accepts it.
bool fitsAsItIs(const Variant& value, DataType type)
{
    if (value.isString())
        return isText(type);
    qint64 low = 0;
    qint64 high = 0;
    return value.type() == Variant::Type::Int && integerRange(type, &low, &high) && value.toInt() >= low
        && value.toInt() <= high;
}

} // namespace DataTypes
