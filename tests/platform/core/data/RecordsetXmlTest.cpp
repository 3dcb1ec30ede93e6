#include "platform/core/data/RecordsetXml.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordStore.h"

#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString cells(const Recordset& rs)
{
    QStringList out;
    for (qsizetype r = 0; r < rs.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < rs.fieldCount(); ++f) {
            const Variant& v = rs.valueAt(r, f);
            row << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        out << row.join(u'|');
    }
    return out.join(u'\n');
}

QString errorOf(const QByteArray& xml)
{
    try {
        RecordsetXml::read(QByteArrayView(xml));
    } catch (const EDatabaseError& e) {
        return e.message();
    }
    return QString();
}

const QByteArray header
    = "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
      "xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' "
      "xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
      "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>"
      "<s:AttributeType name='n' rs:number='1'><s:datatype dt:type='int'/></s:AttributeType>"
      "<s:AttributeType name='t' rs:number='2'><s:datatype dt:type='string'/></s:AttributeType>"
      "<s:AttributeType name='m' rs:number='3'>"
      "<s:datatype dt:type='number' rs:dbtype='numeric' rs:precision='18' rs:scale='2'/>"
      "</s:AttributeType></s:ElementType></s:Schema>\n<rs:data>\n";

} // namespace

TEST(RecordsetXml, EveryTypeAndAwkwardTextSurvivesAWriteAndARead)
{
    const QList<FieldDef> fields = {
        { QStringLiteral("l_ywlb"), DataType::Integer },
        { QStringLiteral("small"), DataType::SmallInt, 0, 0, 0, false, false },
        { QStringLiteral("big"), DataType::BigInt }, { QStringLiteral("flag"), DataType::Boolean },
        { QStringLiteral("ratio"), DataType::Double }, { QStringLiteral("amount"), DataType::Numeric, 0, 6 },
        { QStringLiteral("cash"), DataType::Currency }, { QStringLiteral("day"), DataType::DBDate },
        { QStringLiteral("stamp"), DataType::DBTimeStamp },
        { QStringLiteral("vc_mc"), DataType::VarWChar, 0, 0, 40, true },
        { QStringLiteral("名 称"), DataType::VarWChar }, // not an XML name: written as c10 with rs:name
    };
    auto rs = Recordset::create(fields);
    const QString awkward = QStringLiteral("a'b\"c&d<e>f\tg\nh\ri  j 股票买入€ 𠀀");
    rs->addRow({ 1, -32768, Q_INT64_C(-9223372036854775807), true, 0.1, Decimal(-123456789012, 6),
        Decimal(15000, 4), Variant::fromOleDate(45000), Variant::fromOleDate(45000.5), awkward, "" });
    rs->addRow({ Variant::null(), 7, 0, false, -1.5e300, Decimal(1, 6), Decimal(-1, 4), Variant::null(),
        Variant::null(), Variant::null(), QStringLiteral("x") });

    const QByteArray xml = RecordsetXml::write(*rs);
    auto back = RecordsetXml::read(QByteArrayView(xml));
    EXPECT_EQ(back->fields(), rs->fields());
    EXPECT_EQ(cells(*back), cells(*rs));
    EXPECT_EQ(back->valueAt(0, 9).toString(), awkward);
    EXPECT_EQ(back->valueAt(0, 5).toDecimal().scale(), 6);
    EXPECT_TRUE(back->valueAt(0, 10).isString()); // empty text stays text
    EXPECT_TRUE(back->valueAt(1, 9).isNull()); // Null stays Null
    EXPECT_EQ(back->valueAt(1, 4).toDouble(), -1.5e300);
}

TEST(RecordsetXml, StreamingWriterWritesWhatTheReaderReads)
{
    RecordsetXmlWriter w(
        { { QStringLiteral("l_bh"), DataType::Integer }, { QStringLiteral("vc_mc"), DataType::VarWChar } });
    w.beginRow();
    w.addInt(1);
    w.addUtf8("股票 & 债券");
    w.endRow();
    w.beginRow();
    w.addNull();
    w.addText(u"x");
    w.endRow();
    w.addRow({ 3, "y" });
    EXPECT_EQ(w.rowCount(), 3);
    auto rs = RecordsetXml::read(QByteArrayView(w.finish()));
    EXPECT_EQ(cells(*rs), QStringLiteral("1|股票 & 债券\n<null>|x\n3|y"));
}

// The reader keeps each distinct text once and tells texts apart by their
// bytes: texts that share a length, a start, an end or all but a middle
// byte, short and long, repeated in any order, each read back as written.
TEST(RecordsetXml, RepeatedTextsOfEveryLengthReadBackAsWritten)
{
    const QString texts[] = { "", "a", "b", "ab", "ba", "abc", "abcd", "abdc", "abcde", "bbcde", "abcdabcd",
        "abcdabce", "abcdabcdX", "Xbcdabcd", "aaaaaaaaXaaaaaaaa", "aaaaaaaaYaaaaaaaa",
        "abcdefgh-1-ijklmnop-2-qrstuvwx", "abcdefgh-1-ijklmnop-3-qrstuvwx", "股票", "股票买入", "1001",
        "100101", "10010101" };
    auto rs = Recordset::create(
        { { QStringLiteral("t"), DataType::VarWChar }, { QStringLiteral("u"), DataType::VarWChar } });
    std::mt19937 random(3);
    const int count = int(std::size(texts));
    for (int i = 0; i < 400; ++i) {
        const int pick = int(random() % (count + 1));
        rs->addRow({ pick == count ? Variant::null() : Variant(texts[pick]), texts[i % count] });
    }
    auto back = RecordsetXml::read(QByteArrayView(RecordsetXml::write(*rs)));
    EXPECT_EQ(cells(*back), cells(*rs)); // Null shows as <null>, apart from the empty text
    // Each distinct text is held once, also when it comes again just after
    // it was new; the first string of a column is the one Null rows name.
    for (const Column& column : back->store().columns())
        EXPECT_EQ(column.texts().size(), size_t(count) + 1);
}

// A field whose values nearly all differ (a key) stops adding them to its
// table of texts after a while, and starts again when they repeat (a chart
// listed once more), in rows added and in rows read: texts seen before,
// during and after then read back, sort and find as any others.
TEST(RecordsetXml, AFieldOfKeysThatLaterRepeatReadsSortsAndFindsAlike)
{
    auto rs = Recordset::create(
        { { QStringLiteral("n"), DataType::Integer }, { QStringLiteral("t"), DataType::VarWChar } });
    const int keys = 40000;
    for (int i = 0; i < keys; ++i)
        rs->addRow({ i, QStringLiteral("k%1").arg(i) });
    const int again = 12288; // long enough to be seen repeating while left out
    for (int i = 0; i < again; ++i)
        rs->addRow({ -2, QStringLiteral("k%1").arg(keys - again + i) });
    for (const char* again : { "k0", "K0", "k39999", "k0" })
        rs->addRow({ -1, again });
    auto back = RecordsetXml::read(QByteArrayView(RecordsetXml::write(*rs)));
    EXPECT_EQ(cells(*back), cells(*rs));
    for (Recordset* r : { rs.get(), back.get() }) { // added rows, rows read
        r->setSort(QStringLiteral("t"));
        const auto numbersOf = [&](qsizetype from, qsizetype count) {
            QStringList out;
            for (qsizetype i = from; i < from + count; ++i)
                out << r->valueAt(i, 0).toString() + u'=' + r->valueAt(i, 1).toString();
            return out.join(u',');
        };
        EXPECT_EQ(numbersOf(0, 5), QStringLiteral("0=k0,-1=k0,-1=K0,-1=k0,1=k1"));
        const std::vector<Variant> key { QStringLiteral("K39999") };
        for (int twice = 0; twice < 2; ++twice) { // a scan, then the index
            const qsizetype found = r->find({ 1 }, key, Qt::CaseInsensitive);
            ASSERT_GE(found, 0);
            EXPECT_EQ(numbersOf(found, 3), QStringLiteral("39999=k39999,-2=k39999,-1=k39999"));
        }
    }
}

// The writer once left rs:nullable out for such a field, which reads as nullable.
TEST(RecordsetXml, AFieldThatIsNotNullableStaysSoThroughAWriteAndARead)
{
    FieldDef key { QStringLiteral("l_bh"), DataType::Integer };
    key.nullable = false;
    RecordsetXmlWriter w({ key, { QStringLiteral("vc_mc"), DataType::VarWChar } });
    w.addRow({ 1, "x" });
    auto rs = RecordsetXml::read(QByteArrayView(w.finish()));
    EXPECT_FALSE(rs->field(0).nullable);
    EXPECT_TRUE(rs->field(1).nullable);
}

TEST(RecordsetXml, StreamingWriterRefusesMisuse)
{
    const QList<FieldDef> fields
        = { { QStringLiteral("n"), DataType::Integer }, { QStringLiteral("t"), DataType::VarWChar } };
    struct Case
    {
        const char* name;
        std::function<void(RecordsetXmlWriter&)> misuse;
    };
    const Case cases[] = {
        { "too few values",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.addInt(1);
                w.endRow();
            } },
        { "too many values",
            [](RecordsetXmlWriter& w) {
                w.addRow({ 1, "a", 2 });
            } },
        { "text in an integer field",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.addUtf8("12a");
            } },
        { "integer out of range",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.addInt(Q_INT64_C(1) << 40);
            } },
        { "control character",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.addInt(1);
                w.addUtf8("a\x01");
            } },
        { "invalid UTF-8",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.addInt(1);
                w.addUtf8("a\xC3");
            } },
        { "value outside a row", [](RecordsetXmlWriter& w) { w.addInt(1); } },
        { "finish inside a row",
            [](RecordsetXmlWriter& w) {
                w.beginRow();
                w.finish();
            } },
    };
    for (const Case& c : cases) {
        RecordsetXmlWriter w(fields);
        EXPECT_THROW(c.misuse(w), EDatabaseError) << c.name;
        EXPECT_THROW(w.finish(), EDatabaseError) << c.name << ": a failed writer stays failed";
    }
}

TEST(RecordsetXml, ReadsRowsMatchedByNamespaceNotPrefix)
{
    // Another writer's prefixes, the data type on the attribute type itself,
    // fields out of document order, pending inserts and a deleted row.
    const QByteArray xml
        = "<?xml version='1.0'?><root xmlns:a='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882' "
          "xmlns:b='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882' xmlns:c='urn:schemas-microsoft-com:rowset'>"
          "<a:Schema><a:ElementType name='rec'>"
          "<a:AttributeType name='k' c:number='2' b:type='string'/>"
          "<a:AttributeType name='c0' c:name='编 号' c:number='1'><a:datatype b:type='i2'/></a:AttributeType>"
          "</a:ElementType></a:Schema>"
          "<c:data xmlns:r='#RowsetSchema'><r:rec c0='1' k='a'/><c:insert><r:rec c0='2'/></c:insert>"
          "<c:delete><r:rec c0='3' k='gone'/></c:delete><q:rec xmlns:q='#RowsetSchema' "
          "k=''/></c:data></root>";
    auto rs = RecordsetXml::read(QByteArrayView(xml));
    ASSERT_EQ(rs->fieldCount(), 2);
    EXPECT_EQ(rs->field(0).name, QStringLiteral("编 号"));
    EXPECT_EQ(rs->field(0).type, DataType::SmallInt);
    EXPECT_EQ(cells(*rs), QStringLiteral("1|a\n2|<null>\n<null>|"));
}

TEST(RecordsetXml, MalformedOrHostileDocumentsGiveAClearErrorWithPosition)
{
    struct Case
    {
        const char* name;
        QByteArray xml;
        const char* expected; // part of the message
    };
    const QByteArray deep = header + QByteArray("<z:row n='1'>") + QByteArray("<a>").repeated(100000)
        + QByteArray("</a>").repeated(100000) + "</z:row></rs:data></xml>";
    const Case cases[] = {
        { "unclosed tag", header + "<z:row n='1'></rs:data></xml>", "line 4" },
        { "no root end", header + "<z:row n='1'/>", "line 4" },
        { "document type", "<!DOCTYPE xml [<!ENTITY a 'b'>]>" + header + "</rs:data></xml>",
            "document type" },
        { "deep nesting", deep, "nested" },
        { "invalid UTF-8", header + "<z:row t='\xE8\x82'/></rs:data></xml>",
            "line 4, column 11: invalid UTF-8" },
        { "unknown field", header + "<z:row n='1' x='2'/></rs:data></xml>", "'x'" },
        { "field given twice", header + "<z:row n='1' n='2'/></rs:data></xml>", "twice" },
        { "text given twice as the row before gave it",
            header + "<z:row t='ab'/><z:row t='ab' n='1' t='ab'/></rs:data></xml>", "twice" },
        { "text as the row before gave it, cut short by the other quote",
            header + "<z:row t='a\"b'/><z:row t=\"a\"b\"/></rs:data></xml>", "line 4" },
        { "integer with trailing text", header + "<z:row n='12a'/></rs:data></xml>", "line 4, column 11" },
        { "integer with blanks", header + "<z:row n=' 12'/></rs:data></xml>", "field 'n'" },
        { "integer out of range", header + "<z:row n='4294967296'/></rs:data></xml>", "field 'n'" },
        { "empty integer", header + "<z:row n=''/></rs:data></xml>", "field 'n'" },
        { "too many decimals", header + "<z:row m='1.234'/></rs:data></xml>", "field 'm'" },
        { "exponent in a decimal", header + "<z:row m='1e2'/></rs:data></xml>", "field 'm'" },
        { "reference to U+0000", header + "<z:row t='a&#0;b'/></rs:data></xml>", "line 4" },
        { "unknown entity", header + "<z:row t='&nbsp;'/></rs:data></xml>", "unknown entity" },
        { "element inside a row", header + "<z:row n='1'><x/></z:row></rs:data></xml>", "line 4" },
        { "no schema", "<xml/>", "s:Schema" },
        { "schema in the wrong namespace",
            "<xml xmlns:s='urn:other'><s:Schema><s:ElementType name='row'/></s:Schema></xml>", "s:Schema" },
        // What the writer could not write back is refused on reading.
        { "missing value of a field that is not nullable",
            QByteArray(header).replace("name='t' rs:number='2'", "name='t' rs:number='2' rs:nullable='false'")
                + "<z:row n='1' t='x'/>\n<z:row n='2'/></rs:data></xml>",
            "line 5, column 2: field 't' cannot be Null" },
        // What XML does not allow and a lenient parser lets pass.
        { "two hyphens inside a comment", header + "<!-- a -- b --><z:row n='1'/></rs:data></xml>",
            "line 4, column 1: '--' inside a comment" },
        { "a comment that ends in a hyphen", header + "</rs:data></xml><!-- a --->",
            "'--' inside a comment" },
        { "a raw < in a value", header + "<z:row n='1' t='a<b'/></rs:data></xml>",
            "line 4, column 18: '<' in the value of attribute 't'" },
        { "a raw < in the schema",
            QByteArray(header).replace("name='row'", "name='r<w'") + "</rs:data></xml>",
            "'<' in the value of attribute 'name'" },
        { "text after the root element", header + "</rs:data></xml>\nmore",
            "line 5, column 1: text after the root" },
        { "an XML declaration after the root", header + "</rs:data></xml><?xml version='1.0'?>",
            "an XML declaration that does not start the document" },
        { "an XML declaration after a blank", " <?xml version='1.0'?>" + header + "</rs:data></xml>",
            "an XML declaration that does not start the document" },
        { "unsupported type",
            QByteArray(header).replace("dt:type='int'", "dt:type='bin.hex'") + "</rs:data></xml>",
            "bin.hex" },
    };
    for (const Case& c : cases) {
        const QString error = errorOf(c.xml);
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.startsWith(QLatin1String("Record set XML, line ")))
            << c.name << ": " << error.toStdString();
    }
}

TEST(RecordsetXml, TextWithALoneSurrogateIsRefusedNotReplaced)
{
    // Surrogates inserted into a value after 0 to 3 other characters, so
    // that they fall at every place of the four code units checked at once.
    struct Case
    {
        const char* name;
        std::u16string units;
        const char* error; // at column 12 of line 4 plus the characters before; "" when none
        int offset;
    };
    const Case cases[] = {
        { "a lone high surrogate", u"\xD800", "a lone surrogate U+d800", 0 },
        { "a lone low surrogate", u"\xDC00", "a lone surrogate U+dc00", 0 },
        { "two high surrogates", u"\xD800\xD800", "a lone surrogate U+d800", 0 },
        { "a pair, then a lone low surrogate", u"\xD83D\xDE00\xDC00", "a lone surrogate U+dc00", 2 },
        { "a pair", u"\xDBFF\xDFFF", "", 0 },
    };
    for (const Case& c : cases) {
        for (int before = 0; before < 4; ++before) {
            QString text = QString::fromUtf8(header + "<z:row t='ab'/></rs:data></xml>");
            const QString inserted = QString(before, u'x') + QString::fromStdU16String(c.units);
            text.insert(text.indexOf(QLatin1String("ab")) + 1, inserted);
            QString message;
            try {
                RecordsetXml::read(QStringView(text));
            } catch (const EDatabaseError& e) {
                message = e.message();
            }
            const QString expected = *c.error == 0 ? QString()
                                                   : QStringLiteral("Record set XML, line 4, column %1: %2")
                                                         .arg(12 + before + c.offset)
                                                         .arg(QLatin1String(c.error));
            EXPECT_EQ(message, expected) << c.name << " after " << before;
        }
    }
    EXPECT_EQ(cells(*RecordsetXml::read(
                  QStringView(QString::fromUtf8(header + "<z:row t='𠀀'/></rs:data></xml>")))),
        QStringLiteral("<null>|𠀀|<null>"));
}

TEST(RecordsetXml, AFaultOfTheCharactersIsFoundAnywhereInALongDocumentAndToldFirst)
{
    // Rows of Chinese text with tabs and line breaks between them, read
    // straight from the text, each value's characters checked as it is
    // read. A fault is put into the value of an early row, and of the last
    // after 0 to 16 other bytes, so that it falls at every place of the
    // bytes checked at once.
    struct Case
    {
        const char* name;
        QByteArray bad;
        const char* error;
    };
    const Case cases[] = {
        { "a control character", "\x01", "control character U+0001" },
        { "a cut character", "\xE8\x82", "invalid UTF-8" },
        { "an overlong form", "\xC0\xAF", "invalid UTF-8" },
        { "U+FFFE", "\xEF\xBF\xBE", "character U+fffe that XML does not allow" },
        { "an unknown entity", "&nbsp;", "unknown entity '&nbsp;'" },
    };
    constexpr int rowCount = 2500;
    const auto document = [&](int badRow, const QByteArray& bad, int before) {
        QByteArray rows;
        for (int r = 0; r < rowCount; ++r) {
            const QByteArray value = "股票买入" + QByteArray::number(r);
            rows += "\t<z:row n='" + QByteArray::number(r) + "' t='"
                + (r == badRow ? QByteArray(before, 'x') + bad + value : value) + "'/>\n";
        }
        return header + rows + "</rs:data></xml>";
    };
    const QByteArray good = document(-1, {}, 0);
    ASSERT_GT(good.size(), 80 * 1024);
    EXPECT_EQ(RecordsetXml::read(QByteArrayView(good))->recordCount(), rowCount);
    for (const Case& c : cases) {
        for (int badRow : { 1, rowCount - 1 }) {
            for (int before = 0; before <= (badRow == 1 ? 0 : 16); ++before) {
                const QString expected = QStringLiteral("Record set XML, line %1, column %2: %3")
                                             .arg(4 + badRow)
                                             .arg(17 + QByteArray::number(badRow).size() + before)
                                             .arg(QLatin1String(c.error));
                EXPECT_EQ(errorOf(document(badRow, c.bad, before)), expected)
                    << c.name << " in row " << badRow << " after " << before;
            }
        }
    }
    // The same faults where a name of a field begins, in the last row.
    for (const Case& c : cases) {
        QByteArray named = good;
        const QByteArray lastRow = "<z:row n='" + QByteArray::number(rowCount - 1) + "' ";
        named.replace(lastRow, lastRow + c.bad + "a='1' ");
        const QString expected = QStringLiteral("Record set XML, line %1, column %2: %3")
                                     .arg(4 + rowCount - 1)
                                     .arg(14 + QByteArray::number(rowCount - 1).size())
                                     .arg(QLatin1String(c.error));
        EXPECT_EQ(errorOf(named), expected) << c.name << " as a name";
    }
    // A fault of the rows near the start does not hide one of the
    // characters near the end: the characters are told first, as when the
    // whole text was checked before it was read.
    QByteArray both = document(rowCount - 1, "\x01", 0);
    both.replace("<z:row n='2' t=", "<z:row n='2' n='2' t=");
    EXPECT_TRUE(errorOf(both).contains(QLatin1String("control character U+0001")))
        << errorOf(both).toStdString();
}

TEST(RecordsetXml, CharacterReferencesForLineBreaksSurviveAttributeNormalisation)
{
    auto rs = RecordsetXml::read(QByteArrayView(header + "<z:row t='a&#xA;b&#9;c\nd'/></rs:data></xml>"));
    EXPECT_EQ(rs->valueAt(0, 1).toString(), QStringLiteral("a\nb\tc d"));
}

TEST(RecordsetXml, PlainAndUnusualRowFormsReadTheSame)
{
    // Plain rows are read straight from the text; anything unusual in the
    // data (a comment, a nested element, a namespace declared on a row)
    // sends the document through the full tree. Both must agree.
    struct Case
    {
        const char* name;
        QByteArray rows;
        const char* cells;
    };
    const Case cases[] = {
        { "plain", "<z:row n='1' t='a' m='1.5'/>\n\t<z:row t='b'/>", "1|a|1.50\n<null>|b|<null>" },
        { "out of order, double quotes, blanks around =", "<z:row m = \"2\"  t=\"x'y\" n='3' />",
            "3|x'y|2.00" },
        { "references and literal line breaks",
            "<z:row t='&lt;&amp;&gt;&quot;&apos;&#x4E2D;&#25991;&#xA;|\t|\r\n|\n'/>",
            "<null>|<&>\"'中文\n| | | |<null>" },
        { "empty text", "<z:row n='0' t=''/>", "0||<null>" },
        // A text as the row before gave it is taken without a scan: only
        // when it is the whole value and was spelt plainly.
        { "runs of one text spelt in several ways",
            "<z:row n='1' t='ab'/><z:row n='2' t='ab'/><z:row n='3' t='abc'/><z:row n='4' t=\"abc\"/>"
            "<z:row n='5' t='ab&amp;c'/><z:row n='6' t='ab&amp;c'/><z:row n='7' t='ab&amp;'/>"
            "<z:row n='8' t='ab&amp;c'/><z:row n='9' t='ab'/><z:row n='10' t='ab'/>"
            "<z:row n='11' t='x&#9;y'/><z:row n='12' t='x\ty'/>",
            "1|ab|<null>\n2|ab|<null>\n3|abc|<null>\n4|abc|<null>\n5|ab&c|<null>\n6|ab&c|<null>\n"
            "7|ab&|<null>\n8|ab&c|<null>\n9|ab|<null>\n10|ab|<null>\n11|x\ty|<null>\n12|x y|<null>" },
    };
    for (const Case& c : cases) {
        const QByteArray plain = header + c.rows + "\n</rs:data></xml>";
        const QByteArray unusual = header + "<!-- full tree -->" + c.rows + "\n</rs:data></xml>";
        EXPECT_EQ(cells(*RecordsetXml::read(QByteArrayView(plain))), QString::fromUtf8(c.cells)) << c.name;
        EXPECT_EQ(cells(*RecordsetXml::read(QByteArrayView(unusual))), QString::fromUtf8(c.cells)) << c.name;
    }
}

TEST(RecordsetXml, DataTagsInCommentsDoNotMisleadTheReader)
{
    QByteArray decoy = header;
    decoy.replace("<rs:data>", "<!-- <rs:data> --><rs:data>");
    decoy += "<z:row n='1'/></rs:data><!-- </rs:data> --></xml>";
    EXPECT_EQ(cells(*RecordsetXml::read(QByteArrayView(decoy))), QStringLiteral("1|<null>|<null>"));

    // A row that binds the row prefix to another namespace is no row.
    const QByteArray rebound = header + "<z:row n='1'/><z:row xmlns:z='urn:other' n='2'/></rs:data></xml>";
    EXPECT_TRUE(errorOf(rebound).contains(QLatin1String("unexpected element <z:row>")))
        << errorOf(rebound).toStdString();
    // Rows after a row with content are not taken as plain.
    const QByteArray nested = header + "<z:row n='1'/><z:row n='2'><z:row n='3'/></z:row></rs:data></xml>";
    EXPECT_TRUE(errorOf(nested).contains(QLatin1String("a row holds no elements")))
        << errorOf(nested).toStdString();
}

TEST(RecordsetXml, MutatedDocumentsFailCleanlyOrReadTheSameThroughBothPaths)
{
    // Damage a valid document in many small ways. Each result is a clear
    // error or a record set; and the rows read straight from the text equal
    // the rows read through the tree (forced by a comment in the data).
    auto rs = Recordset::create({ { QStringLiteral("n"), DataType::Integer },
        { QStringLiteral("t"), DataType::VarWChar }, { QStringLiteral("m"), DataType::Numeric, 18, 2 },
        { QStringLiteral("d"), DataType::DBTimeStamp } });
    for (int i = 0; i < 8; ++i)
        rs->addRow({ i, QStringLiteral("a&b<c>'\"\n%1 股票").arg(i), Decimal(i * 101, 2),
            Variant::fromOleDate(45000 + i) });
    const QByteArray base = RecordsetXml::write(*rs);
    const char* const pieces[] = { "<", ">", "/", "'", "\"", "&", "&#0;", "&#x41;", "&amp;", "<!--", "-->",
        "<z:row n='1'/>", " xmlns:z='x'", " ", "\n", "\xC3", "\xE8\x82\xA1", "=", "</rs:data>", "<rs:insert>",
        "<!DOCTYPE x>", "\x01", "''" };
    std::mt19937 random(1);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray doc = base;
        for (int edit = 0; edit < 1 + int(random() % 3); ++edit) {
            const qsizetype at = qsizetype(random() % size_t(doc.size() + 1));
            switch (random() % 3) {
            case 0:
                doc.insert(at, pieces[random() % std::size(pieces)]);
                break;
            case 1:
                doc.remove(at, qsizetype(1 + random() % 8));
                break;
            default:
                if (at < doc.size())
                    doc[at] = char(random());
            }
        }
        const qsizetype data = doc.indexOf("<rs:data>");
        QByteArray tree = doc;
        if (data >= 0)
            tree.insert(data + 9, "<!--tree-->");
        RecordsetPtr fromText;
        RecordsetPtr fromTree;
        try {
            fromText = RecordsetXml::read(QByteArrayView(doc));
        } catch (const EDatabaseError&) {
        }
        try {
            fromTree = RecordsetXml::read(QByteArrayView(tree));
        } catch (const EDatabaseError&) {
        }
        if (data < 0)
            continue;
        ASSERT_EQ(bool(fromText), bool(fromTree)) << doc.mid(data, 300).toStdString();
        if (fromText) {
            ++read;
            ASSERT_EQ(cells(*fromText), cells(*fromTree)) << doc.mid(data, 300).toStdString();
        }
    }
    EXPECT_GT(read, 50); // enough documents survived to compare
}

// A record set read from XML takes further rows: its text columns find the
// texts the reader added (their index was once made for none of them, and
// appending hung for ever once a column held 64 or more distinct texts).
TEST(RecordsetXml, RowsAppendedToARecordSetReadFromXmlFindTheTextsRead)
{
    auto rs = Recordset::create(
        { { QStringLiteral("n"), DataType::Integer }, { QStringLiteral("km"), DataType::VarWChar } });
    const int distinct = 300;
    for (int i = 0; i < distinct; ++i)
        rs->addRow({ i, QStringLiteral("1002%1").arg(i) });
    auto back = RecordsetXml::read(QByteArrayView(RecordsetXml::write(*rs)));
    for (int i = 0; i < distinct; i += 7) {
        back->addRow({ -i, QStringLiteral("1002%1").arg(i) });
        back->addRow({ -i, QStringLiteral("new%1").arg(i) });
    }
    EXPECT_EQ(back->recordCount(), distinct + 2 * ((distinct + 6) / 7));
    EXPECT_EQ(back->store().column(1).texts().size(), size_t(distinct + (distinct + 6) / 7 + 1));
    back->setSort(QStringLiteral("n DESC"));
    EXPECT_EQ(back->valueAt(0, 1).toString(), QStringLiteral("1002299"));
    const std::vector<Variant> key { QStringLiteral("100214") };
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(back->valueAt(back->find({ 1 }, key, Qt::CaseSensitive), 0).toInt(), 14);
}

// A list that streams in: each batch is added whole or not at all, in the
// plain form and in the tree's, and the texts of later batches read as the
// first's.
TEST(RecordsetXml, ABatchIsAddedWholeOrNotAtAll)
{
    const QByteArray end = "</rs:data></xml>";
    RecordsetPtr rs = RecordsetXml::read(QByteArrayView(header + "<z:row n='1' t='a' m='1.50'/>\n" + end));
    rs->appendBatch(QByteArrayView(header + "<z:row n='2' t='a' m='2'/>\n<z:row n='3' t='b'/>\n" + end));
    EXPECT_EQ(cells(*rs), QStringLiteral("1|a|1.50\n2|a|2.00\n3|b|<null>"));

    const QByteArray faulty[] = {
        header + "<z:row n='4' t='c'/>\n<z:row n='x' t='d'/>\n" + end, // plain rows, a bad integer
        header + "<z:row n='4' t='c'/>\n<z:row t='d' n='5'><!-- --></z:row>\n" + end, // the tree's rows
        header + "<z:row n='4' t='c'/>\n<z:row n='5' t='&bad;'/>\n" + end,
        QByteArray(header).replace("name='t'", "name='u'") + "<z:row n='4' u='c'/>\n" + end, // other fields
    };
    for (const QByteArray& batch : faulty) {
        EXPECT_THROW(rs->appendBatch(QByteArrayView(batch)), EDatabaseError) << batch.toStdString();
        EXPECT_EQ(rs->recordCount(), 3) << batch.toStdString();
    }
    rs->appendBatch(QByteArrayView(header + "<z:row n='6' t='b' m='0.25'/>\n" + end));
    EXPECT_EQ(cells(*rs), QStringLiteral("1|a|1.50\n2|a|2.00\n3|b|<null>\n6|b|0.25"));
    EXPECT_THROW(rs->clone()->appendBatch(QByteArrayView(header + end)), EDatabaseError);
}
