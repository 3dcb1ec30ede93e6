#pragma once

#include "platform/core/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

class Variant;
using VariantArray = QList<Variant>;

// The value type of the platform: a field value, a key, a property value.
// Null (no value, as a database Null) and Empty (never assigned) are kept
// apart. Dates are held as OLE Automation dates: days since 30 December 1899,
// the time of day as the fraction. Arrays are one-dimensional and shared
// between copies; they never change once built.
class Variant
{
public:
    enum class Type { Empty, Null, Bool, Int, Double, Decimal, Date, String, Array };

    Variant() = default;
    Variant(bool value);
    Variant(int value);
    Variant(qint64 value);
    Variant(double value);
    Variant(const Decimal& value);
    Variant(const QString& value);
    Variant(const char* utf8);
    Variant(const VariantArray& items);

    static Variant null();
    static Variant fromOleDate(double days);
    static Variant fromDateTime(const QDateTime& value);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    // Null or Empty: "no value" in the sense the list and dialog code test.
    bool isNullOrEmpty() const { return m_type == Type::Empty || m_type == Type::Null; }
    bool isArray() const { return m_type == Type::Array; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isString() const { return m_type == Type::String; }
    bool isDate() const { return m_type == Type::Date; }
    bool isNumeric() const;

    // Text as the platform shows a value: "" for Null and Empty, "True" and
    // "False", numbers without exponent where they fit, dates as
    // yyyy-MM-dd (with " hh:mm:ss" when there is a time of day), arrays as
    // their elements joined by ";".
    QString toString() const;
    // The text of a String value without a copy (empty for other kinds), for
    // lookups that only read it.
    QStringView textView() const { return m_type == Type::String ? QStringView(m_string) : QStringView(); }
    // Numbers from any kind; text is read whole ("12a" does not convert).
    // When ok is given it tells whether the value converted; a value that does
    // not convert gives 0.
    double toDouble(bool* ok = nullptr) const;
    qint64 toInt(bool* ok = nullptr) const;
    Decimal toDecimal(bool* ok = nullptr) const;
    bool toBool() const;
    double toOleDate(bool* ok = nullptr) const;
    QDateTime toDateTime() const;

    qsizetype count() const; // elements of an array, 0 otherwise
    const Variant& at(qsizetype index) const; // element of an array
    VariantArray toArray() const; // the elements, or this value alone

    // Exact equality: same kind of value (all numbers are one kind) and the
    // same value; text compared case-sensitively; arrays element by element.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    // As ==, but text compared without regard to case.
    bool sameIgnoringCase(const Variant& other) const;

    // Ordering for sorts: Null and Empty first, then numbers by value, dates
    // by value, text as text (case-sensitive or not). Negative, 0, positive.
    static int compare(const Variant& a, const Variant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    static double oleDateFromDateTime(const QDateTime& value);
    static QDateTime dateTimeFromOleDate(double days);

private:
    bool equals(const Variant& other, Qt::CaseSensitivity cs) const;

    Type m_type = Type::Empty;
    union {
        bool m_bool;
        qint64 m_int = 0;
        double m_double;
    };
    Decimal m_decimal;
    QString m_string;
    std::shared_ptr<const VariantArray> m_array;
};
