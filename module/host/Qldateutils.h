#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates as text, in the one form the host writes and reads: year-month-day
// joined by "-" ("2024-03-05"). Dates are OLE Automation dates where they
// travel as numbers (days since 30 December 1899, the time as the fraction),
// as the platform's Variant holds them.

// "yyyy-MM-dd" of the day; the time of day is not written.
QString qlDateToStr(double date);
QString qlDateToStr(const QDate& date);
QString qlDateToStr(const QDateTime& dateTime);

// Reads "yyyy-M-d" (one or two digits for month and day), blanks around it
// allowed, optionally followed by a blank and a time "h:mm" or "h:mm:ss".
// A date that does not exist (2023-02-29) is no date. Gives Default for text
// that is no date.
double qlStrToDateTime(const QString& text, double Default);
// The same, raising QlError for text that is no date.
double qlStrToDateTime(const QString& text);
