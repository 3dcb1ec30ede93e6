/*
 * Checks the Variant value type and the Decimal it can hold: telling empty from Null, conversion
 * to and from text, numbers and dates, and comparison. Conversions report failure through an ok
 * flag or an invalid date, while Decimal parsing returns a result that tests false. Equality is
 * strict about letter case, sameIgnoringCase is not, and compare gives an order by sign.
 */
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

TEST(Variant, NullAndEmptyAreKeptApart)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_NE(Variant(), Variant::null());
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_TRUE(Variant::null().isNullOrEmpty());
    // QString treats a null and an empty string as equal, so this shows only that the text has no
    // characters.
    EXPECT_EQ(Variant::null().toString(), QString());
}

TEST(Variant, TextOfEachKind)
{
    struct Row
    {
        const char* name;
        Variant value;
        const char* text;
    };
    // A Decimal is given as units and scale, so 1250 with scale 2 is 12.50. An invalid QTime
    // becomes midnight in QDateTime, and midnight is left out of the text. Null adds an empty
    // piece to an array's text, hence the separator at the end of "1;a;".
    const Row rows[] = {
        { "int", Variant(42), "42" },
        { "negative int", Variant(qint64(-7)), "-7" },
        { "float", Variant(1.5), "1.5" },
        { "large float without exponent", Variant(123456789012.0), "123456789012" },
        { "decimal keeps its scale", Variant(Decimal(1250, 2)), "12.50" },
        { "small negative decimal", Variant(Decimal(-5, 3)), "-0.005" },
        { "bool", Variant(true), "True" },
        { "date without time", Variant::fromDateTime(QDateTime(QDate(2026, 12, 22), QTime())), "2026-12-22" },
        { "date with time", Variant::fromDateTime(QDateTime(QDate(2026, 12, 22), QTime(15, 30))),
            "2026-12-22 15:30:00" },
        { "array", Variant(VariantArray { 1, "a", Variant::null() }), "1;a;" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value.toString(), QString::fromUtf8(row.text)) << row.name;
}

TEST(Variant, NumbersFromTextAreReadWhole)
{
    struct Row
    {
        const char* text;
        bool ok;
        double value;
    };
    const Row rows[] = {
        { "12.5", true, 12.5 },
        { " 7 ", true, 7 },
        { "-0.25", true, -0.25 },
        { "1e3", true, 1000 },
        { "12a", false, 0 },
        { "", false, 0 },
        { "1,000", false, 0 },
        { "inf", false, 0 },
    };
    for (const Row& row : rows) {
        // Starts true so that a failed conversion has to clear it.
        bool ok = true;
        EXPECT_EQ(Variant(row.text).toDouble(&ok), row.value) << row.text;
        EXPECT_EQ(ok, row.ok) << row.text;
    }
    bool ok = true;
    EXPECT_EQ(Variant::null().toInt(&ok), 0);
    EXPECT_FALSE(ok);
    // A tie goes to the even neighbour, where rounding half up would give 3.
    EXPECT_EQ(Variant(2.5).toInt(), 2) << "half to even";
    EXPECT_EQ(Variant("15").toInt(), 15);
}

TEST(Variant, OleDatesRoundTrip)
{
    const QDateTime noon(QDate(1899, 12, 30), QTime(12, 0));
    EXPECT_DOUBLE_EQ(Variant::oleDateFromDateTime(noon), 0.5);
    // Before day zero, 1899-12-30, the whole part counts days back but the fraction still runs
    // forward from midnight: one day back at 06:00 is -1 and 0.25, written -1.25 and not -0.75.
    const QDateTime before(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(Variant::oleDateFromDateTime(before), -1.25);
    EXPECT_EQ(Variant::dateTimeFromOleDate(-1.25), before);
    const QDateTime now(QDate(2026, 12, 22), QTime(15, 30, 12));
    EXPECT_EQ(Variant::fromDateTime(now).toDateTime(), now);
    EXPECT_EQ(Variant("2026-12-22").toDateTime(), QDateTime(QDate(2026, 12, 22), QTime(0, 0)));
    // Far out of range: no date, and no day count that overflows on the way.
    for (double days : { 1e300, -1e300, 1e15, -9.3e18 })
        EXPECT_FALSE(Variant::dateTimeFromOleDate(days).isValid()) << days;
}

TEST(Variant, ComparisonAcrossKindsAndCase)
{
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant(Decimal(100, 2)), Variant(1));
    EXPECT_NE(Variant("abc"), Variant("ABC"));
    EXPECT_TRUE(Variant("abc").sameIgnoringCase(Variant("ABC")));
    EXPECT_TRUE(Variant("1").sameIgnoringCase(Variant(1)));
    EXPECT_FALSE(Variant::null().sameIgnoringCase(Variant("")));

    // Arrays match element by element and need the same length, and an array does not match a
    // single value. An index past the end gives an empty Variant.
    const Variant key(VariantArray { 1, 0, "1001a" });
    EXPECT_TRUE(key.sameIgnoringCase(Variant(VariantArray { 1, 0, "1001A" })));
    EXPECT_FALSE(key.sameIgnoringCase(Variant(VariantArray { 1, 0 })));
    EXPECT_FALSE(key.sameIgnoringCase(Variant(1)));
    EXPECT_EQ(key.count(), 3);
    EXPECT_TRUE(key.at(5).isEmpty());

    EXPECT_LT(Variant::compare(Variant::null(), Variant(0)), 0);
    EXPECT_LT(Variant::compare(Variant(2), Variant(10)), 0) << "numbers by value";
    // As text the first characters decide, and "2" sorts after "1".
    EXPECT_GT(Variant::compare(Variant("2"), Variant("10")), 0) << "text as text";
}

TEST(Decimal, ParsesPlainDecimalTextOnly)
{
    EXPECT_EQ(Decimal::fromString(u"12.50")->toString(), QString("12.50"));
    EXPECT_EQ(Decimal::fromString(u"-0.5")->units(), -5);
    EXPECT_FALSE(Decimal::fromString(u"1e5"));
    EXPECT_FALSE(Decimal::fromString(u"."));
    EXPECT_FALSE(Decimal::fromString(u"99999999999999999999"));
    // A half goes away from zero here, unlike in Variant's toInt: 12.345 becomes 12.35, where half
    // to even would give 12.34. The negative value mirrors it.
    EXPECT_EQ(Decimal(12345, 3).rescaled(2).toString(), QString("12.35"));
    EXPECT_EQ(Decimal(-12345, 3).rescaled(2).toString(), QString("-12.35"));
}
