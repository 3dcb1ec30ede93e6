/*
 * Checks a data set that shows a record set through a cursor, a filter and a sort, and the data
 * source that passes its change events on to listeners. Nearly every test hands a data set the
 * same small table, drives it, and compares the record number, the current code or the whole shown
 * list. Record numbers count from 1 in the shown order, so sorting, filtering and deleting change
 * which row a number means. The later tests cover settings given before opening, a clone brought
 * to the same row, and the events a listener receives.
 */
#include "DataTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"

#include <gtest/gtest.h>

namespace {

// Builds a new five-row record set on each call, so a test may delete rows without touching
// another's data. The rows are chosen for the searches: "1002A" and "1002a" differ only by case,
// three codes begin with "1002", and one je is Null. Decimal takes the digits and the scale, so
// Decimal(1500000, 6) is 1.5.
RecordsetPtr filterRecords()
{
    auto rs = Recordset::create({
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("l_jdfx"), DataType::Integer },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("vc_mc"), DataType::VarWChar },
        { QStringLiteral("je"), DataType::Numeric, 18, 6, 0, true },
    });
    rs->addRow({ 1, 0, "1001", "股票买入", Decimal(1500000, 6) });
    rs->addRow({ 1, 1, "1002A", "股票买入", Decimal(1, 6) });
    rs->addRow({ 2, 0, "100201", "债券买入", Variant::null() });
    rs->addRow({ 2, 5, "6001", "债券买入", Decimal(-2500000, 6) });
    rs->addRow({ 3, 2, "1002a", "基金申购", Decimal(0, 6) });
    return rs;
}

// Identifies the record under the cursor by its code, which differs in every row when case counts.
QString current(const TADODataSet& ds)
{
    return ds.FieldByName(QStringLiteral("vc_km"))->AsString();
}

// Lists the codes in the shown order by walking the data set itself. The cursor is left on the
// last record, so a check of RecNo has to come before this call. An empty data set gives an empty
// string.
QString all(TADODataSet& ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << current(ds);
    return out.join(u',');
}

// The values stand in the order of the field list "l_ywlb;l_jdfx;vc_km"; Locate pairs them by
// position.
Variant key(int ywlb, int jdfx, const char* km)
{
    return Variant(VariantArray { ywlb, jdfx, km });
}

} // namespace

TEST(TADODataSet, OpensOnARecordSetWithItsFieldsAndTheBcdSwitch)
{
    TADODataSet ds;
    ds.setObjectName(QStringLiteral("ADODataSet1"));
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_THROW(ds.Open(), EDatabaseError); // nothing to open

    // Handing over a record set opens the data set at once, with no call to Open.
    ds.setRecordset(filterRecords());
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 5);
    ASSERT_EQ(ds.FieldDefs().size(), 5);
    EXPECT_EQ(ds.FieldDefs()[0].DataType, TFieldType::ftInteger);
    EXPECT_EQ(ds.FieldDefs()[2].DataType, TFieldType::ftWideString);
    EXPECT_EQ(ds.FieldDefs()[4].DataType, TFieldType::ftBCD);
    EXPECT_TRUE(ds.FieldDefs()[4].HiddenCol);
    // Field names are found whatever their case: "JE" reaches the field je.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("JE"))->Value().type(), Variant::Type::Decimal);
    // FindField answers an unknown name with null, while FieldByName throws an error that carries
    // the data set's object name.
    EXPECT_EQ(ds.FindField(QStringLiteral("nope")), nullptr);
    try {
        ds.FieldByName(QStringLiteral("nope"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(),
            EDatabaseError::fieldNotFound(QStringLiteral("ADODataSet1"), QStringLiteral("nope")).message());
    }

    // With BCD handling off, decimal fields arrive as floating-point fields.
    TADODataSet noBcd;
    // The switch is set before the record set arrives, since the field types are checked as they
    // stand after opening.
    noBcd.setEnableBCD(false);
    noBcd.setRecordset(filterRecords());
    EXPECT_EQ(noBcd.FieldDefs()[4].DataType, TFieldType::ftFloat);
    const Variant je = noBcd.FieldByName(QStringLiteral("je"))->Value();
    EXPECT_EQ(je.type(), Variant::Type::Double);
    EXPECT_EQ(je.toDouble(), 1.5);
    // ValueAt counts rows and fields from 0, so (3, 4) is je of the fourth record: -2500000 at
    // scale 6, or -2.5. A Null stays Null and does not turn into 0.0.
    EXPECT_EQ(noBcd.ValueAt(3, 4).toDouble(), -2.5);
    EXPECT_TRUE(noBcd.ValueAt(2, 4).isNull());

    ds.Close();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 0);
    // Close empties the view but the record set is kept, so Open works here where it threw on the
    // new data set above.
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(TADODataSet, MovesLikeADataSetWithBofAndEofOnTheEdgeRecords)
{
    TADODataSet ds;
    ds.setRecordset(filterRecords());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Prior(); // at the first record: Bof, the record stays
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(current(ds), QStringLiteral("1001"));
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(current(ds), QStringLiteral("1002a"));
    // Moving past the end keeps the cursor on the last record; Eof is a flag, not a position after
    // the data.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);
    // MoveBy returns the signed distance really covered. From record 5, -2 reaches 3; from 3, -10
    // stops at 1 and returns -2; from 1, 10 stops at 5 and returns 4. A move that is cut short
    // sets Bof or Eof.
    EXPECT_EQ(ds.MoveBy(-2), -2);
    EXPECT_EQ(current(ds), QStringLiteral("100201"));
    EXPECT_EQ(ds.MoveBy(-10), -2);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(10), 4);
    EXPECT_TRUE(ds.Eof());
    ds.setRecNo(4);
    EXPECT_EQ(current(ds), QStringLiteral("6001"));
    ds.setRecNo(99); // limited to the record count
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(all(ds), QStringLiteral("1001,1002A,100201,6001,1002a"));

    // The comma operator moves to record 3 first and then takes the bookmark, so the mark belongs
    // to "100201".
    const TADODataSet::TBookmark mark = (ds.setRecNo(3), ds.GetBookmark());
    ds.First();
    ds.GotoBookmark(mark);
    EXPECT_EQ(current(ds), QStringLiteral("100201"));
    // The bookmark is tied to the record and not to its number: record 3 exists after the delete,
    // yet the mark is no longer valid.
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(mark));
    EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
}

TEST(TADODataSet, LocatesMultiFieldKeysAndTreatsMisfitValuesAsNotFound)
{
    TADODataSet ds;
    ds.setRecordset(filterRecords());
    const QString fields = QStringLiteral("l_ywlb;l_jdfx;vc_km");
    // Every field of the key has to match in the same row; only the fourth row holds 2, 5 and
    // "6001".
    EXPECT_TRUE(ds.Locate(fields, key(2, 5, "6001")));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_FALSE(ds.Locate(fields, key(1, 1, "1002a"))); // case matters without the option
    EXPECT_EQ(ds.RecNo(), 4); // and the cursor stays
    EXPECT_TRUE(ds.Locate(fields, key(1, 1, "1002a"), loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "1002A", loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 2); // the first of the two that match
    EXPECT_TRUE(ds.Locate(QStringLiteral("l_jdfx"), "5")); // text read as the field's number
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_TRUE(ds.Locate(QStringLiteral("je"), Variant::null()));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_TRUE(ds.Locate(QStringLiteral("je"), 1.5)); // a double finds its decimal
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_mc"), "债券", loPartialKey));
    EXPECT_EQ(ds.RecNo(), 3);

    // Keys whose shape or type cannot fit the fields. They count as not found and do not throw.
    struct Misfit
    {
        const char* name;
        QString fields;
        Variant values;
    };
    // The last value, 2 to the power 40, is beyond the 32-bit range of an Integer field, so no row
    // can hold it.
    const Misfit misfits[] = {
        { "one value for three fields", fields, Variant(1) },
        { "too short an array", fields, Variant(VariantArray { 1, 0 }) },
        { "too long an array", fields, Variant(VariantArray { 1, 0, "1001", 4 }) },
        { "an array for one field", QStringLiteral("vc_km"), Variant(VariantArray { "1001" }) },
        { "text for a number field", fields, Variant(VariantArray { "x", 0, "1001" }) },
        { "a number too big for the field", QStringLiteral("l_ywlb"), Variant(Q_INT64_C(1) << 40) },
    };
    for (const Misfit& m : misfits) {
        // Starts each case on the last record, so a search that moved the cursor before failing
        // would show.
        ds.setRecNo(5);
        EXPECT_FALSE(ds.Locate(m.fields, m.values, loCaseInsensitive)) << m.name;
        EXPECT_EQ(ds.RecNo(), 5) << m.name;
    }
    // An unknown field name is an error even though a misfit value is not.
    EXPECT_THROW(ds.Locate(QStringLiteral("l_ywlb;nope"), key(1, 0, "x")), EDatabaseError);

    // Sorted and filtered, locate answers the first match in that order.
    ds.setSort(QStringLiteral("vc_km DESC"));
    // The shown order is 6001, 1002A, 1002a, 100201, 1001. The sort ignores case, which makes the
    // two middle codes equal and leaves them in row order.
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "1002a", loCaseInsensitive));
    EXPECT_EQ(current(ds), QStringLiteral("1002A")); // "1002A" and "1002a" tie: row order
    ds.setFilter(QStringLiteral("l_ywlb = 3"));
    ds.setFiltered(true);
    // The filter leaves only the row with l_ywlb 3, so the same search now lands on "1002a". The
    // key (1, 0, "1001") below fails because its row is hidden.
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "1002A", loCaseInsensitive));
    EXPECT_EQ(current(ds), QStringLiteral("1002a"));
    EXPECT_FALSE(ds.Locate(fields, key(1, 0, "1001")));
}

// A partial key: a text field matches by its beginning, other fields by
// their whole value; the first match in the shown order, one scroll when
// found, and the cursor left alone when not.
TEST(TADODataSet, PartialLocateMatchesTextByItsBeginning)
{
    struct Case
    {
        const char* name;
        QString fields;
        Variant key;
        TLocateOptions options;
        int recNo; // 0: not found
    };
    // For the two-field key { 0, "1002" }, the first row has the 0 but its code is "1001"; the
    // third has 0 and "100201", so the answer is 3. An empty beginning matches any text and gives
    // the first record.
    const Case cases[] = {
        { "digits", QStringLiteral("vc_km"), "1002", loPartialKey, 2 },
        { "a whole code", QStringLiteral("vc_km"), "6001", loPartialKey, 4 },
        { "a letter with case", QStringLiteral("vc_km"), "1002a", loPartialKey, 5 },
        { "a letter without case", QStringLiteral("vc_km"), "1002a", loPartialKey | loCaseInsensitive, 2 },
        { "longer than every text", QStringLiteral("vc_km"), "10020100", loPartialKey, 0 },
        { "no such beginning", QStringLiteral("vc_km"), "7", loPartialKey | loCaseInsensitive, 0 },
        { "an empty beginning", QStringLiteral("vc_km"), "", loPartialKey, 1 },
        { "Chinese", QStringLiteral("vc_mc"), "基金", loPartialKey | loCaseInsensitive, 5 },
        { "a number is whole", QStringLiteral("l_jdfx;vc_km"), Variant(VariantArray { 0, "1002" }),
            loPartialKey, 3 },
        { "a number that no row has", QStringLiteral("l_jdfx;vc_km"), Variant(VariantArray { 3, "1" }),
            loPartialKey, 0 },
        { "a Null", QStringLiteral("je"), Variant::null(), loPartialKey, 3 },
    };
    for (const Case& c : cases) {
        TADODataSet ds;
        ds.setRecordset(filterRecords());
        ds.setRecNo(4);
        int scrolls = 0;
        // Connected after setRecNo(4), so the count holds only what Locate sends. The case "6001"
        // finds the record the cursor is already on and still expects one scroll.
        QObject::connect(
            &ds, &TADODataSet::changed, [&](TDataEvent e) { scrolls += e == TDataEvent::DataSetScroll; });
        EXPECT_EQ(ds.Locate(c.fields, c.key, c.options), c.recNo != 0) << c.name;
        EXPECT_EQ(ds.RecNo(), c.recNo != 0 ? c.recNo : 4) << c.name;
        EXPECT_EQ(scrolls, c.recNo != 0 ? 1 : 0) << c.name;
    }

    // Sorted, filtered, or with rows deleted, the first match in the shown order.
    TADODataSet ds;
    ds.setRecordset(filterRecords());
    ds.setSort(QStringLiteral("vc_km DESC"));
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "100", loPartialKey | loCaseInsensitive));
    EXPECT_EQ(current(ds), QStringLiteral("1002A"));
    // This hides 1001 and 1002A and leaves 6001, 1002a, 100201, so the first code beginning with
    // "100" is now "1002a".
    ds.setFilter(QStringLiteral("l_ywlb <> 1"));
    ds.setFiltered(true);
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "100", loPartialKey | loCaseInsensitive));
    EXPECT_EQ(current(ds), QStringLiteral("1002a"));
    // An empty sort text brings back row order, which makes "1001" the first record and the one
    // deleted below.
    ds.setSort(QString());
    ds.setFiltered(false);
    ds.First();
    ds.Delete(); // 1001
    EXPECT_FALSE(ds.Locate(QStringLiteral("vc_km"), "1001", loPartialKey));
    EXPECT_TRUE(ds.Locate(QStringLiteral("vc_km"), "100", loPartialKey));
    EXPECT_EQ(current(ds), QStringLiteral("1002A"));
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST(TADODataSet, DeleteLandsOnTheRecordThatTookItsPlaceOrTheNewLast)
{
    TADODataSet ds;
    ds.setRecordset(filterRecords());
    ds.setRecNo(2);
    // Deleting the second record brings "100201" into its place, and neither edge flag is set.
    // Deleting the last record has no successor, so the cursor falls back to the new last one.
    ds.Delete();
    EXPECT_EQ(current(ds), QStringLiteral("100201"));
    EXPECT_FALSE(ds.Bof() || ds.Eof());
    ds.Last();
    ds.Delete();
    EXPECT_EQ(current(ds), QStringLiteral("6001"));
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.RecordCount(), 3);
    while (!ds.IsEmpty())
        ds.Delete();
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(TADODataSet, ScanningFromTheLastRecordDeletingLeavesTheMatchesAndTheCursorOnTheFirst)
{
    // What a find does: from the last record to the first, delete what fails.
    for (const char* keep : { "1", "2", "3", "none" }) {
        TADODataSet ds;
        ds.setRecordset(filterRecords());
        ds.DisableControls();
        ds.Last();
        while (!ds.Bof()) {
            if (ds.FieldByName(QStringLiteral("l_ywlb"))->AsString() == QLatin1String(keep))
                ds.Prior();
            else
                ds.Delete();
        }
        ds.EnableControls();
        const QString expected = QString::fromLatin1(keep) == QLatin1String("1")
            ? QStringLiteral("1001,1002A")
            : QString::fromLatin1(keep) == QLatin1String("2") ? QStringLiteral("100201,6001")
            : QString::fromLatin1(keep) == QLatin1String("3") ? QStringLiteral("1002a")
                                                              : QString();
        // Checked before all(), which moves the cursor. An empty data set has record number 0.
        EXPECT_EQ(ds.RecNo(), expected.isEmpty() ? 0 : 1) << keep;
        EXPECT_EQ(all(ds), expected) << keep;
    }
}

TEST(TADODataSet, FilterTextAppliesWhileFiltered)
{
    TADODataSet ds;
    ds.setFilter(QStringLiteral("l_ywlb = 2"));
    ds.setFiltered(true);
    ds.setRecordset(filterRecords()); // a filter set before opening applies at open
    EXPECT_EQ(all(ds), QStringLiteral("100201,6001"));
    // The searching combo box: filtering off, the new text, filtering on.
    ds.setFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
    // While filtering is off the text is only stored, so all five records stay visible until it is
    // switched on.
    ds.setFilter(QStringLiteral("(vc_km like '%1002%') or (vc_mc like '%1002%')"));
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.setFiltered(true);
    EXPECT_EQ(all(ds), QStringLiteral("1002A,100201,1002a"));
    EXPECT_EQ(ds.Recordset()->filter(), ds.Filter());
    // A filter that cannot be parsed throws and leaves the earlier one in force, as the unchanged
    // list shows.
    EXPECT_THROW(ds.setFilter(QStringLiteral("vc_km like")), EDatabaseError);
    EXPECT_EQ(all(ds), QStringLiteral("1002A,100201,1002a"));
    ds.setFilter(QString()); // empty: every record
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(TADODataSet, SortGivenToAClosedDataSetAppliesWhenItOpens)
{
    // A reload that brought no record set leaves the data set closed; the
    // list then gives its saved sort back, which must not fail.
    TADODataSet ds;
    ds.setSort(QStringLiteral("vc_km DESC"));
    EXPECT_EQ(ds.Sort(), QStringLiteral("vc_km DESC"));
    ds.setRecordset(filterRecords());
    EXPECT_EQ(all(ds), QStringLiteral("6001,1002A,1002a,100201,1001")); // ties in row order
    ds.Close();
    // With no fields to check against, a closed data set accepts any sort text. The unknown name
    // fails at the next open, which leaves the data set closed.
    ds.setSort(QStringLiteral("nope"));
    EXPECT_THROW(ds.setRecordset(filterRecords()), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    ds.setRecordset(filterRecords()); // reported once, then the data set opens
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST(TADODataSet, CloneWithTheFilterAndSortReadsTheRowAtTheRecordNumber)
{
    TADODataSet ds;
    ds.setRecordset(filterRecords());
    ds.setSort(QStringLiteral("vc_km DESC"));
    ds.setFilter(QStringLiteral("l_ywlb < 3"));
    ds.setFiltered(true);
    ds.setRecNo(3);
    auto clone = ds.Recordset()->clone();
    // The filter and sort come before the position, because the record number counts in the list
    // they produce: 6001, 1002A, 100201, 1001. Number 3 is "100201".
    clone->setFilter(ds.Recordset()->filter());
    clone->setSort(ds.Recordset()->sort());
    clone->setAbsolutePosition(ds.RecNo());
    EXPECT_EQ(clone->value(QStringLiteral("vc_km")).toString(), current(ds));
    EXPECT_EQ(ds.RecNo(), 3); // the data set's cursor did not move
}

namespace {

// Records the events of a source in order of arrival, so that a test can compare the whole
// sequence. The connection writes through this, so a copy would not receive events of its own.
struct Listener
{
    explicit Listener(TDataSource& source)
    {
        QObject::connect(&source, &TDataSource::DataChange, [this](TDataEvent e) { events << int(e); });
    }
    QList<int> events;
};

constexpr int active = int(TDataEvent::ActiveChanged);
constexpr int changed = int(TDataEvent::DataSetChanged);
constexpr int scroll = int(TDataEvent::DataSetScroll);

} // namespace

// Follows one source through attaching, single changes, nested disabling and the loss of its data
// set. The event list is cleared between steps so each comparison covers one step.
TEST(TDataSource, TellsListenersOncePerChangeAndNothingWhileControlsAreDisabled)
{
    TADODataSet ds;
    TDataSource source;
    Listener listener(source);
    source.setDataSet(&ds);
    EXPECT_EQ(listener.events, QList<int> { active });
    source.setDataSet(&ds); // the same data set again changes nothing
    EXPECT_EQ(listener.events.size(), 1);

    listener.events.clear();
    ds.setRecordset(filterRecords());
    ds.Next();
    ds.Delete();
    ds.setSort(QStringLiteral("vc_km"));
    EXPECT_EQ(listener.events, (QList<int> { active, scroll, changed, changed }));

    listener.events.clear();
    ds.DisableControls();
    // Disabling nests: two calls need two EnableControls, and the first of those neither enables
    // the controls nor sends anything.
    ds.DisableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.Last();
    ds.Delete();
    ds.First();
    ds.EnableControls();
    EXPECT_TRUE(ds.ControlsDisabled());
    EXPECT_TRUE(listener.events.isEmpty());
    ds.EnableControls();
    EXPECT_FALSE(ds.ControlsDisabled());
    // Last and First are scrolls and Delete is a data change; the change outranks the scrolls and
    // is sent alone.
    EXPECT_EQ(listener.events, QList<int> { changed }); // one, the largest change
    ds.EnableControls(); // unbalanced: ignored
    EXPECT_EQ(listener.events.size(), 1);

    listener.events.clear();
    ds.DisableControls();
    ds.EnableControls();
    EXPECT_TRUE(listener.events.isEmpty()); // nothing changed in between

    listener.events.clear();
    {
        // The inner scope destroys this data set while the source still points at it. Attaching
        // gives the first active event, the destruction gives the second and clears the pointer.
        auto other = std::make_unique<TADODataSet>();
        source.setDataSet(other.get());
    }
    EXPECT_EQ(source.DataSet(), nullptr); // the data set went away
    EXPECT_EQ(listener.events, (QList<int> { active, active }));
    // Three records are left and the cursor is on the first, so this is a real move that a
    // connected source would report.
    ds.Next();
    EXPECT_EQ(listener.events.size(), 2); // no longer connected to the first one
}
