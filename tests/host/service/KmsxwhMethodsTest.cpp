// The account filter methods of the business service over a fresh database.
#include "ForwardingStorage.h"
#include "ServiceTestSupport.h"

#include "host/service/sqlite/SqliteDatabase.h"

#include <QProcess>
#include <QThread>

#include <sqlite3.h>

#include <vector>

namespace {

using Service = StoredBusinessService;

// The delete of record 1|2|1002 with `count` attributes besides.
QString manyAttributes(int count)
{
    // The full key comes first, so a reader that gave up on the rest but kept what it had would
    // delete a real record, and the test would see it.
    QString document = QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002\"");
    // The names a0, a1 and so on are all different, so the document is refused for its size or its
    // count and not for a repeated attribute. With 300 of them it is only about 2300 characters
    // long.
    for (int i = 0; i < count; ++i)
        document += QStringLiteral(" a%1=\"\"").arg(i);
    return document + QStringLiteral("/>");
}

} // namespace

TEST_P(EveryServiceTest, CategoryListHasEveryCategoryWithAllFirst)
{
    const Answer answer = call(QStringLiteral("KMSXWH_ywlbList"));
    ASSERT_EQ(answer.code, 0) << qPrintable(answer.error);
    // The column names are checked as well as the rows, since a client reads the values by them.
    EXPECT_EQ(fieldsOf(answer.result), QStringList({ "l_bh", "vc_mc" }));
    // The row with number 0 stands for all categories. It can be chosen for a list, but
    // RefusedCallsChangeNothing shows that writes refuse it.
    EXPECT_EQ(rowsOf(answer.result), QStringList({ "0|全部", "1|股票买入", "2|债券买入" }));
}

TEST_P(EveryServiceTest, ListShowsOneCategoryOrAllOfThem)
{
    // ywlb decides what is listed. The name in ywlbmc is not required: the list calls in
    // SeveralHostsWritingAtOnceLoseNothing leave it out.
    const Answer one = call(
        QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "1" }, { "ywlbmc", "股票买入" } }));
    ASSERT_EQ(one.code, 0) << qPrintable(one.error);
    EXPECT_EQ(fieldsOf(one.result), QStringList({ "l_ywlb", "l_jdfx", "vc_km", "vc_mc", "vc_kmmc", "l_bb" }));
    EXPECT_EQ(rowsOf(one.result),
        QStringList({ "1|1|1101|股票买入|交易性金融资产|0", "1|2|1002|股票买入|银行存款|0" }));

    // The unfiltered list, which later tests compare with the fixture to show that nothing
    // changed.
    EXPECT_EQ(allRecords(), kFixtureRecords);

    // No category chosen (the category list failed to load): an empty list.
    const Answer none
        = call(QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "" }, { "ywlbmc", "" } }));
    // An empty ywlb is a valid question with no rows as its answer. A missing ywlb is a
    // BadDocument and an unknown number a BadValue, so the three cases must stay apart.
    ASSERT_EQ(none.code, 0) << qPrintable(none.error);
    EXPECT_EQ(
        fieldsOf(none.result), QStringList({ "l_ywlb", "l_jdfx", "vc_km", "vc_mc", "vc_kmmc", "l_bb" }));
    // The columns are still declared although no row follows, so a client can set up its table.
    EXPECT_TRUE(rowsOf(none.result).isEmpty());
}

// The list in batches of two: the same rows in the same order as the whole
// document, each batch a document of its own, the total counted first.
TEST_P(EveryServiceTest, AListInBatchesHasTheRowsOfTheWholeList)
{
    // Category 0 gives the three fixture records and category 1 gives two, one list longer than
    // the first batch and one that just fits it.
    for (const char* ywlb : { "0", "1" }) {
        const QString params = paramDoc("param", { { "ywlb", ywlb }, { "ywlbmc", "" } });
        const Answer whole = call(QStringLiteral("KMSXWH_List"), params);
        ASSERT_EQ(whole.code, 0) << qPrintable(whole.error);
        QString error;
        // Asks for two rows in the first batch. A null pointer means that the call was refused,
        // with the reason in error.
        const std::unique_ptr<BusinessBatches> batches
            = m_service->callInBatches(QStringLiteral("KMSXWH_List"), params, 2, error);
        ASSERT_NE(batches, nullptr) << qPrintable(error);
        // Checked before the first next(), as the total has to be known without reading the
        // batches.
        EXPECT_EQ(batches->total(), rowsOf(whole.result).size());
        QStringList rows;
        QByteArray batch;
        int count = 0;
        // The loop ends both when the rows run out and when a batch fails, so error and done() are
        // checked after it to tell the two apart.
        while (batches->next(batch, error) > 0) {
            EXPECT_LE(rowsOf(QString::fromUtf8(batch)).size(), 4) << "batches grow to a bound";
            rows += rowsOf(QString::fromUtf8(batch));
            ++count;
        }
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        EXPECT_TRUE(batches->done());
        EXPECT_EQ(rows, rowsOf(whole.result)) << ywlb;
        // Three rows need a second batch, as 2 + 1, while two rows fit in one. More than one batch
        // is therefore expected exactly when there are more than two rows.
        EXPECT_EQ(count > 1, rows.size() > 2) << ywlb;
    }
}

TEST_P(EveryServiceTest, AccountListIsTheChartInCodeOrder)
{
    const Answer answer = call(QStringLiteral("KMSXWH_kmList"));
    ASSERT_EQ(answer.code, 0) << qPrintable(answer.error);
    EXPECT_EQ(fieldsOf(answer.result), QStringList({ "vc_km", "vc_kmmc" }));
    const QStringList rows = rowsOf(answer.result);
    // Codes are ordered as text, not as numbers: "100201" comes directly after "1002", whose code
    // it begins with.
    EXPECT_EQ(rows.mid(0, 3), QStringList({ "1001|库存现金", "1002|银行存款", "100201|工商银行存款" }));
    EXPECT_EQ(rows.size(), 5);
}

// Record numbers are 64 bits wide: past 2^31-1 an add answers the number
// itself, not a negative one that would read as a failure.
TEST_P(EveryServiceTest, ARecordNumberPast2To31IsAnsweredWhole)
{
    QString output;
    // Each backend is brought to its next number in its own way. SQLite numbers on from the
    // largest l_id, so a row with 2147483647 is stored first; PostgreSQL has its identity column
    // restarted at 2147483648.
    ASSERT_EQ(m_backend->runInShell(GetParam() == Backend::Sqlite
                      ? "INSERT INTO kmsx (l_id, l_ywlb, l_jdfx, vc_km) VALUES (2147483647, 2, 4, '1002')"
                      : "ALTER TABLE kmsx ALTER COLUMN l_id RESTART WITH 2147483648",
                  output),
        0)
        << qPrintable(output);
    const Answer added = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "5", "1001"));
    // The exact value is compared and not just its sign, since a number cut to 32 bits could also
    // come out positive for other values.
    EXPECT_EQ(added.code, Q_INT64_C(2147483648)) << qPrintable(added.error);
    EXPECT_TRUE(allRecords().contains(QStringLiteral("2|5|1001|债券买入")));
}

TEST_P(EveryServiceTest, ItemAnswersTheRecordOrSaysItIsGone)
{
    const Answer found = call(QStringLiteral("KMSXWH_Item"), keyDoc("1", "2", "1002"));
    ASSERT_EQ(found.code, 0) << qPrintable(found.error);
    // Four columns only: unlike the list, the item carries neither the category's name nor the
    // account's.
    EXPECT_EQ(fieldsOf(found.result), QStringList({ "l_ywlb", "l_jdfx", "vc_km", "l_bb" }));
    EXPECT_EQ(rowsOf(found.result), QStringList({ "1|2|1002|0" }));

    // Only the direction differs from an existing record, so a lookup that ignored part of the key
    // would find one here.
    const Answer gone = call(QStringLiteral("KMSXWH_Item"), keyDoc("1", "0", "1002"));
    EXPECT_EQ(gone.code, Service::Gone);
    // A failure leaves the result empty and explains itself in error, so a client cannot take an
    // old or partial document for the record.
    EXPECT_TRUE(gone.result.isEmpty());
    EXPECT_TRUE(gone.error.contains(QStringLiteral("不存在"))) << qPrintable(gone.error);
}

TEST_P(EveryServiceTest, AddAnswersAPositiveNumberAndTheListShowsTheRecord)
{
    const Answer first = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "5", "1001"));
    const Answer second = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "3", "1001"));
    ASSERT_GT(first.code, 0) << qPrintable(first.error);
    ASSERT_GT(second.code, 0) << qPrintable(second.error);
    // The answer is the number of the new record, so two adds can never give the same one.
    EXPECT_NE(first.code, second.code);
    // On success the error text is empty. A text beside a code of 0 or more would be a notice.
    EXPECT_TRUE(first.error.isEmpty());

    // An account code of exactly 15 bytes in code page 936 is accepted.
    const Answer longest = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("1", "0", "交易性金融资产1"));
    // Seven Chinese characters of two bytes each and one digit make 15 bytes. The same code with
    // one more digit, 16 bytes, is refused in RefusedCallsChangeNothing.
    ASSERT_GT(longest.code, 0) << qPrintable(longest.error);

    const Answer list = call(
        QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "2" }, { "ywlbmc", "债券买入" } }));
    // The list is in key order and not in the order of adding: direction 5 was stored before
    // direction 3 but comes after it. The 4 keeps the first four columns, so the account's name
    // and l_bb are left out.
    EXPECT_EQ(rowsOf(list.result, 4),
        QStringList({ "2|0|100201|债券买入", "2|3|1001|债券买入", "2|5|1001|债券买入" }));
}

// Every refusal: a negative code, a clear text, and no record changed.
TEST_P(EveryServiceTest, RefusedCallsChangeNothing)
{
    // One refused call and what it must answer.
    struct Row
    {
        const char* name;
        const char* method;
        QString params;
        int code;
        // Only a part of the message, enough to show that the right rule refused the call, since
        // many rows share one code.
        const char* errorPart;
    };
    // All rows run against the same fixture, which works because none of them may change it.
    // saveDoc takes the new key and then the old direction and account: ("1", "2", "1002", "1",
    // "1101") would move 1|1|1101 onto the existing 1|2|1002, hence Duplicate.
    const Row rows[] = {
        { "category 0 for a write", "KMSXWH_Add_cg", saveDoc("0", "1", "1001"), Service::BadValue, "全部" },
        { "category that does not exist", "KMSXWH_Add_cg", saveDoc("9", "1", "1001"), Service::BadValue,
            "不存在" },
        { "category that is no number", "KMSXWH_Add_cg", saveDoc("1x", "1", "1001"), Service::BadValue,
            "1x" },
        { "no category chosen", "KMSXWH_Add_cg", saveDoc("", "1", "1001"), Service::BadValue, "业务类别" },
        { "direction above 5", "KMSXWH_Add_cg", saveDoc("1", "6", "1001"), Service::BadValue, "0 到 5" },
        { "negative direction", "KMSXWH_Add_cg", saveDoc("1", "-1", "1001"), Service::BadValue, "0 到 5" },
        { "direction with a fraction", "KMSXWH_Add_cg", saveDoc("1", "1.5", "1001"), Service::BadValue,
            "1.5" },
        { "empty account code", "KMSXWH_Add_cg", saveDoc("1", "1", ""), Service::BadValue, "不能为空" },
        { "blank account code", "KMSXWH_Add_cg", saveDoc("1", "1", "   "), Service::BadValue, "不能为空" },
        { "account code of 16 GBK bytes", "KMSXWH_Add_cg", saveDoc("1", "1", "交易性金融资产12"),
            Service::BadValue, "15 个字节" },
        { "account code that code page 936 cannot hold", "KMSXWH_Add_cg",
            saveDoc("1", "1", QStringLiteral("1001\U0001F600")), Service::BadValue, "GBK" },
        { "edit to an account code that code page 936 cannot hold", "KMSXWH_Edit_cg",
            saveDoc("1", "1", QStringLiteral("1001\U0001F600"), "1", "1101"), Service::BadValue, "GBK" },
        { "account code not in the chart", "KMSXWH_Add_cg", saveDoc("1", "1", "9999"), Service::BadValue,
            "会计科目表" },
        { "duplicate key", "KMSXWH_Add_cg", saveDoc("1", "1", "1101"), Service::Duplicate, "已有" },
        { "document without km", "KMSXWH_Add_cg", paramDoc("param", { { "ywlb", "1" }, { "jdfx", "1" } }),
            Service::BadDocument, "km" },
        { "malformed document", "KMSXWH_Add_cg", QStringLiteral("<param ywlb=\"1\" jdfx="),
            Service::BadDocument, "格式错误" },
        { "empty document", "KMSXWH_Del_cg", QString(), Service::BadDocument, "格式错误" },
        // Documents that are not XML, each of which a lenient reader would
        // take as a delete of record 1|2|1002.
        { "an attribute given twice", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"9\" km=\"1002\"/>"), Service::BadDocument,
            "格式错误" },
        { "a child element given twice", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\"><km>9</km><km>1002</km></Params>"),
            Service::BadDocument, "「km」出现了不止一次" },
        { "markup inside a child element", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\"><km>10<b>x</b>02</km></Params>"),
            Service::BadDocument, "只能是文本" },
        { "text of the root's own", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002\">1002</Params>"), Service::BadDocument,
            "参数以外的文本" },
        { "a document over its size", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002\" x=\"%1\"/>").arg(QString(70000, u'x')),
            Service::BadDocument, "参数文档过大" },
        { "200,000 attributes", "KMSXWH_Del_cg", manyAttributes(200000), Service::BadDocument,
            "参数文档过大" },
        { "300 attributes in a short document", "KMSXWH_Del_cg", manyAttributes(300), Service::BadDocument,
            "属性过多" },
        { "two root elements", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002\"/><Params/>"), Service::BadDocument,
            "格式错误" },
        { "a NUL character by reference", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002&#0;zzz\"/>"), Service::BadDocument,
            "格式错误" },
        { "a control character by reference", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002&#x1;\"/>"), Service::BadDocument,
            "格式错误" },
        { "a lone surrogate", "KMSXWH_Del_cg",
            QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1002") + QChar(0xD800)
                + QStringLiteral("\"/>"),
            Service::BadDocument, "格式错误" },
        { "unknown method", "KMSXWH_Drop", keyDoc("1", "1", "1101"), Service::BadDocument, "KMSXWH_Drop" },
        { "edit of a record that is gone", "KMSXWH_Edit_cg", saveDoc("1", "1", "1001", "3", "1101"),
            Service::Gone, "不存在" },
        { "edit onto an existing key", "KMSXWH_Edit_cg", saveDoc("1", "2", "1002", "1", "1101"),
            Service::Duplicate, "已有" },
        { "edit to an account code not in the chart", "KMSXWH_Edit_cg",
            saveDoc("1", "1", "8888", "1", "1101"), Service::BadValue, "会计科目表" },
        { "edit without old_km", "KMSXWH_Edit_cg",
            paramDoc("param", { { "ywlb", "1" }, { "jdfx", "1" }, { "km", "1001" }, { "old_jdfx", "1" } }),
            Service::BadDocument, "old_km" },
        { "delete of a record that is gone", "KMSXWH_Del_cg", keyDoc("1", "1", "1001"), Service::Gone,
            "不存在" },
        { "delete in category 0", "KMSXWH_Del_cg", keyDoc("0", "1", "1101"), Service::BadValue, "全部" },
        { "list of a category that does not exist", "KMSXWH_List", paramDoc("param", { { "ywlb", "7" } }),
            Service::BadValue, "不存在" },
        { "list without ywlb", "KMSXWH_List", QStringLiteral("<param/>"), Service::BadDocument, "ywlb" },
        { "item with a direction that is no number", "KMSXWH_Item", keyDoc("1", "x", "1101"),
            Service::BadValue, "借贷方向" },
    };
    // Uses EXPECT and prints the row's name, so one wrong answer does not hide the rows after it.
    for (const Row& row : rows) {
        const Answer answer = call(QString::fromUtf8(row.method), row.params);
        EXPECT_EQ(answer.code, row.code) << row.name;
        EXPECT_TRUE(answer.error.contains(QString::fromUtf8(row.errorPart)))
            << row.name << ": " << qPrintable(answer.error);
        EXPECT_TRUE(answer.result.isEmpty()) << row.name;
        // Compared after each call rather than once at the end, so that a change is blamed on the
        // row that made it.
        EXPECT_EQ(allRecords(), kFixtureRecords) << row.name;
    }
}

TEST_P(EveryServiceTest, EditChangesDirectionAndAccountOfOneRecord)
{
    // Moves 1|1|1101 to 1|4|1001. In the list the record now stands behind 1|2|1002, because the
    // order goes by direction before account.
    const Answer edited = call(QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "4", "1001", "1", "1101"));
    ASSERT_EQ(edited.code, 0) << qPrintable(edited.error);
    EXPECT_EQ(allRecords(), QStringList({ "1|2|1002|股票买入", "1|4|1001|股票买入", "2|0|100201|债券买入" }));

    // An edit that changes nothing succeeds and leaves the record as it is.
    const Answer same = call(QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "2", "1002", "2", "1002"));
    // The new key is already in the table, but it belongs to the edited record itself, so this
    // must not be answered as a duplicate.
    EXPECT_EQ(same.code, 0) << qPrintable(same.error);
    EXPECT_EQ(allRecords().size(), 3);
}

TEST_P(EveryServiceTest, DeleteRemovesOneRecordOnce)
{
    ASSERT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "1101")).code, 0);
    // The fixture's first record is the deleted one, so what remains is the list from index 1 on.
    EXPECT_EQ(allRecords(), kFixtureRecords.mid(1));
    // The second delete must not answer 0: the caller has to learn that it was not this call that
    // removed the record.
    EXPECT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "1101")).code, Service::Gone);
}

TEST_P(EveryServiceTest, WritesNeedTheUsersRights)
{
    // The fixture's user has grant 3 and may delete as well; the clerk below has 1 and may only
    // add and edit. A window the service has no grant for answers 0.
    EXPECT_EQ(m_service->formGrant(Service::kKmsxwhWindow), 3);
    EXPECT_EQ(m_service->formGrant(QStringLiteral("FrmOther")), 0);

    // The users who may not write come first: their refusals leave the
    // fixture as it was.
    struct Row
    {
        const char* user;
        int grant;
        bool add, edit, del;
    };
    // The clerk has to stay last: its edit turns 1|1|1101 into 1|1|1001, so a user tried after it
    // would find other records than the fixture's.
    const Row rows[] = {
        { "viewer", 0, false, false, false },
        { "nobody", 0, false, false, false },
        { "clerk", 1, true, true, false },
    };
    for (const Row& row : rows) {
        // Null when the backend does not let this user in. With SQLite the unknown user gets a
        // service, but one with no rights.
        std::unique_ptr<Service> service = open(QString::fromUtf8(row.user));
        // A server signs in no one it does not know: nobody is refused there.
        if (!service) {
            EXPECT_EQ(GetParam(), Backend::Postgres) << row.user;
            continue;
        }
        EXPECT_EQ(service->formGrant(Service::kKmsxwhWindow), row.grant) << row.user;
        // The three calls touch three different keys, so the outcome of one does not decide that
        // of the next.
        const Answer add = call(*service, QStringLiteral("KMSXWH_Add_cg"), saveDoc("1", "0", "1001"));
        const Answer edit
            = call(*service, QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "1", "1001", "1", "1101"));
        const Answer del = call(*service, QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "2", "1002"));
        // An add succeeds with a number above 0, an edit and a delete with exactly 0.
        EXPECT_EQ(add.code > 0, row.add) << row.user << ": " << qPrintable(add.error);
        EXPECT_EQ(edit.code == 0, row.edit) << row.user << ": " << qPrintable(edit.error);
        EXPECT_EQ(del.code == 0, row.del) << row.user << ": " << qPrintable(del.error);
        for (const Answer* answer : { &add, &edit, &del }) {
            if (answer->code < 0) {
                // The refusal must be for the missing right. Another negative code would mean that
                // the call got past that check and failed later.
                EXPECT_EQ(answer->code, Service::NoRight) << row.user;
                EXPECT_FALSE(answer->error.isEmpty()) << row.user;
            }
        }
        // Does not apply to the clerk, whose add and edit went through.
        if (!row.add && !row.edit) {
            EXPECT_EQ(allRecords(), kFixtureRecords) << row.user;
        }
        // None of these users may delete, so the record that each of them tried to remove is still
        // there.
        EXPECT_TRUE(allRecords().contains(QStringLiteral("1|2|1002|股票买入"))) << row.user;
    }
}

TEST_P(EveryServiceTest, HostileTextIsStoredAndReadBackUnchanged)
{
    // Holds a quote that would end an SQL string, markup and an entity that XML must escape, a
    // whole SQL statement and a line break.
    const QString name = QStringLiteral("O'Brien <b>&amp; \"x\"'); DROP TABLE kmsx;--\n第二行");
    // Nine bytes long, well under the limit of 15, so the code can only be refused for its
    // characters and not for its length.
    const QString code = QStringLiteral("1'<&>\"--;");
    m_backend->addCategory(3, name);
    m_backend->addAccount(code, name, 1);

    const Answer added = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("3", "1", code));
    ASSERT_GT(added.code, 0) << qPrintable(added.error);
    const Answer list
        = call(QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "3" }, { "ywlbmc", name } }));
    ASSERT_EQ(list.code, 0) << qPrintable(list.error);
    // Compares the text that went in with the text that came out, after one trip through SQL and
    // two through XML. An entity resolved once too often would turn "&amp;" into "&".
    EXPECT_EQ(
        rowsOf(list.result, 4), QStringList({ QStringLiteral("3|1|") + code + QLatin1Char('|') + name }));
    const Answer item = call(QStringLiteral("KMSXWH_Item"), keyDoc("3", "1", code));
    EXPECT_EQ(rowsOf(item.result, 3), QStringList({ QStringLiteral("3|1|") + code }));
    EXPECT_TRUE(rowsOf(call(QStringLiteral("KMSXWH_ywlbList")).result).contains(QStringLiteral("3|") + name));

    // SQL in a value is only ever a value: not in the chart, refused, no harm.
    const Answer injected = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("1", "1", "1' OR '1'='1"));
    // An add looks the account up in the chart, finds no such code and answers BadValue.
    EXPECT_EQ(injected.code, Service::BadValue);
    const Answer deleted = call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "x' OR 1=1 --"));
    // A delete looks only for the record, so the same kind of text is answered as Gone. Were the
    // condition in it ever run as SQL, it would match all records.
    EXPECT_EQ(deleted.code, Service::Gone);
    // The three fixture records and the one added above.
    EXPECT_EQ(allRecords().size(), 4);

    // A NUL would end the text: "1101<NUL>x" must not reach the record of
    // "1101", whether written raw or as a character reference.
    for (const QString& nulDoc : { QStringLiteral("<Params ywlb=\"1\" jdfx=\"1\" km=\"1101&#0;x\"/>"),
             QStringLiteral("<Params ywlb=\"1\" jdfx=\"1\" km=\"1101&#x00;\"/>"),
             QStringLiteral("<Params ywlb=\"1\" jdfx=\"1\" km=\"1101") + QChar(0)
                 + QStringLiteral("x\"/>") }) {
        // Both calls that find a record by its key are tried: a key cut at the NUL would delete or
        // show the record of 1101.
        for (const char* method : { "KMSXWH_Del_cg", "KMSXWH_Item" }) {
            const Answer nul = call(QString::fromUtf8(method), nulDoc);
            EXPECT_EQ(nul.code, Service::BadDocument) << method;
            EXPECT_TRUE(nul.error.contains(QStringLiteral("格式错误"))) << qPrintable(nul.error);
        }
    }
    // The record that the cut key would have named has survived all the deletes.
    EXPECT_TRUE(allRecords().contains(QStringLiteral("1|1|1101|股票买入")));
    // Long values: a code far over its limit is refused, a name of the
    // longest length is kept.
    const Answer longCode = call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("1", "1", QString(20000, u'9')));
    // The document itself is not too large at this length, so the refusal comes from the rule for
    // the account code.
    EXPECT_EQ(longCode.code, Service::BadValue);
    const Answer longItem = call(QStringLiteral("KMSXWH_Item"), keyDoc("1", "1", QString(20000, u'9')));
    // The same code is no bad value here: the item call only looks for the record and reports that
    // there is none.
    EXPECT_EQ(longItem.code, Service::Gone);
    const QString longName(3000, u'名');
    m_backend->addCategory(4, longName);
    EXPECT_TRUE(
        rowsOf(call(QStringLiteral("KMSXWH_ywlbList")).result).contains(QStringLiteral("4|") + longName));
    // The whole table once more: the fixture and the one record with the odd code. Category 4 has
    // a name but no record, so it adds no row.
    EXPECT_EQ(allRecords(),
        kFixtureRecords + QStringList({ QStringLiteral("3|1|") + code + QLatin1Char('|') + name }));
}

TEST_P(EveryServiceTest, ValuesWrittenAsChildElementsAreRead)
{
    // An empty element such as <old_jdfx/> counts as present with an empty value, as an empty
    // attribute does, so the document has all that an add needs.
    const Answer added = call(QStringLiteral("KMSXWH_Add_cg"),
        QStringLiteral("<param><ywlb>2</ywlb><jdfx>1</jdfx><km>1001</km>"
                       "<old_jdfx/><old_km/></param>"));
    ASSERT_GT(added.code, 0) << qPrintable(added.error);
    EXPECT_TRUE(allRecords().contains(QStringLiteral("2|1|1001|债券买入")));
}

// Runs on SQLite only, as the trigger that causes the failure is written in its dialect.
TEST_F(ServiceTest, AWriteThatFailsInTheDatabaseChangesNothing)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &raw), SQLITE_OK);
    // RAISE(ABORT) undoes the statement but leaves the surrounding transaction open in SQLite.
    // Rolling that back is left to the service, which is what the add at the end depends on.
    ASSERT_EQ(sqlite3_exec(raw,
                  "CREATE TRIGGER refuse_update BEFORE UPDATE ON kmsx "
                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // Closed before the service writes, so this connection plays no part in what follows.
    sqlite3_close(raw);

    // The new key is free and its account exists, so the edit passes the service's checks and
    // reaches the UPDATE that the trigger refuses.
    const Answer edit = call(QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "3", "1001", "1", "1101"));
    EXPECT_EQ(edit.code, Service::DatabaseFailed);
    EXPECT_TRUE(edit.error.contains(QStringLiteral("disk says no"))) << qPrintable(edit.error);
    EXPECT_EQ(allRecords(), kFixtureRecords);
    // The failed call left no transaction open: the next write goes through.
    EXPECT_GT(call(QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "1", "1001")).code, 0);
}

TEST_P(EveryServiceTest, TwoInstancesOnOneFileSeeEachOthersChanges)
{
    // A second service on the same data, with its own connection, as another window would have.
    std::unique_ptr<Service> other = open(QStringLiteral("admin"));
    ASSERT_GT(call(*other, QStringLiteral("KMSXWH_Add_cg"), saveDoc("2", "2", "1001")).code, 0);
    // Read through the first service, which must not answer from anything it remembered.
    EXPECT_TRUE(allRecords().contains(QStringLiteral("2|2|1001|债券买入")));

    ASSERT_EQ(call(QStringLiteral("KMSXWH_Del_cg"), keyDoc("1", "1", "1101")).code, 0);
    const Answer gone
        = call(*other, QStringLiteral("KMSXWH_Edit_cg"), saveDoc("1", "3", "1101", "1", "1101"));
    // The other service learns of the delete when it writes and answers Gone, rather than storing
    // the record again.
    EXPECT_EQ(gone.code, Service::Gone);
}

// Two and then four hosts at once, each adding records of its own and all
// racing for the same few keys: every acknowledged add is in the table, and
// each contested key was given to exactly one of them.
TEST_P(EveryServiceTest, SeveralHostsWritingAtOnceLoseNothing)
{
    // Each writer's own keys, which nobody else uses, so all of these adds must succeed.
    constexpr int kPerWriter = 40;
    // The contested keys come up in the first ten rounds, while all the writers are likely still
    // at work.
    constexpr int kContested = 10;
    m_backend->addAccount(QStringLiteral("2001"), QStringLiteral("短期借款"), 1);
    for (int i = 0; i < kContested; ++i)
        m_backend->addAccount(
            QStringLiteral("2001%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("争"), 2);
    // The accounts for four writers are made up front, though the first round needs only two sets.
    // Writer 2 uses "32000" to "32039".
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < kPerWriter; ++i)
            m_backend->addAccount(
                QStringLiteral("3%1%2").arg(w).arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("甲"), 2);
    }
    // Grows over both rounds, since the records of the first stay: 3 + 2 * 40 + 10 = 93, then 93 +
    // 4 * 40 + 10 = 263.
    qsizetype expected = kFixtureRecords.size();
    for (const int writers : { 2, 4 }) {
        SCOPED_TRACE(writers);
        // The second round uses another category, so the same accounts make new keys and the
        // contest starts afresh.
        const QString category = writers == 2 ? QStringLiteral("1") : QStringLiteral("2");
        // One list for each thread, and each thread writes only to its own, so no lock is needed.
        std::vector<QStringList> failures(writers);
        std::vector<QStringList> contestedWins(writers);
        std::vector<std::unique_ptr<Service>> services;
        for (int w = 0; w < writers; ++w)
            services.push_back(open(QStringLiteral("admin")));
        // The body of one thread. The service, result and error it uses are its own, so what the
        // threads share is the database.
        const auto writer = [&](int index) {
            Service& service = *services[index];
            QString result;
            QString error;
            for (int i = 0; i < kPerWriter; ++i) {
                const QString own = QStringLiteral("3%1%2").arg(index).arg(i, 3, 10, QLatin1Char('0'));
                if (service.call(QStringLiteral("KMSXWH_Add_cg"), saveDoc(category, "3", own), result, error)
                    <= 0)
                    failures[index].append(error);
                if (i < kContested) {
                    const QString contested = QStringLiteral("2001%1").arg(i, 2, 10, QLatin1Char('0'));
                    const qint64 code = service.call(
                        QStringLiteral("KMSXWH_Add_cg"), saveDoc(category, "4", contested), result, error);
                    // Three outcomes: the key was won, it was lost to another writer, which is
                    // expected, or something else went wrong, such as a busy database, which fails
                    // the test.
                    if (code > 0)
                        contestedWins[index].append(contested);
                    else if (code != Service::Duplicate)
                        failures[index].append(error);
                }
                // Rounds 0, 8, 16, 24 and 32 also read the whole list, so that reads run in the
                // middle of the other hosts' writes.
                if (i % 8 == 0
                    && service.call(QStringLiteral("KMSXWH_List"), paramDoc("param", { { "ywlb", "0" } }),
                           result, error)
                        < 0)
                    failures[index].append(error);
            }
        };
        // All threads are made before the first is started, so that they begin close together and
        // really race.
        std::vector<std::unique_ptr<QThread>> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back(QThread::create(writer, w));
        for (auto& thread : threads)
            thread->start();
        // The lists of the threads are read only after all of them have ended.
        for (auto& thread : threads)
            thread->wait();
        QStringList won;
        for (int w = 0; w < writers; ++w) {
            EXPECT_TRUE(failures[w].isEmpty()) << qPrintable(failures[w].join(QLatin1Char('\n')));
            won += contestedWins[w];
        }
        won.sort();
        QStringList everyContested;
        for (int i = 0; i < kContested; ++i)
            everyContested.append(QStringLiteral("2001%1").arg(i, 2, 10, QLatin1Char('0')));
        // Equality covers both mistakes: a key given to two writers would appear twice in won, and
        // one given to nobody would be missing.
        EXPECT_EQ(won, everyContested);
        expected += qsizetype(writers) * kPerWriter + kContested;
        EXPECT_EQ(allRecords().size(), expected);
    }
}

namespace {

// A storage whose commit reaches the database, or not, and whose answer is
// then lost, as when the connection goes while the server commits.
class LostCommitAnswer final : public ForwardingStorage
{
public:
    using ForwardingStorage::ForwardingStorage;
    // Whether the real commit takes place before its answer is lost.
    bool committed = true;
    // How many commits still lose their answer. With 1, the first call fails and the repeated one
    // goes through.
    int failures = 1;
    // With committed false the inner transaction is still open when this throws, and ends only
    // with a rollback. With committed true it is already finished, though the caller cannot know.
    void commit() override
    {
        if (failures == 0)
            return m_inner->commit();
        --failures;
        if (committed)
            m_inner->commit();
        // The kind tells the service that the outcome is open, which is different from a write
        // that surely failed.
        throw StorageError(StorageError::Kind::CommitUnknown, QStringLiteral("server closed the connection"));
    }
};

// A storage that finds every category, account and free key, so that a
// write meets the database's own rules.
class ChecksPassed final : public ForwardingStorage
{
public:
    using ForwardingStorage::ForwardingStorage;
    // These three answers switch off the checks that look at the data before an add. An empty
    // findRecord means that the key is free.
    bool categoryExists(qint64) override { return true; }
    bool accountExists(const QString&) override { return true; }
    std::optional<qint64> findRecord(const FilterKey&) override { return std::nullopt; }
};

} // namespace

TEST_P(EveryServiceTest, AWriteWhoseCommitAnswerWasLostIsNotRepeatedBlindly)
{
    // One write whose first answer is lost, and the state of the list after the second try.
    struct Row
    {
        const char* name;
        bool committed;
        const char* method;
        QString params;
        const char* present; // after the call made again: once in the list
        // A record that must be missing after the repeated call. An empty text in either field
        // means that there is nothing to check.
        const char* absent;
    };
    // The rows share one database and build on each other, so each works on a record that the
    // others leave alone.
    const Row rows[] = {
        { "add that was kept", true, "KMSXWH_Add_cg", saveDoc("2", "3", "1001"), "2|3|1001|债券买入", "" },
        { "add that was not", false, "KMSXWH_Add_cg", saveDoc("2", "5", "1001"), "2|5|1001|债券买入", "" },
        { "delete that was kept", true, "KMSXWH_Del_cg", keyDoc("1", "1", "1101"), "", "1|1|1101|股票买入" },
        { "edit that was kept", true, "KMSXWH_Edit_cg", saveDoc("1", "4", "1001", "2", "1002"),
            "1|4|1001|股票买入", "1|2|1002|股票买入" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new storage for each row, so that its count of failures starts again at 1. The service
        // over it is kept for both calls.
        auto storage = std::make_unique<LostCommitAnswer>(m_backend->openStorage(QStringLiteral("admin")));
        // Has to be set before the move below, after which storage is null.
        storage->committed = row.committed;
        ServiceOverStorage service(std::move(storage), QStringLiteral("admin"));
        const QString method = QString::fromUtf8(row.method);
        const Answer lost = call(service, method, row.params);
        EXPECT_EQ(lost.code, Service::DatabaseFailed);
        EXPECT_TRUE(lost.error.contains(QStringLiteral("无法确定"))) << qPrintable(lost.error);
        // The same call again: the data say whether the first was kept; a
        // kept add answers its record rather than a duplicate.
        const Answer again = call(service, method, row.params);
        // An add answers a number above 0, a delete and an edit answer 0. A delete or edit that
        // was kept and then simply run again would find its record gone and give a negative code.
        EXPECT_GE(again.code, 0) << qPrintable(again.error);
        const QStringList after = allRecords();
        if (*row.present) {
            // Counted rather than searched for, so that an add stored by both calls would be
            // noticed.
            EXPECT_EQ(after.count(QString::fromUtf8(row.present)), 1);
        }
        if (*row.absent) {
            EXPECT_FALSE(after.contains(QString::fromUtf8(row.absent)));
        }
    }
}

// The checks found nothing wrong, but the database's own rules refuse the
// write: the answer is the one the check would have given.
TEST_P(EveryServiceTest, TheDatabasesRulesAnswerAsTheChecksDo)
{
    // One add that breaks a single rule: a unique key, an account that must exist or a category
    // that must exist.
    struct Row
    {
        const char* name;
        QString params;
        int code;
    };
    const Row rows[] = {
        { "duplicate key", saveDoc("1", "1", "1101"), Service::Duplicate },
        { "account not in the chart", saveDoc("1", "1", "9999"), Service::BadValue },
        { "category that does not exist", saveDoc("9", "1", "1001"), Service::BadValue },
    };
    // One service for all rows, so each write the database refused is also followed by another on
    // the same connection.
    ServiceOverStorage blind(std::make_unique<ChecksPassed>(m_backend->openStorage(QStringLiteral("admin"))),
        QStringLiteral("admin"));
    for (const Row& row : rows) {
        // The same document goes to the service with its checks and to the one without. Both are
        // refused, so neither try changes what the other meets.
        const Answer checked = call(QStringLiteral("KMSXWH_Add_cg"), row.params);
        const Answer ruled = call(blind, QStringLiteral("KMSXWH_Add_cg"), row.params);
        EXPECT_EQ(checked.code, row.code) << row.name;
        if (GetParam() == Backend::Postgres) {
            EXPECT_EQ(ruled.code, checked.code) << row.name << ": " << qPrintable(ruled.error);
            // The text must match too, so a user cannot tell whether the check or the database
            // noticed the mistake.
            EXPECT_EQ(ruled.error, checked.error) << row.name;
        } else {
            // SQLite's constraint errors do not say which rule broke.
            EXPECT_LT(ruled.code, 0) << row.name;
        }
        // Whichever side refused the add, nothing of it may be left in the table.
        EXPECT_EQ(allRecords(), kFixtureRecords) << row.name;
    }
}

// Runs each TEST_P of the suite once for each backend, with a test name made by backendName. The
// TEST_F tests take no parameter and run on SQLite.
INSTANTIATE_TEST_SUITE_P(
    Backends, EveryServiceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

// As the test with several hosts, but with separate processes, which share nothing but the
// database file and its locks.
TEST_F(ServiceTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // Two digits after the prefix give 00 to 99, exactly one account for each record a writer
    // adds.
    constexpr int kPerWriter = 100;
    for (const char* prefix : { "2001", "2002" }) {
        // The four-digit account is added before the accounts whose codes begin with it.
        m_service->addAccount(QString::fromUtf8(prefix), QStringLiteral("负债"), 1);
        for (int i = 0; i < kPerWriter; ++i)
            m_service->addAccount(
                QString::fromUtf8(prefix) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("明细"), 2);
    }
    QProcess writers[2];
    const char* prefixes[2] = { "2001", "2002" };
    // Both are started before either is waited for, since waiting in this loop would run them one
    // after the other.
    for (int i = 0; i < 2; ++i)
        writers[i].start(QStringLiteral(SERVICE_WRITER),
            { path(), QString::fromUtf8(prefixes[i]), QString::number(kPerWriter) });
    for (QProcess& writer : writers) {
        // Gives up after a minute, so a writer that hangs on a lock fails the test instead of
        // stopping it.
        ASSERT_TRUE(writer.waitForFinished(60000));
        // Checked first because the exit code means something only after a normal exit.
        EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
    }
    // Each writer has its own accounts, so none of their adds can collide: 3 + 2 * 100 = 203
    // records.
    EXPECT_EQ(allRecords().size(), kFixtureRecords.size() + 2 * kPerWriter);
    EXPECT_EQ(integrityCheck(path()), QStringLiteral("ok"));
}

// A category name in bytes that are no UTF-8 text (written by another
// program) leaves that category out, named in a notice; the others load.
TEST_F(ServiceTest, ACategoryNameThatIsNoTextIsLeftOutAndNamed)
{
    {
        // Written on a connection of its own, past the service's checks. The cast takes the bytes
        // as text without testing them, and FF occurs nowhere in UTF-8.
        SqliteDatabase other(path());
        other.exec("UPDATE ywlb SET vc_mc = CAST(X'E882A1FF' AS TEXT) WHERE l_bh = 2");
    }
    const Answer list = call(QStringLiteral("KMSXWH_ywlbList"));
    // The call succeeds although it has something to report: the code is 0 and the notice stands
    // in error.
    ASSERT_EQ(list.code, 0) << qPrintable(list.error);
    EXPECT_EQ(rowsOf(list.result), QStringList({ "0|全部", "1|股票买入" }));
    // The notice names the category by its number, as its name cannot be shown, and asks for the
    // name to be entered again.
    EXPECT_TRUE(
        list.error.contains(QStringLiteral("编号 2")) && list.error.contains(QStringLiteral("重新输入")))
        << qPrintable(list.error);
}

TEST_F(ServiceTest, ACategoryNameThatCodePage936CannotHoldIsRefused)
{
    for (const QString& name : { QStringLiteral("股票\U0001F600"), QStringLiteral("주식") }) {
        try {
            // addCategory reports a refusal by throwing, not by a code, so the line after it is
            // reached only if the name was stored.
            m_service->addCategory(7, name);
            ADD_FAILURE() << qPrintable(name) << " was stored";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("GBK"))) << qPrintable(error.message());
        }
    }
    // The row for all categories and the two of the fixture, so neither name has left a category 7
    // behind.
    EXPECT_EQ(rowsOf(call(QStringLiteral("KMSXWH_ywlbList")).result).size(), 3);
}
