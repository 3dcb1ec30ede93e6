#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A fixed-point decimal number as a database's numeric and currency fields
// hold it: a 64-bit count of units of 10^-scale. Up to 18 significant digits.
class Decimal
{
public:
    Decimal() = default;
    Decimal(qint64 units, int scale);

    // Plain decimal text: optional sign, digits, optional "." and digits.
    // Nothing else is accepted (no exponent, no spaces, no group separators).
    static std::optional<Decimal> fromString(QStringView text);
    static Decimal fromDouble(double value, int scale);

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }
    double toDouble() const;
    // Text with exactly scale() decimals: "12.50" for units 1250, scale 2.
    QString toString() const;
    Decimal rescaled(int scale) const;

    static int compare(const Decimal& a, const Decimal& b);
    bool operator==(const Decimal& other) const { return compare(*this, other) == 0; }

    static constexpr int maxScale = 18;

private:
    qint64 m_units = 0;
    int m_scale = 0;
};
