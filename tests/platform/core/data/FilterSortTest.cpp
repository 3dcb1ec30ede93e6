#include "DataTestSupport.h"

#include "platform/core/Errors.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/SortExpression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

RecordsetPtr sample()
{
    auto rs = Recordset::create({
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("vc_mc"), DataType::VarWChar },
        { QStringLiteral("je"), DataType::Numeric, 18, 2 },
        { QStringLiteral("rq"), DataType::DBDate },
        { QStringLiteral("my name"), DataType::VarWChar },
    });
    const auto day
        = [](int y, int m, int d) { return Variant::fromDateTime(QDateTime(QDate(y, m, d), QTime())); };
    rs->addRow({ 1, "1001", "Stock buy", Decimal(1050, 2), day(2024, 1, 5), "a" });
    rs->addRow({ 2, "1002", "stock SELL", Decimal(-3, 2), day(2023, 12, 31), "b" });
    rs->addRow({ 10, "100201", "债券买入", Decimal(100000, 2), Variant::null(), "it's" });
    rs->addRow({ 3, "6001", "50% off", Variant::null(), day(2024, 2, 29), Variant::null() });
    rs->addRow({ 2, "1121", "*star*", Decimal(0, 2), day(2024, 1, 5), "" });
    return rs;
}

QString codes(Recordset& rs)
{
    QStringList out;
    for (qsizetype i = 0; i < rs.recordCount(); ++i)
        out << rs.valueAt(i, 1).toString();
    return out.join(u',');
}

QString errorOf(Recordset& rs, const QString& filter)
{
    try {
        rs.setFilter(filter);
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

// The rows of rs in the order shown, by row number.
std::vector<int> shownRows(const Recordset& rs)
{
    std::vector<int> rows;
    for (qsizetype i = 0; i < rs.recordCount(); ++i)
        rows.push_back(int(rs.bookmarkAt(i).row));
    return rows;
}

// Every row of rs (none deleted, no filter) in the order of a stable sort
// by the row comparison for expression.
std::vector<int> stablySortedRows(const Recordset& rs, const QString& expression)
{
    std::vector<int> rows(size_t(rs.recordCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    const RecordStore& store = rs.store();
    const std::vector<RecordView::SortKey> keys = parseSortExpression(expression, rs.fields());
    std::stable_sort(
        rows.begin(), rows.end(), [&](int a, int b) { return compareForSort(store, keys, a, b) < 0; });
    return rows;
}

} // namespace

TEST(RecordsetFilter, SelectsTheRecordsTheExpressionAccepts)
{
    struct Case
    {
        const char* filter;
        const char* codes;
    };
    const Case cases[] = {
        { "", "1001,1002,100201,6001,1121" },
        { "   ", "1001,1002,100201,6001,1121" },
        { "l_ywlb = 2", "1002,1121" },
        { "l_ywlb <> 2", "1001,100201,6001" },
        { "l_ywlb > 2", "100201,6001" }, // numbers compare as numbers: 10 > 2
        { "l_ywlb >= '3'", "100201,6001" }, // a text value is read as the field's number
        { "vc_km < '1002'", "1001" }, // text compares as text
        { "vc_km <= 1002", "1001,1002" }, // a number against a text field as its text: "100201" > "1002"
        { "vc_mc = 'STOCK BUY'", "1001" }, // without regard to case
        { "vc_mc < '_'", "6001,1121" }, // "S" compares as "s", after "_"
        { "vc_mc LIKE 'stock%'", "1001,1002" },
        { "vc_mc like '*SELL'", "1002" }, // a wildcard only at the start
        { "vc_mc LIKE '%o%k%'", "1001,1002" }, // wildcards anywhere
        { "vc_mc LIKE '50[%]%'", "6001" }, // [%] is a percent sign
        { "vc_mc LIKE '[*]star[*]'", "1121" },
        { "vc_mc LIKE 'stock'", "" }, // no wildcard: the whole text
        { "vc_mc LIKE '%买%'", "100201" },
        { "(vc_km like '%12%') or (vc_mc like '%12%')", "1121" },
        { "l_ywlb = 2 AND vc_km = '1121'", "1121" },
        { "l_ywlb = 1 OR l_ywlb = 3 AND vc_km = '6001'", "1001,6001" }, // AND binds closer
        { "(l_ywlb = 1 OR l_ywlb = 2) AND je < 0", "1002" }, // an OR group joined by AND
        { "((l_ywlb = 1))", "1001" },
        { "je = 10.5", "1001" },
        { "je >= 0", "1001,100201,1121" }, // Null fails every comparison
        { "je = NULL", "6001" },
        { "je <> null", "1001,1002,100201,1121" },
        { "rq = #2024-01-05#", "1001,1121" },
        { "rq > #12/31/2023#", "1001,6001,1121" },
        { "[my name] = 'it''s'", "100201" }, // bracketed name, doubled apostrophe
        { "[my name] = ''", "1121" }, // empty text is not Null
        { "L_YWLB=2 and VC_KM='1002'", "1002" },
    };
    auto rs = sample();
    for (const Case& c : cases) {
        rs->setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(codes(*rs), QString::fromUtf8(c.codes)) << c.filter;
        EXPECT_EQ(rs->absolutePosition(), rs->recordCount() > 0 ? 1 : 0) << c.filter;
    }
}

TEST(RecordsetFilter, MalformedExpressionNamesWhereItFailsAndKeepsTheOldFilter)
{
    struct Case
    {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        { "l_ywlb = ", "a value is expected at position 10" },
        { "l_ywlb 2", "a comparison operator is expected at position 8" },
        { "nope = 1", "there is no field 'nope' at position 1" },
        { "vc_km = 'abc", "unclosed text literal at position 9" },
        { "(l_ywlb = 1", "')' is expected at position 1" },
        { "l_ywlb = 1)", "AND, OR or the end is expected at position 11" },
        { "l_ywlb = 1 AND", "a field name is expected at position 15" },
        { "l_ywlb = 'x'", "does not fit the number field 'l_ywlb'" },
        { "rq = #31.31.2024#", "is not a date" },
        { "je > NULL", "NULL can only be compared with = or <>" },
        { "l_ywlb ! 1", "unexpected '!' at position 8" },
        { "[vc_km = 1", "unclosed '[' at position 1" },
    };
    auto rs = sample();
    rs->setFilter(QStringLiteral("l_ywlb = 2"));
    for (const Case& c : cases) {
        const QString error = errorOf(*rs, QString::fromUtf8(c.filter));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.filter << ": " << error.toStdString();
        EXPECT_EQ(rs->filter(), QStringLiteral("l_ywlb = 2"));
        EXPECT_EQ(codes(*rs), QStringLiteral("1002,1121"));
    }
    const QString deep = QString(300, u'(') + QStringLiteral("l_ywlb = 1") + QString(300, u')');
    EXPECT_TRUE(errorOf(*rs, deep).contains(QLatin1String("nested too deeply")));
}

TEST(RecordsetFilter, AValueWithoutLettersOfItsOwnStillComparesWithoutRegardToCase)
{
    // "ß" has no other case of its own, yet the capital "ẞ" folds to it.
    auto rs = Recordset::create({ { QStringLiteral("t"), DataType::VarWChar } });
    for (const char* t : { "ẞ", "ß", "SS", "_", "A" })
        rs->addRow({ QString::fromUtf8(t) });
    const auto shown = [&](const char* filter) {
        rs->setFilter(QString::fromUtf8(filter));
        QStringList out;
        for (qsizetype i = 0; i < rs->recordCount(); ++i)
            out << rs->valueAt(i, 0).toString();
        return out.join(u',');
    };
    EXPECT_EQ(shown("t = 'ß'"), "ẞ,ß");
    EXPECT_EQ(shown("t LIKE '%ß'"), "ẞ,ß");
    EXPECT_EQ(shown("t > '_'"), "ẞ,ß,SS,A");
}

TEST(RecordsetFilter, LikeOnALongValueTakesOnePass)
{
    // Every place in the value matches the pattern's piece but for its first
    // letter: a search that starts over at each place compares 10^11
    // characters here (it ran past any test's time limit), one pass 10^6.
    auto rs = Recordset::create({ { QStringLiteral("vc_mc"), DataType::VarWChar } });
    const QString piece = u'b' + QString(100'000, u'a');
    rs->addRow({ QString(1'000'000, u'a') });
    rs->addRow({ QString(1'000'000, u'a') + piece });
    rs->setFilter(QStringLiteral("vc_mc LIKE '%") + piece + QStringLiteral("%'"));
    ASSERT_EQ(rs->recordCount(), 1);
    EXPECT_TRUE(rs->valueAt(0, 0).toString().endsWith(piece));
}

TEST(RecordsetFilter, AnExpressionOfMoreThanAThousandComparisonsIsRefused)
{
    // 100,001 terms once took half a minute over ten thousand rows.
    const auto terms = [](int count) {
        QStringList or_;
        for (int i = 0; i < count; ++i)
            or_ << QStringLiteral("l_ywlb = %1").arg(i);
        return or_.join(QLatin1String(" OR "));
    };
    auto rs = sample();
    rs->setFilter(terms(1000));
    EXPECT_EQ(codes(*rs), QStringLiteral("1001,1002,100201,6001,1121"));
    EXPECT_EQ(errorOf(*rs, terms(1001)),
        QStringLiteral("筛选条件过长：一个筛选表达式最多 1000 个比较，请减少条件。"));
    EXPECT_EQ(rs->filter(), terms(1000)) << "the filter before stays";
}

TEST(RecordsetSort, SortsStablyByFieldTypeInEitherDirection)
{
    struct Case
    {
        const char* sort;
        const char* codes;
    };
    const Case cases[] = {
        { "l_ywlb", "1001,1002,1121,6001,100201" }, // 10 after 3: as numbers, ties in row order
        { "l_ywlb DESC", "100201,6001,1002,1121,1001" }, // ties still in row order
        { "vc_km desc", "6001,1121,100201,1002,1001" }, // as text
        { "vc_mc ASC", "1121,6001,1001,1002,100201" }, // without regard to case
        { "je", "6001,1002,1121,1001,100201" }, // Null first
        { "je DESC", "100201,1001,1121,1002,6001" },
        { "rq, vc_km DESC", "100201,1002,1121,1001,6001" }, // dates as dates, then the second key
        { "[my name] desc , l_ywlb", "100201,1002,1001,1121,6001" },
        { "[my name]", "6001,1121,1001,1002,100201" }, // Null, then the empty text
        { "[my name] DESC", "100201,1002,1001,1121,6001" },
        { "", "1001,1002,100201,6001,1121" },
    };
    const CodePointOrder order;
    auto rs = sample();
    for (const Case& c : cases) {
        rs->setSort(QString::fromUtf8(c.sort));
        EXPECT_EQ(codes(*rs), QString::fromUtf8(c.codes)) << c.sort;
    }
    rs->setSort(QStringLiteral("vc_km"));
    rs->setFilter(QStringLiteral("l_ywlb < 3"));
    EXPECT_EQ(codes(*rs), QStringLiteral("1001,1002,1121")); // the sort stays under a new filter
    for (const char* bad : { "vc_km UP", "nope", "vc_km,", "vc_km DESC DESC" }) {
        EXPECT_THROW(rs->setSort(QString::fromUtf8(bad)), EDatabaseError) << bad;
        EXPECT_EQ(rs->sort(), QStringLiteral("vc_km"));
    }
}

// Texts repeat in lists (codes, names), in one case or another: a sort puts
// the rows of texts equal without regard to case together, in row order,
// whether the rows were added or read from XML, and after rows are added to
// a record set read from XML.
TEST(RecordsetSort, RepeatedTextsEqualButForCaseKeepTheirRowOrder)
{
    auto added = Recordset::create({
        { QStringLiteral("n"), DataType::Integer },
        { QStringLiteral("t"), DataType::VarWChar },
    });
    const Variant texts[] = { "b", "A", "a", Variant::null(), "B", "", "a", "A", "" };
    for (int i = 0; i < int(std::size(texts)); ++i)
        added->addRow({ i + 1, texts[i] });
    const auto rowsOf = [](Recordset& rs) {
        QStringList out;
        for (qsizetype i = 0; i < rs.recordCount(); ++i)
            out << rs.valueAt(i, 0).toString() + (rs.valueAt(i, 1).isNull() ? "=null" : "");
        return out.join(u',');
    };
    RecordsetPtr read = RecordsetXml::read(QByteArrayView(RecordsetXml::write(*added)));
    for (Recordset* rs : { added.get(), read.get() }) {
        rs->setSort(QStringLiteral("t"));
        EXPECT_EQ(rowsOf(*rs), QStringLiteral("4=null,6,9,2,3,7,8,1,5"));
        rs->setSort(QStringLiteral("t DESC"));
        EXPECT_EQ(rowsOf(*rs), QStringLiteral("1,5,2,3,7,8,6,9,4=null"));
        rs->setSort(QStringLiteral("t DESC, n DESC"));
        EXPECT_EQ(rowsOf(*rs), QStringLiteral("5,1,8,7,3,2,9,6,4=null"));
    }
    read->addRow({ 10, "B" });
    read->addRow({ 11, "aa" });
    read->addRow({ 12, Variant::null() });
    read->setSort(QStringLiteral("t"));
    EXPECT_EQ(rowsOf(*read), QStringLiteral("4=null,12=null,6,9,2,3,7,8,11,1,5,10"));
    EXPECT_EQ(read->valueAt(11, 1), Variant("B"));
}

// Enough rows that the sort splits them into buckets, numbers spread so wide
// that they take several digits (a few far apart, each with many close by),
// and keys that do not fit one word, each in either direction and with Null:
// the rows come out as a stable sort by the row comparison orders them.
TEST(RecordsetSort, ManyRowsOfEveryKindSortAsAStableSortByTheRowComparison)
{
    auto rs = Recordset::create({
        { QStringLiteral("l_jdfx"), DataType::SmallInt },
        { QStringLiteral("l_wide"), DataType::BigInt },
        { QStringLiteral("vc_km"), DataType::VarWChar },
        { QStringLiteral("je"), DataType::Numeric, 18, 2 },
        { QStringLiteral("rq"), DataType::Date },
        { QStringLiteral("bl"), DataType::Double },
    });
    std::mt19937 random(18);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto orNull = [&](Variant v) { return pick(10) == 0 ? Variant::null() : v; };
    const char16_t* const words[] = { u"股票", u"abc", u"ABC", u"Abd", u"" };
    for (int i = 0; i < 6000; ++i) {
        // Codes in ascending runs that repeat, as a list answers them.
        const QString code = QString::number(1000 + (i % 1500) * 7) + QString::fromUtf16(words[pick(5)]);
        rs->addRow({ orNull(pick(6)), orNull((qint64(pick(7)) - 3) * (qint64(1) << 40) + pick(200000)),
            orNull(code), orNull(Decimal(qint64(pick(2000000)) - 1000000, 2)),
            orNull(Variant::fromOleDate(45000.0 + pick(400) * 0.25)),
            orNull(pick(3) == 0 ? -0.0 : (pick(1000) - 500) * 0.125) });
    }
    const char* const sorts[] = { "vc_km", "vc_km DESC", "l_jdfx DESC, vc_km", "l_wide", "l_wide DESC, vc_km",
        "bl DESC, rq", "je, l_jdfx DESC", "l_wide, je DESC, rq, bl, vc_km DESC, l_jdfx" };
    for (const char* sort : sorts) {
        const QString expression = QString::fromUtf8(sort);
        rs->setSort(expression);
        EXPECT_EQ(shownRows(*rs), stablySortedRows(*rs, expression)) << sort;
    }
}

// Codes of digits alone sort without collation keys: random codes of 0 to
// 14 digits, many sharing a prefix with a longer or shorter one (a parent
// account and its children), repeated, empty, Null, and a column where two
// texts are not all digits, in either direction and behind another key: the
// rows come out as a stable sort by the row comparison (which collates)
// orders them.
TEST(RecordsetSort, DigitOnlyCodesSortAsTheCollatingComparisonOrdersThem)
{
    std::mt19937 random(31);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto digits = [&](int length) {
        QString code = QStringLiteral(""); // empty, not Null
        for (int i = 0; i < length; ++i)
            code += QChar(u'0' + pick(10));
        return code;
    };
    const char* const sorts[] = { "vc_km", "vc_km DESC", "l_jdfx DESC, vc_km", "vc_km, l_jdfx" };
    for (const bool oneNotDigits : { false, true }) {
        auto rs = Recordset::create({ { QStringLiteral("l_jdfx"), DataType::SmallInt },
            { QStringLiteral("vc_km"), DataType::VarWChar } });
        std::vector<QString> codes;
        for (int i = 0; i < 5000; ++i) {
            QString code;
            switch (pick(4)) {
            case 0: // a code seen before, or one that begins with it, or its parent
                code = codes.empty() ? digits(4) : codes[size_t(pick(int(codes.size())))];
                code = pick(2) == 0 ? code + digits(pick(3)) : code.left(pick(int(code.size()) + 1));
                break;
            default:
                code = digits(pick(15));
            }
            codes.push_back(code);
            rs->addRow({ pick(3), pick(50) == 0 ? Variant::null() : Variant(code) });
        }
        // Equal but for case: collated they tie, by code units they would not.
        if (oneNotDigits) {
            rs->addRow({ 0, QStringLiteral("1001a") });
            rs->addRow({ 0, QStringLiteral("1001A") });
        }
        for (const char* sort : sorts) {
            const QString expression = QString::fromUtf8(sort);
            rs->setSort(expression);
            EXPECT_EQ(shownRows(*rs), stablySortedRows(*rs, expression))
                << sort << (oneNotDigits ? " with texts not all digits" : "");
        }
    }
}

// A list that comes nearly in the order asked for, 0, 2, 1, 4, 3, ... (each
// two neighbours after the first swapped), in enough rows that the sort
// splits them into buckets: each bucket is nearly in order too, and is still
// sorted.
TEST(RecordsetSort, RowsThatComeNearlyInOrderComeOutInOrder)
{
    auto rs = Recordset::create({ { QStringLiteral("n"), DataType::Integer } });
    constexpr int rows = 6000;
    for (int i = 0; i < rows; ++i)
        rs->addRow({ i == 0 ? 0 : ((i - 1) ^ 1) + 1 });
    rs->setSort(QStringLiteral("n"));
    int outOfOrder = 0;
    for (int i = 1; i < rows; ++i)
        outOfOrder += rs->valueAt(i, 0).toInt() < rs->valueAt(i - 1, 0).toInt() ? 1 : 0;
    EXPECT_EQ(outOfOrder, 0);
}

// A filter tests each distinct text once per condition: two conditions on
// one field keep their own answers, over repeated texts in any case.
TEST(RecordsetFilter, ConditionsOnOneFieldOverRepeatedTextsEachAnswerForThemselves)
{
    auto rs = Recordset::create({
        { QStringLiteral("n"), DataType::Integer },
        { QStringLiteral("t"), DataType::VarWChar },
    });
    const Variant texts[] = { "ab", "AB", "abc", Variant::null(), "b", "ab", "", "abc", "B" };
    for (int i = 0; i < int(std::size(texts)); ++i)
        rs->addRow({ i + 1, texts[i] });
    const auto numbers = [](Recordset& r) {
        QStringList out;
        for (qsizetype i = 0; i < r.recordCount(); ++i)
            out << r.valueAt(i, 0).toString();
        return out.join(u',');
    };
    struct Case
    {
        const char* filter;
        const char* rows;
    };
    const Case cases[] = {
        { "t like 'a%' and t <> 'ab'", "3,8" },
        { "t like '%b' or t = 'abc'", "1,2,3,5,6,8,9" },
        { "(t > 'ab' and t < 'b') or t = ''", "3,7,8" },
        { "t = NULL or t like 'B'", "4,5,9" },
    };
    for (const Case& c : cases) {
        rs->setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(numbers(*rs), QString::fromUtf8(c.rows)) << c.filter;
    }
}
