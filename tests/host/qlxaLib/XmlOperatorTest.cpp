/*
 * Tests TXMLOperator, which parses a text into a document, sets attributes and element text by
 * path and reads attributes back; an empty path means the root. A parameterised round trip sends
 * awkward values through the document's text into a second operator. The single tests cover paths,
 * missing names, and refused input, which must leave the document unchanged. GetVarValue, which
 * turns one item of a mixed argument list into a Variant, is checked at the end.
 */
#include "module/host/Qlxmloperate.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// name becomes part of the test's name; value is what has to come back unchanged.
struct HostileValue
{
    const char* name;
    QString value;
};

// These press on XML's own rules. A quote could end the attribute early, and a parser reads a raw
// tab or line break in an attribute as a blank, so those must be written as character references.
// U+0001 lies outside the characters XML 1.0 allows, yet it has to survive as well.
const HostileValue kHostileValues[] = {
    { "plain Chinese", QStringLiteral("股票买入") },
    { "empty", QString() },
    { "double quote", QStringLiteral("say \"hi\"") },
    { "apostrophe", QStringLiteral("O'Brien's") },
    { "ampersand and entity look-alike", QStringLiteral("a & b &amp; &#10;") },
    { "angle brackets and a tag", QStringLiteral("<b>x</b> <param a=\"1\"/>") },
    { "line feed", QStringLiteral("line1\nline2") },
    { "carriage return and CRLF", QStringLiteral("a\rb\r\nc") },
    { "tab", QStringLiteral("a\tb") },
    { "leading and trailing blanks", QStringLiteral("  padded  ") },
    { "SQL fragment", QStringLiteral("1'; DROP TABLE kmsx; --") },
    { "CDATA end marker", QStringLiteral("]]> <![CDATA[") },
    { "character beyond the BMP", QString::fromUcs4(U"\U0001F600 𠀀") },
    { "low control character", QStringLiteral("a\x01z") },
};

class XmlOperatorRoundTrip : public ::testing::TestWithParam<HostileValue>
{
};

// A value written with SetElement and put through the document's text comes
// back exactly, both from the same operator and from a new one parsing the
// text (which is what the business service receives).
TEST_P(XmlOperatorRoundTrip, ValueSurvivesTheDocumentText)
{
    const QString value = GetParam().value;
    TXMLOperator writer(QStringLiteral("<param/>"));
    // after is written behind the awkward value, so a value that broke out of its quotes would
    // damage it.
    writer.SetElement(
        QString(), { QStringLiteral("vc_km"), QStringLiteral("after") }, { value, QStringLiteral("x") });

    // Read before any text is made, so a failure here points to the operator's document and not to
    // escaping or parsing.
    EXPECT_EQ(writer.GetElementAttr(QString(), QStringLiteral("vc_km")).toString(), value);

    const QString text = writer.DOMDocument().xml();
    TXMLOperator reader(text);
    const Variant back = reader.GetElementAttr(QString(), QStringLiteral("vc_km"));
    // The kind is checked first: a lost attribute reads as Null, whose text could pass for the
    // empty value.
    ASSERT_TRUE(back.isString()) << text.toStdString();
    EXPECT_EQ(back.toString(), value) << text.toStdString();
    // The value did not spill into other attributes or elements.
    EXPECT_EQ(reader.GetElementAttr(QString(), QStringLiteral("after")).toString(), QStringLiteral("x"));
    // A raw line feed or tab in the text would reach the next parser as a blank.
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_FALSE(text.contains(u'\t'));
}

INSTANTIATE_TEST_SUITE_P(
    HostileValues, XmlOperatorRoundTrip, ::testing::ValuesIn(kHostileValues), [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "line feed" becomes
        // line_feed. They must also be unique: two entries that differ only in punctuation would
        // clash.
        std::string name = info.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(XmlOperator, WritesNamesOnTheRootAndReplacesEarlierValues)
{
    TXMLOperator op(QStringLiteral("<param/>"));
    op.SetElement(QString(), { QStringLiteral("ywlb"), QStringLiteral("ywlbmc") },
        { QStringLiteral("1"), QStringLiteral("股票") });
    // Sets ywlb again. The value changes in place, ahead of ywlbmc, and no second attribute of
    // that name appears.
    op.SetElement(QString(), { QStringLiteral("ywlb") }, { QStringLiteral("2") });

    EXPECT_EQ(op.DOMDocument().xml(), QStringLiteral("<param ywlb=\"2\" ywlbmc=\"股票\"/>"));
}

TEST(XmlOperator, KeepsWhatTheStartingDocumentHolds)
{
    TXMLOperator op(QStringLiteral("<Params l_ywlb=\"3\"><x/></Params>"));
    op.SetElement(QString(), { QStringLiteral("vc_km") }, { QStringLiteral("1001") });

    EXPECT_EQ(op.DOMDocument().xml(), QStringLiteral("<Params l_ywlb=\"3\" vc_km=\"1001\"><x/></Params>"));
    EXPECT_EQ(op.GetElementAttr(QString(), QStringLiteral("l_ywlb")).toString(), QStringLiteral("3"));
}

TEST(XmlOperator, MissingNameOrElementReadsAsNull)
{
    TXMLOperator op(QStringLiteral("<param a=\"\"/>"));
    EXPECT_TRUE(op.GetElementAttr(QString(), QStringLiteral("b")).isNull());
    // A path that leads to no element reads as Null, while SetElement with such a path adds the
    // element.
    EXPECT_TRUE(op.GetElementAttr(QStringLiteral("child"), QStringLiteral("a")).isNull());
    // An empty value is a value, not Null.
    const Variant empty = op.GetElementAttr(QString(), QStringLiteral("a"));
    EXPECT_TRUE(empty.isString());
    EXPECT_EQ(empty.toString(), QString());
}

TEST(XmlOperator, PathsReachChildElementsAndCreateThem)
{
    TXMLOperator op(QStringLiteral("<param/>"));
    op.SetElement(QStringLiteral("row"), { QStringLiteral("k") }, { QStringLiteral("first") });
    // The last argument counts from zero among the elements on that path. One row exists by now,
    // so 1 is just past it and a second row is added behind the first.
    op.SetElement(QStringLiteral("row"), { QStringLiteral("k") }, { QStringLiteral("second") }, QString(), 1);
    // With no index the path runs through the first row. The empty lists mean that no attribute is
    // set, only the cell's text, whose < is escaped in the output.
    op.SetElement(QStringLiteral("row/cell"), {}, {}, QStringLiteral("a<b"));

    EXPECT_EQ(op.DOMDocument().xml(),
        QStringLiteral("<param><row k=\"first\"><cell>a&lt;b</cell></row><row k=\"second\"/></param>"));
    EXPECT_EQ(op.GetElementAttr(QStringLiteral("row"), QStringLiteral("k"), 1).toString(),
        QStringLiteral("second"));
}

TEST(XmlOperator, RefusesBadInputAndLeavesTheDocumentAsItWas)
{
    EXPECT_THROW(TXMLOperator(QStringLiteral("<param")), QlError);
    // Braces are needed: as a statement, TXMLOperator(QString()) would declare a function called
    // QString and construct nothing.
    EXPECT_THROW(TXMLOperator { QString() }, QlError);
    EXPECT_THROW(TXMLOperator(QStringLiteral("just text")), QlError);

    // One operator serves all rows, so a refused write that left a trace would fail the rows after
    // it too.
    TXMLOperator op(QStringLiteral("<param/>"));
    struct Bad
    {
        const char* what;
        QStringList names;
        QStringList values;
    };
    // A value can be escaped but a name cannot, so a bad name has to be refused: a="1" b would
    // otherwise come out as two attributes. In the first row not even a may be written, although
    // its value is there.
    const Bad bad[] = {
        { "fewer values than names", { QStringLiteral("a"), QStringLiteral("b") }, { QStringLiteral("1") } },
        { "name that would inject an attribute", { QStringLiteral("a=\"1\" b") }, { QStringLiteral("2") } },
        { "name with a blank", { QStringLiteral("a b") }, { QStringLiteral("2") } },
        { "empty name", { QString() }, { QStringLiteral("2") } },
        { "name starting with a digit", { QStringLiteral("1a") }, { QStringLiteral("2") } },
        { "value with a NUL", { QStringLiteral("a") },
            { QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y") } },
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        EXPECT_THROW(op.SetElement(QString(), b.names, b.values), QlError);
        EXPECT_EQ(op.DOMDocument().xml(), QStringLiteral("<param/>"));
    }
}

TEST(XmlOperator, ParseErrorSaysWhere)
{
    // Caught by hand because the message matters, not just the type. The element b is still open
    // when param ends, which no XML parser may accept.
    try {
        TXMLOperator op(QStringLiteral("<param a=\"1\"><b></param>"));
        FAIL() << "no error";
    } catch (const QlError& e) {
        // In Chinese this character stands before a number to make it an ordinal, so it serves as
        // the sign that a position is given.
        EXPECT_TRUE(e.message().contains(QStringLiteral("第"))) << e.what();
    }
}

TEST(GetVarValue, ValuesAsTheyAreObjectsAndNothingAsNull)
{
    QObject control;
    // The list mixes text, a number, nullptr and an object pointer. control is declared first and
    // so outlives the list that points to it.
    const TConstArray list = { QStringLiteral("vc_km"), 2, nullptr, &control };
    EXPECT_EQ(GetVarValue(list[0]), Variant(QStringLiteral("vc_km")));
    EXPECT_EQ(GetVarValue(list[1]), Variant(2));
    EXPECT_TRUE(GetVarValue(list[2]).isNull());
    // An object has no value to give and reads as Null; the pointer itself is reached through
    // object().
    EXPECT_TRUE(GetVarValue(list[3]).isNull());
    EXPECT_TRUE(list[3].isObject());
    EXPECT_EQ(list[3].object(), &control);
}

} // namespace
