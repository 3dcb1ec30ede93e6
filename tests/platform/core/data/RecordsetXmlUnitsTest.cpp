// The record-set reader's units on their own: the character check, the
// table of type spellings, the row builder.

#include "platform/core/Errors.h"
#include "platform/core/data/RowBuilder.h"
#include "platform/core/data/TextInterner.h"
#include "platform/core/data/XmlCharacters.h"
#include "platform/core/data/XmlFieldTypes.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(XmlCharacters, FindsTheFirstFaultOfARangeAndSaysWhatItIs)
{
    struct Case
    {
        const char* name;
        std::string text;
        size_t fault; // XmlCharacters::none when there is none
        const char* what;
    };
    const std::string chinese = "股票买入明细股票买入明细"; // past sixteen bytes
    const Case cases[] = {
        { "plain ASCII, tabs and line breaks", "ab\tc\r\nd e&amp;&lt;&#x4E2D;&#25991;", XmlCharacters::none,
            "" },
        { "Chinese, two- and four-byte characters", chinese + "\xC3\xA9\xF0\xA0\x80\x80", XmlCharacters::none,
            "" },
        { "a control character after sixteen bytes", chinese + "\x01", chinese.size(),
            "control character U+0001" },
        { "a cut character at the end", "abc\xE8\x82", 3, "invalid UTF-8" },
        { "an overlong form", "a\xC0\xAF", 1, "invalid UTF-8" },
        { "a surrogate", "a\xED\xA0\x80", 1, "invalid UTF-8" },
        { "U+FFFE", "ab\xEF\xBF\xBE", 2, "character U+fffe that XML does not allow" },
        { "an unknown entity", "x&nbsp;", 1, "unknown entity '&nbsp;'" },
        { "a reference to U+0000", "x&#0;", 1, "character reference '&#0;' to no allowed character" },
        { "a reference without digits", "&#x;", 0, "character reference '&#x;' to no allowed character" },
        { "an '&' that starts no reference", "a & b", 2, "'&' that starts no reference" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlCharacters::firstFault(c.text, 0, c.text.size()), c.fault) << c.name;
        if (c.fault != XmlCharacters::none) {
            EXPECT_EQ(XmlCharacters::faultAt(c.text, c.fault).toStdString(), c.what) << c.name;
            // Only the range is checked.
            EXPECT_EQ(XmlCharacters::firstFault(c.text, 0, c.fault), XmlCharacters::none) << c.name;
        }
    }
}

TEST(XmlCharacters, NormalisesAnAttributeValueAsXmlReadsIt)
{
    std::string out;
    XmlCharacters::normaliseAttribute("a\tb\nc\r\nd\re&lt;&gt;&amp;&quot;&apos;&#x4E2D;&#25991;&#xA;", out);
    EXPECT_EQ(out, "a b c d e<>&\"'中文\n");
}

// Every type the writer spells reads back as itself; the other writers'
// spellings read as the types they mean.
TEST(XmlFieldTypes, EveryTypeReadsBackFromItsSpellingAndOtherSpellingsReadAsMeant)
{
    for (int t = int(DataType::Boolean); t <= int(DataType::Guid); ++t) {
        const XmlFieldTypes::Spelling& s = XmlFieldTypes::spellingOf(DataType(t));
        EXPECT_EQ(s.type, DataType(t));
        EXPECT_EQ(XmlFieldTypes::typeOf(s.dtType, s.dbType, s.fixedLength, s.isLong).type, DataType(t)) << t;
    }
    struct Case
    {
        const char* dtType;
        const char* dbType;
        bool fixedLength;
        bool isLong;
        std::optional<DataType> type;
        bool knownDtType;
    };
    const Case cases[] = {
        { "i4", "", false, false, DataType::Integer, true },
        { "int", "other", false, false, DataType::Integer, true }, // a number type ignores rs:dbtype
        { "r8", "", false, false, DataType::Double, true },
        { "ui8", "", false, false, DataType::BigInt, true },
        { "time.tz", "", false, false, DataType::DBTime, true },
        { "char", "", false, false, DataType::WChar, true },
        { "fixed.14.4", "", false, false, DataType::Currency, true },
        { "number", "", false, false, DataType::Numeric, true },
        { "number", "varnumeric", false, false, DataType::Numeric, true },
        { "number", "money", false, false, std::nullopt, true },
        { "dateTime", "", false, false, DataType::DBTimeStamp, true },
        { "dateTime.tz", "variantdate", false, false, DataType::Date, true },
        { "string", "", true, true, DataType::LongVarWChar, true }, // long before fixed
        { "string", "str", true, true, DataType::Char, true },
        { "string", "wstr", false, false, DataType::VarWChar, true },
        { "bin.hex", "", false, false, std::nullopt, false },
    };
    for (const Case& c : cases) {
        const XmlFieldTypes::Read read = XmlFieldTypes::typeOf(c.dtType, c.dbType, c.fixedLength, c.isLong);
        EXPECT_EQ(read.type, c.type) << c.dtType << " " << c.dbType;
        EXPECT_EQ(read.knownDtType, c.knownDtType) << c.dtType << " " << c.dbType;
    }
}

// Equal bytes give one string, whatever comes between (a run of one text,
// the text that followed the last one when it was new, any other); the
// last plain text is offered for the next row, and a normalised one not.
TEST(TextInterner, GivesEachDistinctTextOneStringInAnyOrder)
{
    Column column(FieldDef { QStringLiteral("km"), DataType::VarWChar });
    TextInterner texts;
    std::vector<std::string> values;
    for (int i = 0; i < 3000; ++i)
        values.push_back("1002" + std::to_string(i) + (i % 3 ? "股票" : ""));
    std::vector<quint32> ids;
    for (const std::string& v : values)
        ids.push_back(texts.intern(v, true, column));
    std::mt19937 random(28);
    for (int round = 0; round < 6000; ++round) {
        // In order again (each the one after the last), runs, and at random.
        const size_t i = round < 3000 ? size_t(round) : round % 2 ? size_t(random() % values.size()) : 7;
        ASSERT_EQ(texts.intern(values[i], true, column), ids[i]) << values[i];
        ASSERT_EQ(texts.lastPlain(), values[i]);
        ASSERT_EQ(texts.lastId(), ids[i]);
    }
    EXPECT_EQ(column.texts().size(), values.size() + 1); // and the null string
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(column.texts()[ids[i]].toString().toStdString(), values[i]);
    texts.intern("a&b", false, column);
    EXPECT_TRUE(texts.lastPlain().empty());
}

namespace {

struct Fault
{
    size_t offset;
    QString what;
};

RowBuilder builder(const QList<FieldDef>& fields)
{
    std::vector<QByteArray> names;
    for (const FieldDef& f : fields)
        names.push_back(f.name.toUtf8());
    return RowBuilder(fields, names, [](size_t offset, const QString& what) {
        throw Fault { offset, what };
    });
}

QString faultOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Fault& f) {
        return QStringLiteral("%1: %2").arg(f.offset).arg(f.what);
    }
    return QString();
}

} // namespace

// The rules of a row, fed a value at a time and a row at a time.
TEST(RowBuilder, KeepsTheRulesOfARowAsRowsComeIn)
{
    FieldDef key { QStringLiteral("n"), DataType::SmallInt };
    key.nullable = false;
    const QList<FieldDef> fields = { key, { QStringLiteral("t"), DataType::VarWChar },
        { QStringLiteral("m"), DataType::Numeric, 18, 2 } };
    RowBuilder rows = builder(fields);
    EXPECT_EQ(rows.fieldNamed("t", 0), 1);
    EXPECT_EQ(faultOf([&] { rows.fieldNamed("x", 7); }),
        QStringLiteral("7: attribute 'x' names no field of the record set"));

    rows.beginRow();
    rows.take(1, 0);
    rows.addValue(1, "股票", true, 0);
    rows.take(0, 10);
    rows.addValue(0, "12", true, 10);
    EXPECT_EQ(rows.endRow(), -1); // m missing: Null
    rows.beginRow();
    rows.take(1, 0);
    rows.addValue(1, "股票", false, 0);
    EXPECT_EQ(rows.endRow(), 0); // n may not be Null
    rows.beginRow();
    rows.take(0, 3);
    EXPECT_EQ(faultOf([&] { rows.take(0, 20); }), QStringLiteral("20: field 'n' is given twice in one row"));
    EXPECT_EQ(faultOf([&] { rows.addValue(0, "32768", true, 5); }),
        QStringLiteral("5: the value '32768' of field 'n' is not an integer in the field's range"));
    EXPECT_EQ(faultOf([&] { rows.addValue(2, "1.234", true, 9); }),
        QStringLiteral("9: the value '1.234' of field 'm' is not a number with at most 2 decimals"));
    rows.addValue(0, "-7", true, 5);
    rows.take(2, 30);
    rows.addValue(2, "1.5", true, 30);
    EXPECT_EQ(rows.endRow(), -1); // t missing, which may be Null
    EXPECT_EQ(rows.rows(), 3);

    const RecordsetPtr rs = rows.finish();
    ASSERT_EQ(rs->recordCount(), 3);
    QStringList cells;
    for (qsizetype r = 0; r < 3; ++r)
        for (int f = 0; f < 3; ++f)
            cells << (rs->valueAt(r, f).isNull() ? QStringLiteral("<null>") : rs->valueAt(r, f).toString());
    EXPECT_EQ(cells.join(u'|'), QStringLiteral("12|股票|<null>|<null>|股票|<null>|-7|<null>|1.50"));
    EXPECT_EQ(rs->store().column(1).texts().size(), 2u); // 股票 once, besides the null string
}
