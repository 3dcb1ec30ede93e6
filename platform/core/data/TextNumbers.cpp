/*
 * Converts integers, doubles, booleans and OLE dates from text, writes the numbers and dates back,
 * and moves decimals between scales. Each QStringView reader copies its text into a small stack
 * buffer through toAscii and hands the bytes to the std::string_view reader of the same name, so
 * the accepted forms are decided in one place. Readers report refused text as an empty optional,
 * while writers append to the caller's byte array. The functions keep no state between calls.
 */
#include "platform/core/data/TextNumbers.h"

#include "platform/core/Variant.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace TextNumbers {

namespace {

// Text of QString values that can be numbers is ASCII; anything else is
// not a number, so it is turned into bytes only when it is all ASCII.
bool toAscii(QStringView text, char* buffer, size_t size, std::string_view* out)
{
    // The caller's buffer also caps the length of the text: 32 characters for an integer, 64 for a
    // double, 8 for a boolean and 40 for a date. Longer text is refused, not cut.
    if (size_t(text.size()) > size)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 128)
            return false;
        buffer[i] = char(c);
    }
    *out = std::string_view(buffer, size_t(text.size()));
    return true;
}

// Only a is folded to lower case, so b must be given in lower case already.
bool equalsIgnoringCase(std::string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

// Reads exactly count digits starting at `at`. The bounds are checked here, so callers may pass a
// position past the end of the text. *value is written only on success.
bool digits(std::string_view text, size_t at, size_t count, int* value)
{
    if (at + count > text.size())
        return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    return true;
}

const QDate oleEpoch(1899, 12, 30);
constexpr double msecsPerDay = 86400000.0;

// hh:mm[:ss[.fff]] from `at` to the end; the time of day in milliseconds.
std::optional<qint64> parseTime(std::string_view text, size_t at, bool secondsRequired)
{
    int h = 0;
    int m = 0;
    int s = 0;
    int ms = 0;
    if (!digits(text, at, 2, &h) || at + 2 >= text.size() || text[at + 2] != ':'
        || !digits(text, at + 3, 2, &m))
        return std::nullopt;
    size_t i = at + 5;
    if (i < text.size()) {
        if (text[i] != ':' || !digits(text, i + 1, 2, &s))
            return std::nullopt;
        // Past the colon and both digits of the seconds, to the end or the dot.
        i += 3;
        if (i < text.size()) {
            // A dot must have at least one digit after it.
            if (text[i] != '.' || i + 1 >= text.size())
                return std::nullopt;
            // Fractions of a second: up to milliseconds are kept, finer
            // digits are allowed and dropped.
            int scale = 100;
            // The first digit counts hundreds of milliseconds: ".5" gives 500, and ".1239" gives
            // 100 + 20 + 3, after which scale is 0 and the 9 adds nothing.
            for (++i; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return std::nullopt;
                ms += (text[i] - '0') * scale;
                scale /= 10;
            }
        }
    } else if (secondsRequired) {
        return std::nullopt;
    }
    // Refuses hours above 23 and minutes or seconds above 59, so neither 24:00 nor a leap second
    // passes.
    if (!QTime::isValid(h, m, s, 0))
        return std::nullopt;
    // 01:02:03.5 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500.
    return ((qint64(h) * 60 + m) * 60 + s) * 1000 + ms;
}

} // namespace

std::optional<qint64> parseInteger(std::string_view text)
{
    // Short plain digits, the usual case, without the general reader.
    if (!text.empty() && text.size() <= 18) {
        size_t i = text[0] == '-' ? 1 : 0;
        qint64 v = 0;
        // A lone "-" leaves no digits and is not plain; the general reader below then refuses it.
        bool plain = i < text.size();
        for (; i < text.size() && plain; ++i) {
            const char c = text[i];
            plain = c >= '0' && c <= '9';
            // At most 18 digits get here, and 999999999999999999 fits a qint64, so no overflow
            // check is needed. After a character that is no digit v is meaningless, but then plain
            // is false and v is dropped.
            v = v * 10 + (c - '0');
        }
        if (plain)
            return text[0] == '-' ? -v : v;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a minus but no plus, so a leading plus is skipped here. It stays when
    // nothing or a minus follows, which makes "+" and "+-5" fail.
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    qint64 value = 0;
    const auto result = std::from_chars(begin, end, value);
    // result.ptr short of the end means trailing characters, as in "12x"; a value outside qint64
    // comes back as an error in ec.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<qint64> parseInteger(QStringView text)
{
    char buffer[32];
    std::string_view ascii;
    if (!toAscii(text, buffer, sizeof buffer, &ascii))
        return std::nullopt;
    return parseInteger(ascii);
}

std::optional<double> parseDouble(std::string_view text)
{
    if (text == "INF" || text == "+INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    // from_chars would also take "inf" and "nan" spelled in other ways and
    // hexadecimal never; only plain decimal forms are accepted here.
    for (const char* p = begin; p != end; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // A number beyond the range of a double, such as "1e999", is an error too and does not become
    // infinity.
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> parseDouble(QStringView text)
{
    char buffer[64];
    std::string_view ascii;
    if (!toAscii(text, buffer, sizeof buffer, &ascii))
        return std::nullopt;
    return parseDouble(ascii);
}

std::optional<bool> parseBool(std::string_view text)
{
    if (text == "1" || equalsIgnoringCase(text, "true"))
        return true;
    if (text == "0" || equalsIgnoringCase(text, "false"))
        return false;
    return std::nullopt;
}

std::optional<bool> parseBool(QStringView text)
{
    char buffer[8];
    std::string_view ascii;
    if (!toAscii(text, buffer, sizeof buffer, &ascii))
        return std::nullopt;
    return parseBool(ascii);
}

std::optional<double> parseDate(std::string_view text)
{
    int y = 0;
    int mo = 0;
    int d = 0;
    qint64 msecs = 0;
    // A colon at index 2 marks a time alone, since a date has a year digit there. "06:00:00" gives
    // 21600000 / 86400000 = 0.25.
    if (text.size() >= 8 && text[2] == ':') {
        const std::optional<qint64> t = parseTime(text, 0, true);
        if (!t)
            return std::nullopt;
        return double(*t) / msecsPerDay;
    }
    // The length is tested before text[4] and text[7] are read; this order keeps the indexing
    // within the text.
    if (!digits(text, 0, 4, &y) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, &mo)
        || text[7] != '-' || !digits(text, 8, 2, &d) || !QDate::isValid(y, mo, d))
        return std::nullopt;
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != ' ')
            return std::nullopt;
        // After a date the seconds may be left out, unlike in a time alone.
        const std::optional<qint64> t = parseTime(text, 11, false);
        if (!t)
            return std::nullopt;
        msecs = *t;
    }
    const double days = double(oleEpoch.daysTo(QDate(y, mo, d)));
    const double fraction = double(msecs) / msecsPerDay;
    // In an OLE date the fraction counts away from zero, also before the epoch: 1899-12-29 06:00
    // is day -1 with fraction 0.25, so -1.25 and not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<double> parseDate(QStringView text)
{
    char buffer[40];
    std::string_view ascii;
    if (!toAscii(text, buffer, sizeof buffer, &ascii))
        return std::nullopt;
    return parseDate(ascii);
}

// Adds or strips one decimal digit at a time. 150 units at scale 2 become 15 at scale 1, but scale
// 0 is refused because 15 does not end in a zero.
std::optional<Decimal> rescaleExact(const Decimal& value, int scale)
{
    if (scale < 0 || scale > Decimal::maxScale)
        return std::nullopt;
    qint64 units = value.units();
    int from = value.scale();
    while (from < scale) {
        // Tested before multiplying, since signed overflow is undefined behaviour.
        if (units > std::numeric_limits<qint64>::max() / 10
            || units < std::numeric_limits<qint64>::min() / 10)
            return std::nullopt;
        units *= 10;
        ++from;
    }
    while (from > scale) {
        if (units % 10 != 0)
            return std::nullopt;
        units /= 10;
        --from;
    }
    return Decimal(units, scale);
}

void appendDouble(QByteArray& out, double value)
{
    // to_chars would write "nan" and "inf", which parseDouble does not accept, so these values get
    // the spellings it reads.
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "INF" : "-INF");
        return;
    }
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room. It writes no terminating zero, hence the explicit length.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendInteger(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

bool appendDate(QByteArray& out, double oleDate)
{
    const QDateTime dt = Variant::dateTimeFromOleDate(oleDate);
    // Years 1 to 9999 keep the year at the four digits parseDate expects. The test comes before
    // the append, so a refused value leaves out untouched.
    if (!dt.isValid() || dt.date().year() < 1 || dt.date().year() > 9999)
        return false;
    const QString format = dt.time().msec() != 0 ? QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")
                                                 : QStringLiteral("yyyy-MM-ddThh:mm:ss");
    out.append(dt.toString(format).toLatin1());
    return true;
}

} // namespace TextNumbers
