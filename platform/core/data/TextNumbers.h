#pragma once

// Internal to the data layer: strict readers and writers of the text forms
// of values. A reader takes the whole text or nothing: no blanks around, no
// trailing characters, no group separators.

#include "platform/core/Decimal.h"

#include <QByteArray>
#include <QStringView>

#include <optional>
#include <string_view>

namespace TextNumbers {

std::optional<qint64> parseInteger(std::string_view text);
std::optional<qint64> parseInteger(QStringView text);
// Decimal or exponent form; also INF, -INF and NaN as XML writes them.
std::optional<double> parseDouble(std::string_view text);
std::optional<double> parseDouble(QStringView text);
// true/false in any case, or 1/0.
std::optional<bool> parseBool(std::string_view text);
std::optional<bool> parseBool(QStringView text);
// yyyy-MM-dd, yyyy-MM-ddThh:mm:ss[.fff], the same with a blank for T,
// yyyy-MM-dd hh:mm, or hh:mm:ss alone; as an OLE date (days since
// 1899-12-30, the time of day as the fraction).
std::optional<double> parseDate(std::string_view text);
std::optional<double> parseDate(QStringView text);

// The decimal at another scale when no digit is lost and it fits.
std::optional<Decimal> rescaleExact(const Decimal& value, int scale);

// Shortest text that reads back to the same double.
void appendDouble(QByteArray& out, double value);
void appendInteger(QByteArray& out, qint64 value);
// yyyy-MM-ddThh:mm:ss, with milliseconds when there are any; false (and
// nothing appended) for a value that is no date.
bool appendDate(QByteArray& out, double oleDate);

} // namespace TextNumbers
