/*
 * Turns result XML into a recordset and reads it back. resultXml writes two rows and encodes them
 * in code page 936, XmlToRecordSet parses those bytes into the pointer it is given, RecordsetField
 * picks a column, and TpsADOData::GetFieldValue reads that column in the current row.
 */
#include "module/host/Psadodb.h"

#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/data/RecordsetXml.h"

#include <gtest/gtest.h>

namespace {

// Quotes and an ampersand in the first row and a Null in the second make both escaping and Null
// travel through the XML.
QByteArray resultXml()
{
    RecordsetXmlWriter writer({ FieldDef { QStringLiteral("l_ywlb"), DataType::Integer },
        FieldDef { QStringLiteral("vc_km"), DataType::VarWChar },
        FieldDef { QStringLiteral("vc_mc"), DataType::VarWChar } });
    writer.addRow(
        { Variant(1), Variant(QStringLiteral("1001")), Variant(QStringLiteral("股票买入 \"A&B\"")) });
    writer.addRow({ Variant(2), Variant(QStringLiteral("1002")), Variant::null() });
    return Gbk::fromUnicode(writer.finishString());
}

TEST(XmlToRecordSet, ReadsAResultGivenInCodePage936)
{
    const QByteArray xml = resultXml();
    RecordsetPtr rs;
    XmlToRecordSet(xml.constData(), rs);

    ASSERT_NE(rs, nullptr);
    ASSERT_EQ(rs->recordCount(), 2);
    // Names match without regard to case, and Name() gives the column's own spelling. A number is
    // a position counted from zero, so 1 is vc_km.
    const ADOField name = RecordsetField(rs, Variant(QStringLiteral("VC_MC")));
    const ADOField code = RecordsetField(rs, Variant(1));
    EXPECT_EQ(name.Name(), QStringLiteral("vc_mc"));
    EXPECT_EQ(code.Name(), QStringLiteral("vc_km"));

    rs->moveFirst();
    EXPECT_EQ(TpsADOData::GetFieldValue(name), Variant(QStringLiteral("股票买入 \"A&B\"")));
    EXPECT_EQ(TpsADOData::GetFieldValue(RecordsetField(rs, Variant(QStringLiteral("l_ywlb")))), Variant(1));
    // name and code were fetched once, before the first move. They follow the recordset's current
    // row and need no new lookup.
    rs->moveNext();
    EXPECT_TRUE(TpsADOData::GetFieldValue(name).isNull());
    EXPECT_EQ(TpsADOData::GetFieldValue(code), Variant(QStringLiteral("1002")));
    rs->moveNext();
    EXPECT_TRUE(TpsADOData::GetFieldValue(code).isNull()) << "at EOF";
}

TEST(XmlToRecordSet, NoTextGivesNoRecordSetAndBadTextRaises)
{
    // rs starts out holding a recordset, so null afterwards shows that the call cleared it.
    RecordsetPtr rs = Recordset::create({ FieldDef { QStringLiteral("x") } });
    XmlToRecordSet(nullptr, rs);
    EXPECT_EQ(rs, nullptr);
    rs = Recordset::create({ FieldDef { QStringLiteral("x") } });
    XmlToRecordSet("", rs);
    EXPECT_EQ(rs, nullptr);

    EXPECT_THROW(XmlToRecordSet("<xml><rs:data>", rs), EDatabaseError);
    EXPECT_EQ(rs, nullptr);
}

TEST(RecordsetField, UnknownKeyRaisesAndNoFieldReadsNull)
{
    const QByteArray xml = resultXml();
    RecordsetPtr rs;
    XmlToRecordSet(xml.constData(), rs);
    // The columns are 0 to 2, so 3 is the first position past the end.
    for (const Variant& key : { Variant(QStringLiteral("vc_none")), Variant(3), Variant(-1), Variant() }) {
        SCOPED_TRACE(key.toString().toStdString());
        EXPECT_THROW(RecordsetField(rs, key), EDatabaseError);
    }
    EXPECT_THROW(RecordsetField(nullptr, Variant(QStringLiteral("vc_km"))), EDatabaseError);
    // Reading through a field with no column gives Null, whereas a lookup in a null recordset
    // raises.
    EXPECT_TRUE(TpsADOData::GetFieldValue(ADOField()).isNull());
}

} // namespace
