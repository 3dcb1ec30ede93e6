/*
 * Exercises the functions of KmsxwhMethods on their own, without a maintenance window, against a
 * ScriptedBusinessService that records what it is sent and gives back prepared answers. A typical
 * test constructs the service, registers an answer under the method's name, calls the function,
 * then checks the recorded parameter documents, the returned value or records, and the message
 * boxes gathered by Boxes. Record sets reach the functions as XML text, so small helpers build
 * them here. The tests of batch deletes also change the process-wide timing of WaitJob and put it
 * back at their end, because the final message depends on whether the wait window appeared.
 */
#include "kmsxwh/KmsxwhMethods.h"

#include "KmsxwhTestSupport.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Variant.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/widgets/Application.h"
#include "support/ScriptedBusinessService.h"
#include "support/WaitWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

using namespace KmsxwhMethods;
using namespace std::chrono_literals;

namespace {

// Writes one row per pair in the order given. An empty list still gives a document with both
// columns and no rows, which is a different case from an answer without a result.
QString categoriesXml(const QList<std::pair<int, QString>>& categories)
{
    auto rs = Recordset::create({ FieldDef { QStringLiteral("l_bh"), DataType::Integer },
        FieldDef { QStringLiteral("vc_mc"), DataType::VarWChar } });
    for (const auto& [number, name] : categories)
        rs->addRow({ Variant(number), Variant(name) });
    return RecordsetXml::writeString(*rs);
}

// Two records with the same category and name that differ in direction and code, so a test can
// tell the first row by its code 1001. Failing answers carry the same text to show that it is
// dropped.
QString filterRecordsXml()
{
    auto rs = Recordset::create({ FieldDef { QStringLiteral("l_ywlb"), DataType::Integer },
        FieldDef { QStringLiteral("l_jdfx"), DataType::Integer },
        FieldDef { QStringLiteral("vc_km"), DataType::VarWChar },
        FieldDef { QStringLiteral("vc_mc"), DataType::VarWChar } });
    rs->addRow(
        { Variant(3), Variant(1), Variant(QStringLiteral("1001")), Variant(QStringLiteral("股票买卖")) });
    rs->addRow(
        { Variant(3), Variant(2), Variant(QStringLiteral("1002")), Variant(QStringLiteral("股票买卖")) });
    return RecordsetXml::writeString(*rs);
}

// Builds one row's key in the order category, direction, code, with two numbers and a text: key(3,
// 2, "1001") ends up as ywlb=3 jdfx=2 km=1001. A batch is an array holding the number of keys,
// followed by the keys themselves.
Variant key(int ywlb, int jdfx, const char* km)
{
    return Variant(VariantArray { Variant(ywlb), Variant(jdfx), Variant(QString::fromUtf8(km)) });
}

TEST(KmsxwhMethods, EachMethodSendsItsDocument)
{
    struct Row
    {
        const char* shows;
        const char* method;
        // The call is wrapped so that building the table sends nothing; it runs when the loop has
        // a service ready to receive it.
        std::function<void()> run;
        const char* document; // as describe() gives it
    };
    const Row rows[] = {
        { "the category list takes no parameters", "KMSXWH_ywlbList",
            [] {
                TqlComboBoxValue box(nullptr);
                // The answer carries no result, so the box stays empty; what counts here is the
                // empty parameter text of the call.
                LoadCategories(&box, CategoryListing::All);
            },
            "" },
        { "the list: category value, then its name", "KMSXWH_List",
            [] {
                RecordsetPtr rs;
                // Values are matched to the method's parameter names by position: the first
                // becomes ywlb, the second ywlbmc.
                LoadList(buildParams(Method::List, { QStringLiteral("3"), QStringLiteral("股票买卖") }), rs);
            },
            "param ywlb=3 ywlbmc=股票买卖" },
        { "the list starts from the owner's text when there is one", "KMSXWH_List",
            [] {
                RecordsetPtr rs;
                // The value 3 replaces the owner's ywlb='9' in its place, user is kept, and ywlbmc
                // is added behind it, which explains the order in the expected text. The null
                // category name is still sent, as an empty attribute.
                LoadList(buildParams(Method::List, { QStringLiteral("3"), QString() },
                             QStringLiteral("<param ywlb='9' user='甲'/>")),
                    rs);
            },
            "param ywlb=3 user=甲 ywlbmc=" },
        { "one record: capitalised root, the key", "KMSXWH_Item",
            [] {
                RecordsetPtr rs;
                LoadItem(keyTexts(key(3, 2, "1001")), rs);
            },
            "Params ywlb=3 jdfx=2 km=1001" },
        { "a new record has empty old values", "KMSXWH_Add_cg",
            [] {
                // The last two values are the old direction and code. A new record has none, yet
                // both attributes must appear in the document.
                Save(Method::Add,
                    buildParams(Method::Add,
                        { QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1003"), QString(),
                            QString() }));
            },
            "param ywlb=3 jdfx=1 km=1003 old_jdfx= old_km=" },
        { "an edit of the direction from 2 to 1 carries the old key", "KMSXWH_Edit_cg",
            [] {
                // The first three values are the record as it will be and the last two its key
                // before the edit, so a changed direction still finds the stored record.
                Save(Method::Edit,
                    buildParams(Method::Edit,
                        { QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1001"),
                            QStringLiteral("2"), QStringLiteral("1001") }));
            },
            "param ywlb=3 jdfx=1 km=1001 old_jdfx=2 old_km=1001" },
        { "a delete: capitalised root, the row's key as text", "KMSXWH_Del_cg",
            [] {
                // The leading 1 is the number of keys that follow in the array.
                DeleteRows(Variant(VariantArray { Variant(1), key(3, 5, "1002") }));
            },
            "Params ywlb=3 jdfx=5 km=1002" },
    };
    for (const Row& row : rows) {
        // A new service for each row starts with no recorded calls, so a count of one means that
        // this row's function called exactly once.
        ScriptedBusinessService service;
        service.answer(QString::fromUtf8(row.method), 0);
        row.run();
        // Stops the test here if nothing was recorded, since the lines below read the first call.
        ASSERT_EQ(service.calls.size(), 1) << row.shows;
        EXPECT_EQ(service.calls.at(0).method, QString::fromUtf8(row.method)) << row.shows;
        const QString params = service.calls.at(0).params;
        // The category list sends no document at all, so its empty text is compared as it is
        // instead of being passed to describe().
        EXPECT_EQ(params.isEmpty() ? QString() : describe(params), QString::fromUtf8(row.document))
            << row.shows;
    }
}

// The two loading methods YwlbList and List show their box even when the service gives no error
// text; Item, Add, Edit and Del stay silent in that case. List also differs from the rest in its
// style, 16 instead of 48.
TEST(KmsxwhMethods, EachFailureShowsExactlyTheBoxOfItsRow)
{
    struct Row
    {
        Method method;
        const char* error;
        // No value means that no box may appear, which is not the same as a box with an empty
        // text.
        std::optional<Box> box;
    };
    const QString why = QStringLiteral("记录已存在");
    const Row rows[] = {
        { Method::YwlbList, "记录已存在", Box { why, QStringLiteral("获取业务类别"), 48 } },
        { Method::YwlbList, "", Box { QString(), QStringLiteral("获取业务类别"), 48 } },
        { Method::List, "记录已存在", Box { why, QStringLiteral("获取数据错误"), 16 } },
        { Method::List, "", Box { QString(), QStringLiteral("获取数据错误"), 16 } },
        { Method::Item, "记录已存在", Box { why, QStringLiteral("获取单条记录"), 48 } },
        { Method::Item, "", std::nullopt },
        { Method::Add, "记录已存在", Box { why, QStringLiteral("添加数据"), 48 } },
        { Method::Add, "", std::nullopt },
        { Method::Edit, "记录已存在", Box { why, QStringLiteral("修改数据"), 48 } },
        { Method::Edit, "", std::nullopt },
        { Method::Del, "记录已存在", Box { why, QStringLiteral("删除数据"), 48 } },
        { Method::Del, "", std::nullopt },
    };
    for (const Row& row : rows) {
        const QString name = QString::fromUtf8(spec(row.method).name);
        const QString label = name + QStringLiteral(" error \"") + QString::fromUtf8(row.error) + u'"';
        ScriptedBusinessService service;
        // The failure comes with a complete record set, so that the check on result below proves
        // it is discarded and not merely absent.
        service.answer(name, -3, filterRecordsXml(), QString::fromUtf8(row.error));
        Boxes boxes;
        // Filled beforehand to show that call() empties the caller's variable on failure and does
        // not just leave it untouched.
        Variant result(QStringLiteral("stale"));
        QString error;
        // The service's negative outcome comes back unchanged, not reduced to a general failure
        // value.
        EXPECT_EQ(call(row.method, QStringLiteral("<param/>"), result, error), -3) << label.toStdString();
        EXPECT_TRUE(result.isEmpty()) << "nothing of a failed result is kept: " << label.toStdString();
        if (row.box) {
            EXPECT_EQ(boxes.shown, QList<Box> { *row.box }) << label.toStdString();
        } else {
            EXPECT_TRUE(boxes.shown.isEmpty()) << label.toStdString();
        }
    }
}

TEST(KmsxwhMethods, SuccessShowsNoBoxAndGivesTheRecords)
{
    ScriptedBusinessService service;
    service.answer(QStringLiteral("KMSXWH_List"), 0, filterRecordsXml());
    // Outcome 0 without a result text: a success that has no records to give.
    service.answer(QStringLiteral("KMSXWH_Item"), 0);
    Boxes boxes;
    RecordsetPtr rs;
    ASSERT_TRUE(LoadList(QStringLiteral("<param/>"), rs));
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->recordCount(), 2);
    rs->moveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("vc_km")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(rs->value(QStringLiteral("vc_mc")).toString(), QStringLiteral("股票买卖"));

    // Starts out holding the list's records, so the check below shows that LoadItem cleared it. A
    // failed load behaves the other way round and leaves the caller's pointer alone.
    RecordsetPtr item = rs;
    EXPECT_TRUE(LoadItem({ QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1001") }, item));
    EXPECT_FALSE(item) << "a success without a result gives no record set";
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(KmsxwhMethods, AFailedLoadLeavesTheCallersRecords)
{
    ScriptedBusinessService service;
    service.answer(QStringLiteral("KMSXWH_List"), -1, filterRecordsXml(), QStringLiteral("失败"));
    Boxes boxes;
    // A second handle on the same record set, kept so that the final comparison can tell whether
    // rs was replaced, even by an equal one.
    auto before = Recordset::create({ FieldDef { QStringLiteral("x") } });
    RecordsetPtr rs = before;
    EXPECT_FALSE(LoadList(QStringLiteral("<param/>"), rs));
    EXPECT_EQ(rs, before);
}

// Save hands back the service's number as it is. Zero must come through as zero, since it is a
// successful add and callers tell it apart from a positive number.
TEST(KmsxwhMethods, AddAnswersTheNewNumber)
{
    for (int number : { 5, 0 }) {
        ScriptedBusinessService service;
        service.answer(QStringLiteral("KMSXWH_Add_cg"), number);
        EXPECT_EQ(Save(Method::Add, buildParams(Method::Add, { "3", "1", "1001", "", "" })), number);
    }
}

TEST(LoadCategories, TheWindowListsCategoryZeroTheDialogLeavesItOut)
{
    // One service serves all rows; the answer registered in each turn takes the place of the one
    // before.
    ScriptedBusinessService service;
    Boxes boxes;
    struct Row
    {
        const char* shows;
        QList<std::pair<int, QString>> categories;
        CategoryListing listing;
        QStringList captions;
        QStringList values;
        // The index selected after loading; -1 stands for no selection and goes with an empty box.
        int itemIndex;
    };
    const Row rows[] = {
        { "the window shows an only category 0 and selects it", { { 0, QStringLiteral("全部") } },
            CategoryListing::All, { QStringLiteral("全部") }, { QStringLiteral("0") }, 0 },
        { "the dialog's box stays empty for it", { { 0, QStringLiteral("全部") } },
            CategoryListing::WithoutZero, {}, {}, -1 },
        { "records in order, the first selected",
            { { 0, QStringLiteral("全部") }, { 3, QStringLiteral("股票买卖") },
                { 7, QStringLiteral("债券") } },
            CategoryListing::WithoutZero, { QStringLiteral("股票买卖"), QStringLiteral("债券") },
            { QStringLiteral("3"), QStringLiteral("7") }, 0 },
        { "no records, nothing selected", {}, CategoryListing::All, {}, {}, -1 },
    };
    for (const Row& row : rows) {
        service.answer(QStringLiteral("KMSXWH_ywlbList"), 0, categoriesXml(row.categories));
        TqlComboBoxValue box(nullptr);
        // An entry left from an earlier load. It must be gone afterwards, so loading replaces the
        // contents and does not append to them.
        box.AddItemValue(QStringLiteral("旧"), QStringLiteral("99"));
        LoadCategories(&box, row.listing);
        EXPECT_EQ(box.Items().ToStringList(), row.captions) << row.shows;
        EXPECT_EQ(box.Values(), row.values) << row.shows;
        EXPECT_EQ(box.ItemIndex(), row.itemIndex) << row.shows;
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Both cases clear the old entry. They differ in the report: outcome -1 shows a box although the
// service gave no text, while outcome 0 without a result counts as an empty list and shows
// nothing.
TEST(LoadCategories, AFailureOrNoResultLeavesTheBoxEmpty)
{
    struct Row
    {
        const char* shows;
        int outcome;
        int boxesShown;
    };
    for (const Row& row : { Row { "a failure is reported", -1, 1 }, Row { "no result is not", 0, 0 } }) {
        ScriptedBusinessService service;
        service.answer(QStringLiteral("KMSXWH_ywlbList"), row.outcome);
        Boxes boxes;
        TqlComboBoxValue box(nullptr);
        box.AddItemValue(QStringLiteral("旧"), QStringLiteral("99"));
        LoadCategories(&box, CategoryListing::All);
        EXPECT_EQ(box.Items().Count(), 0) << row.shows;
        EXPECT_EQ(box.ItemIndex(), -1) << row.shows;
        EXPECT_EQ(boxes.shown.size(), row.boxesShown) << row.shows;
    }
}

// Rows the service had to leave out are told in one box, by the window; the
// rows that could be read still load. A name code page 936 cannot hold shows
// as it is stored, as the list's grid shows it, with no box of its own.
TEST(LoadCategories, LeftOutNamesAreToldOnceAndTheRestLoadsAsStored)
{
    struct Row
    {
        const char* shows;
        QList<std::pair<int, QString>> categories;
        // Text the service sends along with a successful outcome; empty when it left nothing out.
        QString notice;
        QStringList captions;
        QString boxPart; // empty: no box
    };
    const Row rows[] = {
        { "two characters code page 936 cannot hold",
            { { 3, QStringLiteral("股票\U0001F600") }, { 7, QStringLiteral("주") } }, {},
            { QStringLiteral("股票\U0001F600"), QStringLiteral("주") }, {} },
        { "a category the service left out", { { 3, QStringLiteral("股票买卖") } },
            QStringLiteral("业务类别（编号 5）的名称含有无法识别的字符"), { QStringLiteral("股票买卖") },
            QStringLiteral("编号 5") },
        { "names it can hold", { { 3, QStringLiteral("股票买卖") } }, {}, { QStringLiteral("股票买卖") },
            {} },
    };
    for (const Row& row : rows) {
        ScriptedBusinessService service;
        // Outcome 0 together with a text is a notice and not a failure, so the records are loaded
        // and the text is shown as well.
        service.answer(QStringLiteral("KMSXWH_ywlbList"), 0, categoriesXml(row.categories), row.notice);
        Boxes boxes;
        TqlComboBoxValue box(nullptr);
        LoadCategories(&box, CategoryListing::All);
        EXPECT_EQ(box.Items().ToStringList(), row.captions) << row.shows;
        // Must stop here on a mismatch, because the checks below index the first box.
        ASSERT_EQ(boxes.shown.size(), row.boxPart.isEmpty() ? 0 : 1) << row.shows;
        if (!row.boxPart.isEmpty()) {
            EXPECT_TRUE(boxes.shown[0].text.contains(row.boxPart)) << row.shows << ": " << boxes.shown[0];
            EXPECT_EQ(boxes.shown[0].style, 48) << row.shows;
        }
        // The record dialog's box leaves the notice to the window.
        TqlComboBoxValue dialogBox(nullptr);
        LoadCategories(&dialogBox, CategoryListing::WithoutZero);
        // The count covers both loads. If it is still what it was after the first, the second load
        // added no box.
        EXPECT_EQ(boxes.shown.size(), row.boxPart.isEmpty() ? 0 : 1) << row.shows;
    }
}

// The batch has three keys, each sent in a call of its own. With the second call failing, two
// calls are recorded, one row counts as deleted, and the key of 4, 0, 2001 is never sent.
TEST(DeleteRows, OneCallPerRowStoppingAtTheFirstFailureAndSayingWhatWasDone)
{
    const Variant selects(
        VariantArray { Variant(3), key(3, 1, "1001"), key(3, 2, "1002"), key(4, 0, "2001") });
    struct Row
    {
        const char* shows;
        int failingCall; // 0: none
        // Includes the call that failed, so it is one more than the rows deleted when a batch
        // stops.
        int calls;
        qint64 deleted;
        Box box;
    };
    const Row rows[] = {
        { "all rows go", 0, 3, 3, { "已删除 3 条", "批量删除", 64 } },
        { "a failure part-way keeps what went before and says so", 2, 2, 1,
            { "已被使用\n已删除 1 条，失败于第 2 条", "删除数据", 48 } },
        { "a failure at once deletes nothing", 1, 1, 0,
            { "已被使用\n已删除 0 条，失败于第 1 条", "删除数据", 48 } },
    };
    // Every batch runs long enough for the wait window, which ends with a word.
    WaitJob::setTiming(0ms, 0ms);
    for (const Row& row : rows) {
        ScriptedBusinessService service;
        // Declared inside the loop so that the count of calls restarts for every row of the table.
        int n = 0;
        // The answer is worked out at each call. The counter is raised before it is compared, so
        // calls count from 1 and a failingCall of 0 matches none of them.
        service.answerWith(QStringLiteral("KMSXWH_Del_cg"), [&](const QString&) {
            return ++n == row.failingCall
                ? ScriptedBusinessService::Answer { -1, {}, QStringLiteral("已被使用") }
                : ScriptedBusinessService::Answer { 0, {}, {} };
        });
        Boxes boxes;
        EXPECT_EQ(DeleteRows(selects), row.deleted) << row.shows;
        ASSERT_EQ(service.calls.size(), row.calls) << row.shows;
        EXPECT_EQ(describe(service.calls.at(0).params), QStringLiteral("Params ywlb=3 jdfx=1 km=1001"));
        // When the first call fails there is no second one to look at.
        if (row.calls > 1) {
            EXPECT_EQ(describe(service.calls.at(1).params), QStringLiteral("Params ywlb=3 jdfx=2 km=1002"));
        }
        EXPECT_EQ(boxes.shown, QList<Box> { row.box }) << row.shows;
    }
    // The timing belongs to the whole process, so later tests, such as the one on a quick delete,
    // need the usual values back.
    WaitJob::setTiming(500ms, 50ms);
}

// A service that runs the rows of a batch `perGroup` at a time, as the
// database's service does in transactions of bounded size, through the
// scripted answers of call().
class GroupingService final : public ScriptedBusinessService
{
public:
    // Returns how many rows were run, counting one that failed, and fills outcomes and errors with
    // one entry for each of them. The caller has to send the remaining rows again: offered 5 with
    // perGroup at 2, this returns 2 and the next group is offered 3.
    qsizetype callGroup(const QString& method, const QStringList& params, bool stopAtFailure,
        QList<qint64>& outcomes, QStringList& errors) override
    {
        // Notes the rows offered, not those run, and does so before the hook, which therefore
        // receives 1 for the first group.
        groups.append(params.size());
        if (duringGroup)
            duringGroup(groups.size());
        outcomes.clear();
        errors.clear();
        // Takes all rows when fewer than perGroup are left, as in a last group of one.
        for (const QString& document : params.mid(0, perGroup)) {
            QString result;
            QString error;
            // Goes through call() so that the answers scripted for single calls decide the outcome
            // of each row.
            outcomes.append(call(method, document, result, error));
            errors.append(error);
            // Tested after the outcome and its error were added, so the failing row is the last
            // entry and its text reaches the caller.
            if (stopAtFailure && outcomes.last() < 0)
                break;
        }
        return outcomes.size();
    }

    qsizetype perGroup = 2;
    QList<qsizetype> groups; // the rows offered to each group
    std::function<void(qsizetype)> duringGroup;
};

// With two rows run per group, five rows are offered as 5, 3 and 1. If call 4 fails, the second
// group has run row 3 and failed on row 4, which leaves three deleted. A cancel during the second
// group still lets rows 3 and 4 go and stops before row 5.
TEST(DeleteRows, TheRowsGoInGroupsInOrderAndOnlyWhatTheServiceRanCounts)
{
    VariantArray selects { Variant(5) };
    for (const char* km : { "1001", "1002", "1003", "1004", "1005" })
        selects << key(3, 1, km);
    struct Row
    {
        const char* shows;
        int failingCall; // 0: none
        bool cancelInSecondGroup;
        qint64 deleted;
        QList<qsizetype> groups;
        Box box;
    };
    const Row rows[] = {
        { "all rows go, the rest sent again after each group", 0, false, 5, { 5, 3, 1 },
            { "已删除 5 条", "批量删除", 64 } },
        { "a failure in a group keeps the rows before it", 4, false, 3, { 5, 3 },
            { "已被使用\n已删除 3 条，失败于第 4 条", "删除数据", 48 } },
        { "cancel takes effect after the group under way", 0, true, 4, { 5, 3 },
            { "已删除 4 条，取消于第 5 条", "批量删除", 64 } },
    };
    WaitJob::setTiming(0ms, 0ms);
    for (const Row& row : rows) {
        GroupingService service;
        int n = 0;
        QStringList sent;
        service.answerWith(QStringLiteral("KMSXWH_Del_cg"), [&](const QString& params) {
            sent << describe(params);
            return ++n == row.failingCall
                ? ScriptedBusinessService::Answer { -1, {}, QStringLiteral("已被使用") }
                : ScriptedBusinessService::Answer { 0, {}, {} };
        });
        if (row.cancelInSecondGroup) {
            // Called from callGroup before the first row of the group runs, so the cancel is
            // already requested while rows 3 and 4 are being deleted.
            service.duringGroup = [](qsizetype group) {
                if (group == 2) {
                    QWidget* cancel = WaitCancelButton();
                    // Leaves just this lambda when there is no button; the comparison of the
                    // deleted count then fails in the test itself.
                    ASSERT_NE(cancel, nullptr);
                    PostClick(cancel);
                }
            };
        }
        Boxes boxes;
        EXPECT_EQ(DeleteRows(Variant(selects)), row.deleted) << row.shows;
        EXPECT_EQ(service.groups, row.groups) << row.shows;
        EXPECT_EQ(sent.value(0), QStringLiteral("Params ywlb=3 jdfx=1 km=1001")) << row.shows;
        // The third document sent is the first of the second group. It must be row 3, which shows
        // that no row is repeated or skipped between groups.
        EXPECT_EQ(sent.value(2), QStringLiteral("Params ywlb=3 jdfx=1 km=1003")) << row.shows;
        EXPECT_EQ(boxes.shown, QList<Box> { row.box }) << row.shows;
    }
    WaitJob::setTiming(500ms, 50ms);
}

// Runs with the usual timing, so a scripted answer is back long before the wait window is due. The
// failure then shows the service's text alone, without the line that counts deleted rows.
TEST(DeleteRows, AQuickDeleteOfOneRowReportsOnlyTheServicesText)
{
    ScriptedBusinessService service;
    service.answer(QStringLiteral("KMSXWH_Del_cg"), -1, QString(), QStringLiteral("已被使用"));
    Boxes boxes;
    EXPECT_EQ(DeleteRows(Variant(VariantArray { Variant(1), key(3, 1, "1001") })), 0);
    EXPECT_EQ(boxes.shown, (QList<Box> { { QStringLiteral("已被使用"), QStringLiteral("删除数据"), 48 } }));
    // Replaces the failing answer, so the same service now lets the same row go.
    service.answer(QStringLiteral("KMSXWH_Del_cg"), 0);
    boxes.shown.clear();
    EXPECT_EQ(DeleteRows(Variant(VariantArray { Variant(1), key(3, 1, "1001") })), 1);
    EXPECT_TRUE(boxes.shown.isEmpty()) << "a delete too quick for the wait window ends without a box";
}

TEST(DeleteRows, NothingToDeleteCallsNothing)
{
    ScriptedBusinessService service;
    // Any call would succeed and be counted, so a result of 0 for the null selection comes from
    // not calling at all.
    service.answer(QStringLiteral("KMSXWH_Del_cg"), 0);
    EXPECT_EQ(DeleteRows(Variant::null()), 0);
    EXPECT_TRUE(service.calls.isEmpty());
    // The array announces two keys but holds one. Reading must end with the array, giving one call
    // and one deleted row.
    EXPECT_EQ(DeleteRows(Variant(VariantArray { Variant(2), key(3, 1, "1001") })), 1)
        << "a count beyond the rows given stops at the last one";
    EXPECT_EQ(service.calls.size(), 1);
}

} // namespace
