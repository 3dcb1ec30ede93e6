// The list frame's find: the condition tests, the pick-list keys, and finds
// that narrow the grid, driven through the dialog as a user fills it.

#include "FindFixture.h"
#include "module/host/Qlobjutils.h"

#include "module/host/Qlwaitform.h"
#include "support/WaitWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// One call of the comparison: the value the user entered, the text of the cell and the operator's
// code. The cell is the left side, so "greater" with value 9 and cell 10 holds.
struct MatchCase
{
    const char* name;
    const char* value;
    const char* cell;
    // A text, not a number, so that an empty code and one like "abc" can be tried as well.
    const char* code;
    // Takes the dashes out of both sides before comparing, which turns 2024-03-05 into 20240305, a
    // number whose size follows the calendar. Without it greater and less fail, because a dashed
    // date is no number.
    bool stripDashes;
    bool holds;
};

// An empty value splits the text operators: begins with and contains never hold, ends with and
// does not contain always do. Greater and less need a number on both sides and otherwise do not
// hold, while a code outside 0 to 7 sets no condition and lets every cell pass.
const MatchCase MatchCases[] = {
    { "equal", "1002", "1002", "0", false, true },
    { "equal after trimming both", " 1002 ", "1002\t", "0", false, true },
    { "equal is case-sensitive", "abc", "ABC", "0", false, false },
    { "equal empty to empty", "", "", "0", false, true },
    { "differs", "1002", "1001", "1", false, true },
    { "differs not when equal", "1002", "1002", "1", false, false },
    { "begins with", "10", "1002", "2", false, true },
    { "begins with, found later only", "02", "1002", "2", false, false },
    { "begins with empty never", "", "1002", "2", false, false },
    { "ends with", "02", "1002", "3", false, true },
    { "ends with longer than the cell", "11002", "1002", "3", false, false },
    { "ends with empty always", "", "1002", "3", false, true },
    { "contains", "00", "1002", "4", false, true },
    { "contains Chinese text", "存款", "银行存款户", "4", false, true },
    { "contains empty never", "", "1002", "4", false, false },
    { "does not contain", "9", "1002", "5", false, true },
    { "does not contain, but does", "0", "1002", "5", false, false },
    { "does not contain empty always", "", "1002", "5", false, true },
    { "greater as numbers, not as text", "9", "10", "6", false, true },
    { "greater not when less", "1002", "100", "6", false, false },
    { "greater not when equal", "5", "5.0", "6", false, false },
    { "less as numbers", "10", "9.5", "7", false, true },
    { "less with negative numbers", "-1", "-20", "7", false, true },
    { "greater: value no number", "abc", "10", "6", false, false },
    { "greater: empty value", "", "10", "6", false, false },
    { "less: cell no number", "10", "12a", "7", false, false },
    { "less: empty cell", "10", "", "7", false, false },
    { "dates greater as yyyymmdd", "2024-03-05", "2024-03-06", "6", true, true },
    { "dates less across a year", "2024-01-01", "2023-12-31", "7", true, true },
    { "dates without stripping are no numbers", "2024-03-05", "2024-03-06", "6", false, false },
    { "dates equal with and without dashes", "2024-03-05", "20240305", "0", true, true },
    { "stripping also applies to text codes", "2-0", "20", "0", true, true },
    { "no condition", "x", "y", "99", false, true },
    { "unlisted code", "x", "y", "8", false, true },
    { "negative code", "x", "y", "-1", false, true },
    { "code that is no number", "x", "y", "abc", false, true },
    { "empty code", "x", "y", "", false, true },
};

// The comparison is a static function of its four arguments, so the table needs neither a frame
// nor data.
TEST(MatchCondition, EveryCodeOnItsValues)
{
    for (const MatchCase& c : MatchCases) {
        EXPECT_EQ(TBaseListFrame::MatchCondition(QString::fromUtf8(c.value), QString::fromUtf8(c.cell),
                      QString::fromUtf8(c.code), c.stripDashes),
            c.holds)
            << c.name;
    }
}

// Checks the step that turns a condition on shown texts into a list of stored keys. Each text that
// passes adds its key and a semicolon, so 利息收入 and 收入 give "11;1;".
TEST_F(FindFixture, CollectPickListKeysGivesTheKeysOfTheMatchingTextsInPickListOrder)
{
    ShowAndLoad();
    // The column is named by its position in the grid, not by its field.
    const int fl = frame->FindColumn(QStringLiteral("l_fl"), false)->Index();
    struct
    {
        const char* value;
        const char* code;
        const char* keys;
    } const cases[] = {
        { "收入", "4", "11;1;" }, // contains: 利息收入 and 收入
        { "利息收入", "0", "11;" },
        { "支出", "1", "11;1;" },
        { "1", "4", "" }, // the keys themselves are never compared
        { "", "99", "11;1;21;" },
        { "", "2", "" },
    };
    for (const auto& c : cases) {
        // Starts with old content to show that the result replaces it; the cases without a match
        // must end up empty.
        QString keys = QStringLiteral("stale");
        TBaseListFrame::CollectPickListKeys(
            grid(), fl, QString::fromUtf8(c.value), QString::fromLatin1(c.code), keys);
        EXPECT_EQ(keys, QString::fromLatin1(c.keys)) << c.value << " " << c.code;
    }

    // A key list shorter than the pick list: the entries without a key
    // have nothing to collect.
    frame->FindColumn(QStringLiteral("l_fl"), false)->SetKeyList({ "11" });
    QString keys;
    TBaseListFrame::CollectPickListKeys(grid(), fl, QStringLiteral("收入"), QStringLiteral("4"), keys);
    EXPECT_EQ(keys, "11;");
}

// The first condition leaves 1002, 100201 and 100202 with the amounts 12.5, 1500 and -20, and only
// 1500 is above 100.
TEST_F(FindFixture, TwoConditionsNarrowTheGridAndARefreshBringsAllBack)
{
    ShowAndLoad();
    ASSERT_EQ(Shown(), "1001,1002,100201,100202,1101,2001,2202,6001");
    FindWith({ { "科目代码", "开头是", "1002" }, { "金额", "大于", "100" } });
    EXPECT_EQ(Shown(), "100201");
    EXPECT_EQ(grid()->model()->rowCount(), 1) << "the grid shows what the data set holds";
    EXPECT_EQ(accounts.refreshes, 1) << "a find reloads nothing";

    // The find deleted records from the loaded data set only, so loading it anew through the
    // refresh event brings all eight back.
    QTest::keyClick(grid(), Qt::Key_F5);
    Settle();
    EXPECT_EQ(Shown(), "1001,1002,100201,100202,1101,2001,2202,6001");
    EXPECT_EQ(grid()->model()->rowCount(), 8);
}

// The stored search holds one condition with operator 4, while the dialog is filled with two.
// Saving in spite of the cancel would therefore change iCount.
TEST_F(FindFixture, CancelChangesNothing)
{
    WriteIni("[LastSelect]\r\niCount=1\r\nFieldName1=vc_km\r\nFieldTJ1=4\r\nFieldValue1=9\r\n");
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* dialog) {
        State(dialog, 1, { "科目代码", "开头是", "1" });
        State(dialog, 2, { "金额", "大于", "100" });
        QTest::mouseClick(dialog->BBtnCancel, Qt::LeftButton);
    }));
    EXPECT_EQ(Shown(), "1001,1002,100201,100202,1101,2001,2202,6001");
    EXPECT_EQ(IniValue("iCount"), "1");
    EXPECT_EQ(IniValue("FieldTJ1"), "4");
}

TEST_F(FindFixture, FindsKeepTheRecordsThatPassEveryCondition)
{
    // Expected codes are in loading order. For 利息收入 the key list is "11;", in which the text "1;"
    // also occurs, so keys must be compared whole or the records with key 1 would slip through. An
    // unticked date counts as an empty text: it equals the two empty dates, but is no number and
    // so is greater or less than nothing.
    const FindCase cases[] = {
        { "begins with nothing removes all", { { "科目代码", "开头是", "" } }, "" },
        { "contains nothing removes all", { { "科目名称", "包含", "" } }, "" },
        { "ends with nothing keeps all", { { "科目代码", "结尾是", "" } },
            "1001,1002,100201,100202,1101,2001,2202,6001" },
        { "does not contain nothing keeps all", { { "科目名称", "不包含", "" } },
            "1001,1002,100201,100202,1101,2001,2202,6001" },
        { "no operator keeps all", { { "科目代码", "", "xyz" } },
            "1001,1002,100201,100202,1101,2001,2202,6001" },
        { "text contains", { { "科目名称", "包含", "存款" } }, "1002,100201,100202" },
        { "number equal as the same number", { { "金额", "等于", "12.5" } }, "1002,6001" },
        { "number greater as numbers", { { "金额", "大于", "99.99" } }, "1001,100201,2202" },
        { "number less than zero", { { "金额", "小于", "0" } }, "100202" },
        { "date equal", { { "日期", "等于", "2024-03-05" } }, "1002,2202" },
        { "date greater", { { "日期", "大于", "2024-03-05" } }, "100201,1101" },
        { "unticked date equal keeps the empty dates", { { "日期", "等于", "" } }, "100202,6001" },
        { "unticked date greater removes all", { { "日期", "大于", "" } }, "" },
        { "pick list by the shown text: keys 11 and 1", { { "分类", "包含", "收入" } },
            "1001,1002,100202,1101,2202,6001" },
        { "pick list key 11 alone does not pass key 1", { { "分类", "等于", "利息收入" } },
            "1002,1101,6001" },
        { "pick list never compares the stored keys", { { "分类", "包含", "1" } }, "" },
        { "three conditions joined by and",
            { { "分类", "不等于", "支出" }, { "日期", "小于", "2024-06-01" },
                { "科目名称", "包含", "存款" } },
            "1002" },
    };
    // The list is loaded anew before each case, because a find narrows what the previous one left.
    FindEach(cases);
}

// Whole numbers are compared as numbers, as their text reads: greater and
// less by size, equal by the number's text.
TEST_F(FindFixture, WholeNumberFieldsCompareBySizeAndByTheirText)
{
    const FindCase cases[] = {
        { "greater than a fraction", { { "类别", "大于", "1.5" } }, "100202,1101,2001,2202,6001" },
        { "less than", { { "类别", "小于", "3" } }, "1001,1002,100201,100202,1101,2001" },
        { "equal", { { "类别", "等于", "2" } }, "100202,1101,2001" },
    };
    // The fixture hides this column and the find offers visible columns only, so without this the
    // field could not be picked.
    frame->FindColumn(QStringLiteral("l_ywlb"), false)->SetVisible(true);
    FindEach(cases);
}

// The offered list follows the grid: moving 科目名称 to the front moves it to the front of the list.
// The hidden 类别, the tick-box column 有效 and 备注, which has no field, must be missing.
TEST_F(FindFixture, OffersTheShownFieldColumnsInGridOrderWithTheirKinds)
{
    ShowAndLoad();
    // A number column with a pick list is compared by its texts.
    frame->FindColumn(QStringLiteral("en_je"), false)->SetPickList({ QStringLiteral("零") });
    frame->FindColumn(QStringLiteral("vc_mc"), false)->SetIndex(0);
    // The selection and serial-number columns are the frame's own.
    frame->SetMultiSelect(true);
    frame->SetbShowSerialNO(true);
    // Their absence from the list proves something only if the two columns are really in the grid.
    ASSERT_NE(frame->FindColumn(QStringLiteral("_Select"), false), nullptr);
    ASSERT_NE(frame->FindColumn(QStringLiteral("_SerialNO"), false), nullptr);
    QStringList captions, values, kinds, tenth;
    ASSERT_TRUE(Find([&](TSelectForm* dialog) {
        captions = dialog->zd1->Items().ToStringList();
        values = dialog->zd1->Values();
        // Cut to the number of offered fields, as the dialog may hold more kinds than that.
        kinds = dialog->FieldKinds().mid(0, captions.size());
        // The last condition row must offer the same fields as the first.
        tenth = dialog->zd10->Items().ToStringList();
        EXPECT_EQ(dialog->zd1->ItemIndex(), 0);
        EXPECT_EQ(dialog->zd10->ItemIndex(), 0);
        EXPECT_TRUE(dialog->Edit1->Visible()) << "row 1 is set up for the first field, a text";
    }));
    EXPECT_EQ(captions, QStringList({ "科目名称", "科目代码", "分类", "金额", "日期" }));
    EXPECT_EQ(values, QStringList({ "vc_mc", "vc_km", "l_fl", "en_je", "d_rq" }));
    EXPECT_EQ(kinds, QStringList({ "string", "string", "string", "string", "date" }));
    EXPECT_EQ(tenth, captions);
}

// The text on the visible wait window, or a fixed phrase when there is none, so that its absence
// can be compared like any other text.
QString WaitText()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qlWaitForm") && w->isVisible())
            return w->findChild<QLabel*>()->text();
    }
    return QStringLiteral("no wait window");
}

// The data set's change signal stands for a repaint. Each one notes what the wait window says at
// that moment, so a single entry with the right text proves both that there was one repaint and
// that the window was still open.
TEST_F(FindFixture, TheGridRepaintsOnceAfterTheScanWhileTheWaitWindowTellsOfIt)
{
    ShowAndLoad();
    QStringList seen;
    auto waitText = WaitText;
    // Connected after the list is loaded, or the load would add entries of its own.
    QObject::connect(dataSet(), &TADODataSet::changed, frame, [&] { seen << waitText(); });
    FindWith({ { "科目名称", "包含", "存款" } });
    EXPECT_EQ(seen, QStringList({ "正在努力为您筛选数据，请稍候..." }));
    EXPECT_EQ(waitText(), "no wait window");
    EXPECT_EQ(Shown(), "1002,100201,100202");
    EXPECT_EQ(dataSet()->RecNo(), 1) << "the cursor ends on the first remaining record";
}

TEST_F(FindFixture, ALongScanShowsItsProgressAndACancelBringsTheWholeListBack)
{
    ShowAndLoad();
    // The timing is shared by the whole process, so it is set back after the find.
    WaitJob::setTiming(0ms, 0ms);
    // The find shows its text on the wait window that is open; Esc comes
    // when the scan is three records in, as a person's would.
    ShowWaitForm(QString());
    QStringList progress;
    // The wait window has to be open already at this point, since its progress bar is what the
    // test listens to.
    QObject::connect(ShownWaitForm()->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&] {
        progress << WaitProgress();
        // The fourth entry is "3 / 8". The key is posted, not sent, so that it arrives when the
        // scan next handles events and not in the middle of the bar's signal.
        if (progress.size() == 4)
            QCoreApplication::postEvent(
                grid(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    const int refreshes = accounts.refreshes;
    FindWith({ { "科目名称", "包含", "存款" } });
    WaitJob::setTiming(500ms, 50ms);

    // No "4 / 8" follows: the scan must notice the key before it reports another record.
    EXPECT_EQ(progress, QStringList({ "0 / 8", "1 / 8", "2 / 8", "3 / 8" }));
    // Deleted records cannot be put back one by one, so a cancel costs one reload.
    EXPECT_EQ(accounts.refreshes, refreshes + 1) << "the list narrowed part of the way is reloaded";
    EXPECT_EQ(Shown(), "1001,1002,100201,100202,1101,2001,2202,6001");
    EXPECT_FALSE(dataSet()->ControlsDisabled());
    EXPECT_EQ(WaitText(), "no wait window");
}

TEST_F(FindFixture, AFailingScanReachesTheErrorHandlerAndLeavesTheGridLive)
{
    // Has to be set before the list is loaded, because the refresh decides then whether to hand
    // over the clone that refuses deletes.
    accounts.readOnly = true;
    ShowAndLoad();
    QStringList errors;
    // Collects the message in place of the usual handling. The handler refers to a local list, so
    // it is taken off again right after the find.
    Application()->SetExceptionHandler([&](const std::exception& error) { errors << error.what(); });
    FindWith({ { "科目名称", "包含", "存款" } });
    Application()->SetExceptionHandler({});
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(dataSet()->ControlsDisabled()) << "the grid would stay frozen";
    EXPECT_EQ(WaitText(), "no wait window");
    // The very first delete fails, so the list must still be whole.
    EXPECT_EQ(Shown(), "1001,1002,100201,100202,1101,2001,2202,6001");
}

// These five are all the fields the find can offer here. 有效 and 备注 are still visible, but do not
// count as something to search.
TEST_F(FindFixture, WithoutAnOfferedFieldNoDialogOpens)
{
    ShowAndLoad();
    for (const char* field : { "vc_km", "vc_mc", "l_fl", "en_je", "d_rq" })
        frame->FindColumn(QString::fromLatin1(field), false)->SetVisible(false);
    EXPECT_FALSE(Find([](TSelectForm*) {}));
    EXPECT_EQ(dataSet()->RecordCount(), 8);
}

// Find reports whether a dialog came up, so an empty callback is enough. Switching back on shows
// that the shortcut works again and was not lost for good.
TEST_F(FindFixture, SwitchedOffTheFindOpensNothing)
{
    ShowAndLoad();
    frame->SetFindEnabled(false);
    Settle();
    EXPECT_FALSE(Find([](TSelectForm*) {}));
    frame->SetFindEnabled(true);
    Settle();
    EXPECT_TRUE(Find([](TSelectForm*) {}));
}

} // namespace

// Ticked rows that a find took away no longer count: the user cannot see
// them, and a batch action must not reach them.
TEST_F(FindFixture, AFindUnticksTheRowsItTakesAway)
{
    ShowAndLoad();
    frame->SetMultiSelect(true);
    frame->Selects()->Clear();
    // 2202 is added first and is the one the find removes, so 1002 has to move up to position 0.
    frame->Selects()->Add(Variant(QStringLiteral("2202")));
    frame->Selects()->Add(Variant(QStringLiteral("1002")));
    FindWith({ { "科目名称", "包含", "存款" } });
    ASSERT_EQ(Shown(), "1002,100201,100202");
    // Stops the test here if the count is wrong, as the next line reads the first entry.
    ASSERT_EQ(frame->Selects()->Count(), 1);
    EXPECT_EQ(frame->Selects()->Get(0), Variant(QStringLiteral("1002")));
}

// A pick list without a key list pairs its texts with no stored value: the
// column shows the stored value, and the find matches that.
TEST_F(FindFixture, APickListWithoutKeysIsMatchedByTheShownText)
{
    frame->FindColumn(QStringLiteral("vc_mc"), false)->SetPickList({ QStringLiteral("银行存款") });
    ShowAndLoad();
    FindWith({ { "科目名称", "包含", "存款" } });
    EXPECT_EQ(Shown(), "1002,100201,100202");
}
