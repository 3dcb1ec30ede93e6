/*
 * Checks the record set's cursor, storage, filtering, sorting and searching through its public
 * calls. Most tests start from the same five rows and compare positions, values or joined text
 * after each change. Two ways of counting run side by side: absolute positions start at 1, with 0
 * for no current record, while row indexes, as taken by reads and bookmarks and answered by finds,
 * start at 0. Finds are mostly made twice in a row, so that the pass over the rows and the index
 * must agree. The last test drives a cursor and a sorted clone against a plain list.
 */
#include "platform/core/data/Recordset.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordsetXml.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>

namespace {

// The filter records as the list shows them: category, direction, account
// code, category name.
RecordsetPtr filterRecords()
{
    // Tests below rely on these exact rows and their order: two rows share each of the two Chinese
    // names, and the account codes are text, so "100201" sorts between "1002" and "2001".
    auto rs = Recordset::create({
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("l_jdfx"), DataType::Integer },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("vc_mc"), DataType::VarWChar },
    });
    rs->addRow({ 1, 0, "1001", "股票买入" });
    rs->addRow({ 1, 1, "1002", "股票买入" });
    rs->addRow({ 2, 0, "100201", "债券买入" });
    rs->addRow({ 2, 5, "6001", "债券买入" });
    rs->addRow({ 3, 2, "2001", "Fund" });
    return rs;
}

// The current rows from first to last as "l_ywlb|l_jdfx|vc_km".
QString rows(Recordset& rs)
{
    // Reads by index and so leaves the cursor where it was; a test can call this and still check
    // the current position afterwards.
    QStringList out;
    for (qsizetype i = 0; i < rs.recordCount(); ++i)
        out << QStringLiteral("%1|%2|%3")
                   .arg(
                       rs.valueAt(i, 0).toString(), rs.valueAt(i, 1).toString(), rs.valueAt(i, 2).toString());
    return out.join(u',');
}

// Joins the account codes by moving the cursor itself, so the record set is left at EOF. A test
// that needs its position afterwards has to set it again.
QString walk(Recordset& rs)
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.value(2).toString();
    return out.join(u',');
}

} // namespace

TEST(Recordset, MovesKeepBofEofAndAbsolutePosition)
{
    auto rs = filterRecords();
    EXPECT_EQ(rs->recordCount(), 5);
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), 1);
    // BOF is a place of its own, one step before the first record, with position 0. Stepping there
    // is allowed once; a further step back throws. EOF behaves the same way at the other end.
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), 0);
    EXPECT_THROW(rs->movePrevious(), EDatabaseError);
    rs->moveLast();
    // The field was created as "vc_km", so this also shows that field names are matched without
    // regard to case.
    EXPECT_EQ(rs->value(QStringLiteral("VC_KM")).toString(), QStringLiteral("2001"));
    EXPECT_EQ(rs->absolutePosition(), 5);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_THROW(rs->moveNext(), EDatabaseError);
    // A jump works from EOF too. Positions run from 1 to the record count, so 3 is the row
    // "100201" and 6 is refused with five rows.
    rs->setAbsolutePosition(3);
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("100201"));
    EXPECT_THROW(rs->setAbsolutePosition(6), EDatabaseError);
    EXPECT_THROW(rs->value(QStringLiteral("nope")), EDatabaseError);

    // With no rows, BOF and EOF hold at the same time, so a loop that tests either one ends at
    // once.
    auto empty = Recordset::create({ { QStringLiteral("a"), DataType::Integer } });
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->absolutePosition(), 0);
}

TEST(Recordset, AddRowChecksValuesAgainstFieldTypes)
{
    auto rs = filterRecords();
    // One row has text that is no number in an integer field, the next has three values for four
    // fields. The count below shows that a refused row leaves nothing behind.
    EXPECT_THROW(rs->addRow({ "x1", 0, "1", "a" }), EDatabaseError);
    EXPECT_THROW(rs->addRow({ 1, 0, "1" }), EDatabaseError);
    EXPECT_EQ(rs->recordCount(), 5);
    rs->addRow({ "7", 0, 1234, Variant::null() }); // text that reads whole as a number is fine
    // Values are converted to the type of the field when the row is added: the text "7" is held as
    // an integer, and the number 1234 as text.
    EXPECT_EQ(rs->valueAt(5, 0).type(), Variant::Type::Int);
    EXPECT_EQ(rs->valueAt(5, 2).toString(), QStringLiteral("1234"));
    EXPECT_TRUE(rs->valueAt(5, 3).isNull());
}

TEST(Recordset, NullsReadBackWhereverTheyStandInAColumn)
{
    // Which of eight rows are Null, as a mask; a row that is not holds 0 or
    // the empty text, the values a Null row is stored with.
    const unsigned patterns[] = { 0x00, 0x01, 0x80, 0x49, 0x7E, 0xFF };
    // Bit r stands for row r: 0x49 makes rows 0, 3 and 6 Null, 0x80 only the last, and 0x7E all
    // but the first and the last.
    for (unsigned nulls : patterns) {
        auto rs = Recordset::create({ { QStringLiteral("n"), DataType::Integer },
            { QStringLiteral("t"), DataType::VarWChar }, { QStringLiteral("r"), DataType::Double } });
        for (int r = 0; r < 8; ++r) {
            const bool isNull = (nulls >> r) & 1;
            rs->addRow({ isNull ? Variant::null() : Variant(0), isNull ? Variant::null() : Variant(QString()),
                isNull ? Variant::null() : Variant(0.0) });
        }
        for (int r = 0; r < 8; ++r) {
            for (int f = 0; f < 3; ++f)
                EXPECT_EQ(rs->valueAt(r, f).isNull(), bool((nulls >> r) & 1))
                    << "rows " << nulls << ", row " << r << ", field " << f;
        }
        // A Null must not pass for the 0 it is stored with. With 0x49 three of the eight rows are
        // Null, so five match.
        rs->setFilter(QStringLiteral("n = 0"));
        EXPECT_EQ(rs->recordCount(), 8 - std::popcount(nulls)) << "rows " << nulls;
    }
}

TEST(Recordset, DeleteMovesToTheFollowingRecordAndClonesSeeIt)
{
    auto rs = filterRecords();
    auto clone = rs->clone();
    EXPECT_TRUE(clone->isReadOnly());
    EXPECT_THROW(clone->deleteCurrent(), EDatabaseError);

    rs->setAbsolutePosition(2);
    // Taken before the delete, by index: 2 is the third row, "100201". The bookmark must go on
    // naming that row when its index falls to 1.
    const Bookmark third = rs->bookmarkAt(2);
    rs->deleteCurrent();
    // The position number stays 2 while the record under it changes, since the following row moves
    // up into the gap.
    EXPECT_EQ(rs->value(2).toString(), QStringLiteral("100201"));
    EXPECT_EQ(rs->absolutePosition(), 2);
    EXPECT_EQ(rs->recordCount(), 4);
    // After the last row no record follows, so deleting it leaves the cursor at EOF and not on the
    // row before.
    rs->moveLast();
    rs->deleteCurrent();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(walk(*rs), QStringLiteral("1001,100201,6001"));
    EXPECT_EQ(rs->indexOf(third), 1);

    EXPECT_EQ(clone->recordCount(), 3);
    EXPECT_EQ(walk(*clone), QStringLiteral("1001,100201,6001"));
}

TEST(Recordset, DeletingWhileWalkingBackwardsVisitsEveryRecordOnce)
{
    auto rs = Recordset::create({ { QStringLiteral("n"), DataType::Integer } });
    for (int i = 0; i < 1000; ++i)
        rs->addRow({ i });
    // Delete every odd number walking from the last record to the first.
    int visits = 0;
    rs->moveLast();
    while (!rs->bof()) {
        ++visits;
        if (rs->value(0).toInt() % 2 != 0) {
            // The delete already moves to the following record, which was visited before, so one
            // step back reaches the next unvisited one: deleting 997 lands on 998, and the step
            // back gives 996. Deleting 999 leaves EOF instead, and there the last record, 998, is
            // the next to visit.
            rs->deleteCurrent();
            if (rs->eof())
                rs->moveLast();
            else
                rs->movePrevious();
        } else {
            rs->movePrevious();
        }
    }
    EXPECT_EQ(visits, 1000);
    EXPECT_EQ(rs->recordCount(), 500);
    // The even numbers from 0 remain, so the 250th is 2 * 249 = 498.
    rs->setAbsolutePosition(250);
    EXPECT_EQ(rs->value(0).toInt(), 498);
    rs->moveFirst();
    rs->moveNext();
    EXPECT_EQ(rs->absolutePosition(), 2);
    EXPECT_EQ(rs->value(0).toInt(), 2);
}

TEST(Recordset, ClonesKeepTheirOwnFilterSortAndPosition)
{
    auto rs = filterRecords();
    rs->setFilter(QStringLiteral("l_ywlb = 2"));
    // The clone shares the rows but starts without the filter, hence five records against the two
    // that the original shows.
    auto clone = rs->clone();
    EXPECT_EQ(clone->filter(), QString());
    EXPECT_EQ(clone->recordCount(), 5);
    clone->setSort(QStringLiteral("vc_km DESC"));
    clone->setAbsolutePosition(2);
    EXPECT_EQ(clone->value(2).toString(), QStringLiteral("2001"));
    EXPECT_EQ(rows(*rs), QStringLiteral("2|0|100201,2|5|6001"));
    EXPECT_EQ(rs->absolutePosition(), 1);
    EXPECT_EQ(rs->bookmark(), clone->bookmarkAt(2)); // 6001, 2001, 100201, ...: bookmarks are shared
}

// A first find for a field list passes over the rows; a repeated one uses
// the index it then makes. Both answer the first match in the current order,
// skip deleted rows, and see rows added since.
TEST(Recordset, FirstAndRepeatedFindAnswerTheFirstMatchInTheShownOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> fields;
        std::vector<Variant> values;
        Qt::CaseSensitivity cs;
        // Index in the sorted order asserted below, counted from 0, or -1 for no match. "FUND"
        // without case gives 3, because the row "fund" is shown before "Fund".
        qsizetype index;
    };
    const Case cases[] = {
        { "three fields", { 0, 1, 2 }, { 2, 5, "6001" }, Qt::CaseSensitive, 1 },
        { "text without case, first in the order", { 3 }, { "FUND" }, Qt::CaseInsensitive, 3 },
        { "text with case", { 3 }, { "FUND" }, Qt::CaseSensitive, -1 },
        { "a name two rows share", { 3 }, { "债券买入" }, Qt::CaseSensitive, 1 },
        { "a Null text", { 2 }, { Variant::null() }, Qt::CaseSensitive, 3 },
        { "a deleted row", { 2 }, { "1002" }, Qt::CaseSensitive, -1 },
        { "no such text", { 2 }, { "9999" }, Qt::CaseInsensitive, -1 },
    };
    // The order expected below is by code point: 股 (U+80A1) is above 债 (U+503A), so DESC shows it
    // first.
    const CodePointOrder order;
    for (const Case& c : cases) {
        auto rs = filterRecords();
        rs->addRow({ 3, 3, Variant::null(), "fund" });
        rs->setAbsolutePosition(2);
        rs->deleteCurrent(); // 1|1|1002
        rs->setSort(QStringLiteral("vc_mc DESC, l_jdfx DESC")); // not the rows' order
        ASSERT_EQ(rows(*rs), QStringLiteral("1|0|1001,2|5|6001,2|0|100201,3|3|,3|2|2001"));
        const std::span<const Variant> values(c.values);
        EXPECT_EQ(rs->find(c.fields, values, c.cs), c.index) << c.name << ", first";
        EXPECT_EQ(rs->find(c.fields, values, c.cs), c.index) << c.name << ", repeated";
    }
    auto rs = filterRecords();
    const std::vector<Variant> key { "7001" };
    // Both finds fail, and the second has made the index before the row exists. The finds after
    // the append therefore show that an index already made takes in new rows.
    EXPECT_EQ(rs->find({ 2 }, key, Qt::CaseSensitive), -1);
    EXPECT_EQ(rs->find({ 2 }, key, Qt::CaseSensitive), -1);
    rs->addRow({ 4, 0, "7001", "Fund" });
    EXPECT_EQ(rs->find({ 2 }, key, Qt::CaseSensitive), 5);
    EXPECT_EQ(rs->find({ 2 }, key, Qt::CaseSensitive), 5);
}

// In the rows' own order a find answers a position among the shown rows,
// which is the row's number only while every row is shown.
TEST(Recordset, FindInTheRowsOrderAnswersThePositionAmongTheShownRows)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table can capture nothing and work only
        // on the record set passed in.
        void (*change)(Recordset&);
        qsizetype index; // of 2|5|6001
    };
    // The row sought is at index 3 of the five. Deleting "1002" moves it to 2; the filter hides
    // both rows of category 1, which leaves it at 1; the added row has the same key but comes
    // later, so the first match stays at 3.
    const Case cases[] = {
        { "every row", [](Recordset&) {}, 3 },
        { "a row before it deleted", [](Recordset& rs) { rs.setAbsolutePosition(2), rs.deleteCurrent(); },
            2 },
        { "a filter", [](Recordset& rs) { rs.setFilter(QStringLiteral("l_ywlb <> 1")); }, 1 },
        { "a row added",
            [](Recordset& rs) {
                rs.addRow({ 2, 5, "6001", "again" });
            },
            3 },
    };
    const std::vector<int> fields { 0, 1, 2 };
    const std::vector<Variant> key { 2, 5, "6001" };
    // Only the text is cut short: "60" is the start of "6001", while the two numbers are given in
    // full.
    const std::vector<Variant> partialKey { 2, 5, "60" };
    const std::vector<Variant> deletedKey { 1, 1, "1002" };
    for (const Case& c : cases) {
        auto rs = filterRecords();
        c.change(*rs);
        EXPECT_EQ(rs->find(fields, key, Qt::CaseSensitive), c.index) << c.name << ", first";
        EXPECT_EQ(rs->find(fields, key, Qt::CaseSensitive), c.index) << c.name << ", repeated";
        EXPECT_EQ(rs->findPartial(fields, partialKey, Qt::CaseInsensitive), c.index) << c.name << ", partial";
        // True after the delete and under the filter, which leave four and three rows. In both
        // cases 1|1|1002 is no longer shown, so neither kind of find may answer it.
        if (rs->recordCount() < 5) {
            EXPECT_EQ(rs->find(fields, deletedKey, Qt::CaseSensitive), -1) << c.name;
            EXPECT_EQ(rs->findPartial(fields, deletedKey, Qt::CaseSensitive), -1) << c.name;
        }
    }
}

// A Double field holds no NaN that a key of NaN could find (NaN equals
// nothing), by a pass over the rows or through the index.
TEST(Recordset, FindOfNaNInADoubleFieldFindsNothing)
{
    auto rs = Recordset::create({ { QStringLiteral("r"), DataType::Double } });
    for (double r : { 1.5, 0.0, std::numeric_limits<double>::quiet_NaN(), -2.0 })
        rs->addRow({ r });
    const std::vector<Variant> nan { std::numeric_limits<double>::quiet_NaN() };
    // This row comes after the NaN one, so finding it at index 3 shows that the NaN row was added
    // and does not disturb a search for other values.
    const std::vector<Variant> two { -2.0 };
    for (int twice = 0; twice < 2; ++twice) { // a scan, then the index
        EXPECT_EQ(rs->find({ 0 }, nan, Qt::CaseSensitive), -1);
        EXPECT_EQ(rs->find({ 0 }, two, Qt::CaseSensitive), 3);
    }
}

// A date field keeps the date alone and a time field the time of day alone,
// whatever part of a date and time it is given: the values then sort and
// find alike before and after a write and a read.
TEST(Recordset, DateAndTimeFieldsKeepOnlyTheirPartOfAValue)
{
    auto rs = Recordset::create({ { QStringLiteral("day"), DataType::DBDate },
        { QStringLiteral("at"), DataType::DBTime }, { QStringLiteral("n"), DataType::Integer } });
    // The whole part of such a number is the day and the fraction the time of day: 45000.75 is
    // 18:00 on 2023-03-15. All three rows end up with the same day, and the times are 0.25, 0.75
    // and 0.25.
    rs->addRow({ Variant::fromOleDate(45000.75), Variant::fromOleDate(45000.25), 1 });
    rs->addRow({ Variant::fromOleDate(45000.25), Variant::fromOleDate(44000.75), 2 });
    rs->addRow({ QStringLiteral("2023-03-15T18:00:00"), QStringLiteral("2023-03-15T06:00:00"), 3 });
    EXPECT_EQ(rs->valueAt(0, 0).toOleDate(), 45000.0);
    EXPECT_EQ(rs->valueAt(0, 1).toOleDate(), 0.25);
    auto back = RecordsetXml::read(QByteArrayView(RecordsetXml::write(*rs)));
    for (Recordset* r : { rs.get(), back.get() }) {
        r->setSort(QStringLiteral("day, at"));
        QStringList order;
        for (qsizetype i = 0; i < r->recordCount(); ++i)
            order << r->valueAt(i, 2).toString();
        // The days are equal, so the time decides, and rows 1 and 3 tie and keep the order they
        // were added in. Had the day field kept its fraction, row 2 with 45000.25 would come
        // before row 1.
        EXPECT_EQ(order.join(u','), QStringLiteral("1,3,2"));
        const std::vector<Variant> key { Variant::fromOleDate(45000), Variant::fromOleDate(0.75) };
        EXPECT_EQ(r->valueAt(r->find({ 0, 1 }, key, Qt::CaseSensitive), 2).toInt(), 2);
    }
}

// A cursor's counts, caches and position stay true to the rows through any
// mix of moves, deletes, appends and jumps, and a sorted clone follows:
// both against a plain list of the rows shown.
TEST(Recordset, ACursorAndASortedCloneAgreeWithAPlainListThroughDeletesAndAppends)
{
    auto rs = Recordset::create({ { QStringLiteral("n"), DataType::Integer } });
    std::vector<int> shown; // the values in store order
    int nextValue = 0;
    const auto append = [&] {
        // 100003 is prime, so the values do not repeat within the at most 4300 appends made here,
        // and the descending order has no ties. They also arrive unsorted: 95028 is followed by
        // 2944.
        const int v = (nextValue++ * 7919) % 100003;
        rs->addRow({ v });
        shown.push_back(v);
    };
    for (int i = 0; i < 300; ++i)
        append();
    auto clone = rs->clone();
    clone->setSort(QStringLiteral("n DESC"));
    qsizetype pos = 0; // -1 BOF, shown.size() EOF
    // A fixed seed gives the same steps on every run, so the step number printed by a failure can
    // be reached again.
    std::mt19937 random(3);
    for (int step = 0; step < 4000; ++step) {
        const qsizetype n = qsizetype(shown.size());
        switch (random() % 8) {
        case 0:
        case 1:
            // The guards here and in the next case keep the cursor from stepping past EOF or BOF,
            // which would throw.
            if (pos < n) {
                rs->moveNext();
                ++pos;
            }
            break;
        case 2:
            if (pos >= 0) {
                rs->movePrevious();
                --pos;
            }
            break;
        case 3:
        case 4:
            if (pos >= 0 && pos < n) {
                rs->deleteCurrent();
                // The model's position stays as it is: it now names the following row, or equals
                // the new size, which is EOF.
                shown.erase(shown.begin() + pos);
            }
            break;
        case 5: {
            // Has to be read before the append, which changes the size. A cursor at EOF stays at
            // EOF behind the new row, so with five rows its place goes from 5 to 6.
            const bool atEnd = pos >= n;
            append();
            if (atEnd)
                pos = qsizetype(shown.size());
            // Comes after the EOF rule and overrides it: an append at BOF, or to an empty list,
            // makes the first row the current one.
            if (pos < 0 || shown.size() == 1)
                pos = 0;
            break;
        }
        case 6:
            if (n > 0) {
                pos = qsizetype(random() % size_t(n));
                rs->setAbsolutePosition(pos + 1);
            }
            break;
        // Reads by index and turns a bookmark back into its index. Neither may move the cursor,
        // which the checks after the switch confirm.
        default:
            if (n > 0) {
                const qsizetype i = qsizetype(random() % size_t(n));
                ASSERT_EQ(rs->valueAt(i, 0).toInt(), shown[size_t(i)]);
                ASSERT_EQ(rs->indexOf(rs->bookmarkAt(i)), i);
            }
        }
        const qsizetype count = qsizetype(shown.size());
        ASSERT_EQ(rs->recordCount(), count) << step;
        ASSERT_EQ(rs->bof(), pos < 0 || count == 0) << step;
        ASSERT_EQ(rs->eof(), pos >= count || count == 0) << step;
        // Position 0 stands for BOF, EOF and an empty list alike, so BOF and EOF are checked on
        // their own above.
        ASSERT_EQ(rs->absolutePosition(), pos >= 0 && pos < count ? pos + 1 : 0) << step;
        if (pos >= 0 && pos < count) {
            ASSERT_EQ(rs->value(0).toInt(), shown[size_t(pos)]) << step;
        }
        // The clone is read only now and then, so it has many deletes and appends to catch up with
        // at once.
        if (step % 97 == 0) {
            std::vector<int> sorted = shown;
            // Sorting through reverse iterators puts the largest value first, to match the clone's
            // "n DESC".
            std::sort(sorted.rbegin(), sorted.rend());
            ASSERT_EQ(clone->recordCount(), count);
            for (qsizetype i = 0; i < count; i += 13)
                ASSERT_EQ(clone->valueAt(i, 0).toInt(), sorted[size_t(i)]) << step;
        }
    }
}
