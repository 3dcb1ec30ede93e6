/*
 * Checks the conversion between date text and OLE dates in both directions. A table of texts goes
 * through both forms of the reader: the one with a fallback has to return it for bad text, and the
 * one without has to throw. The writer is checked for zero padding and for dropping the time of
 * day, and then against the reader by a round trip.
 */
#include "module/host/Qldateutils.h"

#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

namespace {

// Gives the expected numbers: whole days from 1899-12-30, with the time as a fraction. So
// 1899-12-29 is -1, and 14:30 adds about 0.604.
double ole(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return Variant::oleDateFromDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

} // namespace

TEST(Qldateutils, ReadsYearMonthDayAndRefusesAnythingElse)
{
    // Far below each real date in the table, the lowest of which is -1, so it cannot be mistaken
    // for a result.
    const double fallback = -99999;
    struct Case
    {
        const char* text;
        double expected; // fallback: no date
    };
    const Case cases[] = {
        { "2024-03-05", ole(2024, 3, 5) },
        { "2024-3-5", ole(2024, 3, 5) },
        { "  2024-02-29  ", ole(2024, 2, 29) },
        { "2024-03-05 14:30", ole(2024, 3, 5, 14, 30) },
        { "2024-03-05 14:30:15", ole(2024, 3, 5, 14, 30, 15) },
        { "1899-12-29", ole(1899, 12, 29) },
        { "2023-02-29", fallback },
        { "2024-13-01", fallback },
        { "2024-03-05 25:00", fallback },
        { "2024/03/05", fallback },
        { "20240305", fallback },
        { "2024-03-05x", fallback },
        { "", fallback },
        { "科目", fallback },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_DOUBLE_EQ(qlStrToDateTime(text, fallback), c.expected) << c.text;
        // Comparing doubles with == is exact here, as both sides are the same constant when no
        // date is expected.
        if (c.expected == fallback)
            EXPECT_THROW(qlStrToDateTime(text), QlError) << c.text;
        else
            EXPECT_DOUBLE_EQ(qlStrToDateTime(text), c.expected) << c.text;
    }
}

TEST(Qldateutils, WritesTheDayThatReadsBack)
{
    // One second before midnight still gives the same day: the time is cut off, not rounded up.
    EXPECT_EQ(qlDateToStr(ole(2024, 3, 5, 23, 59, 59)).toStdString(), "2024-03-05");
    EXPECT_EQ(qlDateToStr(QDate(987, 1, 2)).toStdString(), "0987-01-02");
    // Before the OLE epoch the time of day still counts up from the day.
    EXPECT_EQ(qlDateToStr(-1.25).toStdString(), "1899-12-29");
    // These are whole days, since the written text carries no time that could be read back.
    for (const double date : { ole(2024, 2, 29), ole(1900, 1, 1), ole(2099, 12, 31) })
        EXPECT_DOUBLE_EQ(qlStrToDateTime(qlDateToStr(date)), date);
}
