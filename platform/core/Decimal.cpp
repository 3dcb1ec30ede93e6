/*
 * Parses, prints, rescales and compares fixed-point numbers held as a 64-bit count of units and a
 * scale. Scaling runs in 128 bits, where a 64-bit count times a power of ten up to 10^18 still
 * fits. The constructor clamps the scale to 0..18, and the other functions rely on that bound.
 */
#include "platform/core/Decimal.h"

#include <cmath>
#include <limits>

namespace {

// The GNU 128-bit integer holds every product of two scaled 64-bit units.
__extension__ using Int128 = __int128;

Int128 pow10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Decimal::Decimal(qint64 units, int scale) : m_units(units), m_scale(qBound(0, scale, maxScale))
{
}

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    Int128 units = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (point && scale == maxScale)
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        // Checked after each digit, so units still fits 63 bits before the next multiplication and
        // the 128-bit value cannot overflow.
        if (units > std::numeric_limits<qint64>::max())
            return std::nullopt;
        ++digits;
        if (point)
            ++scale;
    }
    // A sign or a point alone is no number, while "5." and ".5" both pass.
    if (digits == 0)
        return std::nullopt;
    return Decimal(static_cast<qint64>(negative ? -units : units), scale);
}

Decimal Decimal::fromDouble(double value, int scale)
{
    scale = qBound(0, scale, maxScale);
    return Decimal(static_cast<qint64>(std::llround(value * static_cast<double>(pow10(scale)))), scale);
}

double Decimal::toDouble() const
{
    return static_cast<double>(m_units) / static_cast<double>(pow10(m_scale));
}

QString Decimal::toString() const
{
    const bool negative = m_units < 0;
    // The magnitude of INT64_MIN does not fit a qint64; build it unsigned.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(m_units) : static_cast<quint64>(m_units);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        // Units 5 at scale 2 are padded to "005", which gives "0.05".
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - m_scale, u'.');
    }
    return negative ? u'-' + digits : digits;
}

Decimal Decimal::rescaled(int scale) const
{
    scale = qBound(0, scale, maxScale);
    if (scale >= m_scale)
        return Decimal(static_cast<qint64>(m_units * pow10(scale - m_scale)), scale);
    const Int128 divisor = pow10(m_scale - scale);
    // Division truncates towards zero and r takes the sign of m_units. For 1.25 to one decimal,
    // 125 / 10 gives q 12 and r 5; twice 5 reaches 10, so q becomes 13, read as 1.3.
    Int128 q = m_units / divisor;
    const Int128 r = m_units % divisor;
    // Round half away from zero, as a currency field does.
    if (2 * (r < 0 ? -r : r) >= divisor)
        q += m_units < 0 ? -1 : 1;
    return Decimal(static_cast<qint64>(q), scale);
}

int Decimal::compare(const Decimal& a, const Decimal& b)
{
    // Scaling up to the larger scale loses no digits, so 1.5 and 1.50 both become 150 and compare
    // equal.
    const int scale = std::max(a.m_scale, b.m_scale);
    const Int128 x = a.m_units * pow10(scale - a.m_scale);
    const Int128 y = b.m_units * pow10(scale - b.m_scale);
    return x < y ? -1 : (x > y ? 1 : 0);
}
