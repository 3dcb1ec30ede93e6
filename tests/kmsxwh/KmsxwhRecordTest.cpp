// Working on records from the maintenance window: the record dialog in its
// three modes, saving through it, and deleting one row or several.
#include "KmsxwhWindowFixture.h"

#include "host/service/sqlite/SqliteDatabase.h"
#include "module/host/Qlobjutils.h"
#include "module/host/Qlwaitform.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Label.h"

#include "support/WaitWindow.h"

#include <QRegularExpression>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Adds the two actions these tests repeat to the window fixture. Rows are identified by their
// text, in the form category|direction|code|name. A handler for the dialog has to be set with
// WhenDialogOpens before the press that opens it, since the press returns only after the dialog
// has been dealt with.
class KmsxwhRecordTest : public KmsxwhWindowTest
{
protected:
    // Puts the cursor on the grid row that reads `row`, as a click does.
    void GoTo(const QString& row)
    {
        const int index = int(Rows().indexOf(row));
        // A missing row gives index -1. The assertion leaves GoTo with a failure naming the row,
        // before the click is aimed at an invalid cell.
        ASSERT_GE(index, 0) << row.toStdString();
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the grid around it.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {},
            Grid()->visualRect(Grid()->model()->index(index, 0)).center());
        // Lets the window finish handling the click before the current row is read.
        Settle();
        ASSERT_EQ(Current(), row);
    }

    // Clicks the real button, so the dialog's checks and its saving run just as they do for a
    // user.
    static void PressOK(TFrmKMSXWH_Edit* dialog) { QTest::mouseClick(dialog->BBtnOK, Qt::LeftButton); }
};

TEST_F(KmsxwhRecordTest, ANewRecordTypedIntoTheDialogIsStoredAndShown)
{
    Open();
    // Narrows the list to one category, which is also the one the new dialog should preselect.
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    GoTo(QStringLiteral("股票买入|借方科目|1002|科目1002"));
    QString caption, category;
    // The values are copied out while the dialog is open and checked after Press returns, when the
    // dialog may no longer be used.
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        caption = dialog->Caption();
        category = dialog->cbbYwlb->currentText();
        Choose(dialog->cbbJdfx, QStringLiteral("减值准备科目"));
        // The blanks around the code must not be sent: the document below has km=2002.
        Type(dialog->edtKm, QStringLiteral(" 2002 "));
        PressOK(dialog);
    });
    Press(window->btnAdd);

    EXPECT_EQ(caption, QStringLiteral("科目筛选维护－新建"));
    EXPECT_EQ(category, QStringLiteral("股票买入")) << "the window's category is preselected";
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.value(0);
    // The direction chosen by its caption is sent as its number, 减值准备科目 as 4, and the two old
    // values are empty because the record is new.
    EXPECT_EQ(Calls("KMSXWH_Add_cg"), QStringList { "param ywlb=1 jdfx=4 km=2002 old_jdfx= old_km=" });
    // A stored record reads as category, direction and code, separated by blanks.
    EXPECT_TRUE(Stored().contains(QStringLiteral("1 4 2002")));
    EXPECT_TRUE(Rows().contains(QStringLiteral("股票买入|减值准备科目|2002|科目2002")));
    // The add answers the new record's number; the dialog hands the list the
    // record's three-field key, and the cursor goes to the new record.
    EXPECT_EQ(Current(), QStringLiteral("股票买入|减值准备科目|2002|科目2002"));
}

TEST_F(KmsxwhRecordTest, ARefusedSaveShowsTheServicesTextAndKeepsTheDialogWithTheInput)
{
    struct Row
    {
        const char* shows;
        // A pointer to member rather than a button, because each turn opens a new window and the
        // button is looked up in that one.
        TToolButton* TFrmKMSXWH_Container::*button;
        const char* direction;
        const char* code;
        const char* title;
    };
    // Both rows start from the record with direction 1 and code 1002. The first adds the same key
    // again; the second changes it to direction 0 and code 1001, which another record of that
    // category already has.
    const Row rows[] = {
        { "a new record that exists", &TFrmKMSXWH_Container::btnAdd, "借方科目", "1002", "添加数据" },
        { "an edit onto a record that exists", &TFrmKMSXWH_Container::btnEdit, "对应科目", "1001",
            "修改数据" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shows);
        Open();
        Choose(window->cbbYwlb, QStringLiteral("股票买入"));
        GoTo(QStringLiteral("股票买入|借方科目|1002|科目1002"));
        boxes.shown.clear();
        // Compared after the attempt to show that the refusal left the stored records as they
        // were.
        const QStringList before = Stored();
        bool stayedOpen = false;
        QString direction, code;
        WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
            Choose(dialog->cbbJdfx, QString::fromUtf8(row.direction));
            Type(dialog->edtKm, QString::fromLatin1(row.code));
            PressOK(dialog);
            // Read directly after the click on OK, while the dialog is still there. A refused save
            // must leave it visible and without a modal result.
            stayedOpen = dialog->isVisible() && dialog->ModalResult() == mrNone;
            direction = dialog->cbbJdfx->currentText();
            code = dialog->edtKm->Text();
        });
        Press(window->*row.button);

        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown.at(0).caption, QString::fromUtf8(row.title));
        EXPECT_EQ(boxes.shown.at(0).style, 48);
        EXPECT_TRUE(boxes.shown.at(0).text.contains(QStringLiteral("已有借贷方向为"))) << boxes.shown.at(0);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(direction, QString::fromUtf8(row.direction));
        EXPECT_EQ(code, QString::fromLatin1(row.code));
        EXPECT_EQ(Stored(), before);
        // The next turn opens its own window. The pointer is cleared so that nothing reaches the
        // deleted one in between.
        delete window;
        window = nullptr;
    }
}

// The code is left empty, so OK must stop at the dialog's own check: one box names the field, the
// focus goes to it, and no add is sent.
TEST_F(KmsxwhRecordTest, AnEmptyRequiredFieldIsAskedForAndNothingIsSent)
{
    Open();
    bool focused = false;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        PressOK(dialog);
        // Taken after the box was closed, since the focus is moved to the field as part of the
        // refused OK.
        focused = dialog->ActiveControl() == dialog->edtKm;
    });
    Press(window->btnAdd);
    EXPECT_EQ(boxes.shown,
        QList<Box> { (Box { QStringLiteral("请输入『科目代码』"), QStringLiteral("提示"), 48 }) });
    EXPECT_TRUE(focused);
    EXPECT_TRUE(Calls("KMSXWH_Add_cg").isEmpty());
}

TEST_F(KmsxwhRecordTest, EditingTheAccountCodeSendsTheRecordsKeyAndItsOldValues)
{
    Open();
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    GoTo(QStringLiteral("股票买入|借方科目|1002|科目1002"));
    QString caption, loaded;
    bool categoryLocked = false;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        caption = dialog->Caption();
        loaded = dialog->cbbYwlb->currentText() + u'|' + dialog->cbbJdfx->currentText() + u'|'
            + dialog->edtKm->Text();
        // The category cannot be changed during an edit: the box is read-only and is left out of
        // the tab order.
        categoryLocked = !dialog->cbbYwlb->property("TabStop").toBool()
            && dialog->cbbYwlb->property("ReadOnly").toBool();
        Type(dialog->edtKm, QStringLiteral("1003"));
        PressOK(dialog);
    });
    Press(window->btnEdit);

    EXPECT_EQ(caption, QStringLiteral("科目筛选维护－编辑"));
    EXPECT_EQ(loaded, QStringLiteral("股票买入|借方科目|1002"));
    EXPECT_TRUE(categoryLocked);
    // The dialog reads the record again by its key when it opens, instead of relying on the list's
    // row.
    EXPECT_EQ(Calls("KMSXWH_Item"), QStringList { "Params ywlb=1 jdfx=1 km=1002" });
    // The new code stands in km, while old_jdfx and old_km keep the key the record was loaded
    // with, so the service can find what to change.
    EXPECT_EQ(
        Calls("KMSXWH_Edit_cg"), QStringList { "param ywlb=1 jdfx=1 km=1003 old_jdfx=1 old_km=1002 bb=0" });
    // The new key is present and the old one gone, so the record was changed and not copied.
    EXPECT_TRUE(Stored().contains(QStringLiteral("1 1 1003")));
    EXPECT_FALSE(Stored().contains(QStringLiteral("1 1 1002")));
    // The record's key has changed with its code, so after the reload the cursor has to be placed
    // by the new key.
    EXPECT_EQ(Current(), QStringLiteral("股票买入|借方科目|1003|科目1003")) << "the cursor keeps its row";
}

// A stored name that code page 936 cannot hold shows in one form in the
// grid, the category boxes and the dialog's account label; the window tells
// of it once, and no record dialog adds a box of its own.
TEST_F(KmsxwhRecordTest, ANameGbkCannotHoldShowsOneWayWithOneNoticePerWindow)
{
    {
        // Its block ends before the window opens, so this second connection is closed by the time
        // the window reads the database.
        SqliteDatabase other(dir.filePath("kmsxwh.db"));
        // Changes one category name and one account name before the first load, so the window
        // meets both from the start.
        other.exec("UPDATE ywlb SET vc_mc = '股票𠀀' WHERE l_bh = 1; UPDATE kmdm SET vc_kmmc = '存款𠀀' "
                   "WHERE vc_km = '1002'");
    }
    Open();
    ASSERT_EQ(boxes.shown.size(), 1);
    // The one box names the category by its number.
    EXPECT_TRUE(boxes.shown.first().text.contains(QStringLiteral("业务类别编号 1"))) << boxes.shown.first();
    EXPECT_EQ(window->cbbYwlb->Items().ToStringList().value(1), QStringLiteral("股票𠀀"));
    Choose(window->cbbYwlb, QStringLiteral("股票𠀀"));
    GoTo(QStringLiteral("股票𠀀|借方科目|1002|存款𠀀"));
    // Opens the dialog twice, to show that repeating it adds no notice either.
    for (int time = 0; time < 2; ++time) {
        QString seen;
        WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
            seen = dialog->cbbYwlb->currentText() + u'|' + dialog->lblKmmc->Caption();
            QTest::mouseClick(dialog->BBtnCancel, Qt::LeftButton);
        });
        Press(window->btnEdit);
        EXPECT_EQ(seen, QStringLiteral("股票𠀀|存款𠀀"));
    }
    // Still the single box from opening the window, after two dialogs that showed the same names.
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.shown.last();
}

TEST_F(KmsxwhRecordTest, AnUnchangedEditSendsNothingClosesWithOKAndReloads)
{
    Open();
    GoTo(QStringLiteral("股票卖出|借方科目|1001|科目1001"));
    // Counted before the dialog opens, so the check at the end measures the reload caused by this
    // OK alone.
    const qsizetype loads = Calls("KMSXWH_List").size();
    bool closed = false;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        // Blanks around the code do not count as a change.
        Type(dialog->edtKm, QStringLiteral("  1001 "));
        PressOK(dialog);
        closed = dialog->ModalResult() == mrOk;
    });
    Press(window->btnEdit);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Calls("KMSXWH_Edit_cg").isEmpty());
    // An OK reloads the list even if nothing was sent.
    EXPECT_EQ(Calls("KMSXWH_List").size(), loads + 1);
    EXPECT_EQ(Current(), QStringLiteral("股票卖出|借方科目|1001|科目1001"));
}

// The dialog still opens when the record does not load. It shows the record
// as the list has it (not the first category and direction), so that an OK
// does not save other values over the record.
TEST_F(KmsxwhRecordTest, ARecordThatDoesNotLoadOpensWithTheListsValues)
{
    struct Row
    {
        const char* shows;
        // In the order outcome, result, error text.
        ScriptedBusinessService::Answer answer;
        QList<Box> boxes;
    };
    // A failure shows a box only if it comes with a text, and a success without a record set shows
    // none. In all three cases the dialog opens and takes its values from the list.
    const Row rows[] = {
        { "the load fails", { -5, QString(), QStringLiteral("记录不存在") },
            { Box { QStringLiteral("记录不存在"), QStringLiteral("获取单条记录"), 48 } } },
        { "it fails without a text", { -5, QString(), QString() }, {} },
        { "no record set comes back", { 0, QString(), QString() }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shows);
        Open();
        GoTo(QStringLiteral("股票卖出|借方科目|1001|科目1001"));
        // Set after the window is open, and it replaces just the reading of one record; the list
        // itself comes from the database.
        service.answerWith(QStringLiteral("KMSXWH_Item"), [&](const QString&) { return row.answer; });
        boxes.shown.clear();
        QString shown;
        bool closed = false;
        WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
            shown = dialog->cbbYwlb->currentText() + u'|' + dialog->cbbJdfx->currentText() + u'|'
                + dialog->edtKm->Text();
            // The values shown equal the record's own, so this OK counts as an unchanged edit: the
            // dialog closes and no edit is sent. Had the dialog started with its first category
            // and direction, this click would have changed the record.
            PressOK(dialog);
            closed = dialog->ModalResult() == mrOk;
        });
        Press(window->btnEdit);
        EXPECT_EQ(boxes.shown, row.boxes);
        EXPECT_EQ(shown, QStringLiteral("股票卖出|借方科目|1001"));
        EXPECT_TRUE(closed);
        EXPECT_TRUE(Calls("KMSXWH_Edit_cg").isEmpty());
        EXPECT_TRUE(Stored().contains(QStringLiteral("2 1 1001")));
        delete window;
        window = nullptr;
    }
}

TEST_F(KmsxwhRecordTest, ViewingShowsTheRecordReadOnlyWithOnlyClose)
{
    Open();
    GoTo(QStringLiteral("股票卖出|利息所得税科目|2001|科目2001"));
    const qsizetype loads = Calls("KMSXWH_List").size();
    QString caption, cancel, loaded, description;
    // Both start with the opposite of what is expected, so the test cannot pass if the dialog
    // never opens.
    bool okShown = true, readOnly = false;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        caption = dialog->Caption();
        okShown = dialog->BBtnOK->isVisible();
        cancel = dialog->BBtnCancel->text();
        description = dialog->LabelDesc->Caption();
        loaded = dialog->cbbYwlb->currentText() + u'|' + dialog->cbbJdfx->currentText() + u'|'
            + dialog->edtKm->Text();
        readOnly = dialog->edtKm->ReadOnly() && dialog->cbbJdfx->property("ReadOnly").toBool();
        QTest::mouseClick(dialog->BBtnCancel, Qt::LeftButton);
    });
    // A double-click on a row views it.
    const QPoint cell = Grid()->visualRect(Grid()->model()->index(DataSet()->RecNo() - 1, 1)).center();
    // Moves the mouse pointer to the cell as well, so code that asks for the pointer's position
    // finds the same place as the event reports.
    QCursor::setPos(Grid()->viewport()->mapToGlobal(cell));
    QTest::mouseDClick(Grid()->viewport(), Qt::LeftButton, {}, cell);
    Settle();

    EXPECT_EQ(caption, QStringLiteral("科目筛选维护－查看"));
    EXPECT_FALSE(okShown);
    EXPECT_EQ(cancel, QStringLiteral("关闭"));
    EXPECT_EQ(description, QStringLiteral("科目筛选维护记录"));
    EXPECT_EQ(loaded, QStringLiteral("股票卖出|利息所得税科目|2001"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(Calls("KMSXWH_List").size(), loads) << "viewing never reloads";
}

// The limit is counted in bytes and not in characters, and it is applied while typing, so it is
// checked on what the field has kept.
TEST_F(KmsxwhRecordTest, TheDialogOffersAllSixDirectionsAndFifteenBytesOfCode)
{
    Open();
    QStringList offered, kept;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        for (int i = 0; i < dialog->cbbJdfx->count(); ++i)
            offered << dialog->cbbJdfx->ItemValue(i) + u'=' + dialog->cbbJdfx->itemText(i);
        // Sixteen digits are cut to fifteen. Eight Chinese characters need sixteen bytes; seven
        // take fourteen, and the eighth is dropped whole because it would pass fifteen.
        for (const QString& typed :
            { QStringLiteral("1234567890123456"), QStringLiteral("科目代码科目代码") }) {
            Type(dialog->edtKm, typed);
            kept << dialog->edtKm->Text();
        }
    });
    Press(window->btnAdd);
    // The value of an entry is the direction's number, the one sent as jdfx.
    EXPECT_EQ(offered,
        (QStringList { "0=对应科目", "1=借方科目", "2=贷方科目", "3=利息所得税科目", "4=减值准备科目",
            "5=减值损失科目" }));
    // A Chinese character is two bytes of code page 936.
    EXPECT_EQ(kept, (QStringList { "123456789012345", "科目代码科目代" }));
}

TEST_F(KmsxwhRecordTest, TheAddsAnswerDecidesWhetherTheListReloads)
{
    struct Row
    {
        const char* shows;
        // Held in 64 bits because a record number may pass the range of int: 2147483648 cut to 32
        // bits would turn negative and look like a failure.
        qint64 answer;
        bool reloads;
    };
    for (const Row& row :
        { Row { "a new number reloads", 5, true }, Row { "a number past 2^31-1 reloads", 2147483648, true },
            Row { "0 saves but does not reload", 0, false } }) {
        SCOPED_TRACE(row.shows);
        Open();
        // Answers in place of the database, so nothing is stored; the test looks only at how the
        // dialog and the list take the number.
        service.answerWith(QStringLiteral("KMSXWH_Add_cg"), [&](const QString&) {
            return ScriptedBusinessService::Answer { row.answer, QString(), QString() };
        });
        const qsizetype loads = Calls("KMSXWH_List").size();
        bool closed = false;
        WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
            Type(dialog->edtKm, QStringLiteral("1003"));
            PressOK(dialog);
            closed = dialog->ModalResult() == mrOk;
        });
        Press(window->btnAdd);
        EXPECT_TRUE(closed);
        // The dialog closes with OK in all three cases, but the list is loaded again only for a
        // number other than 0.
        EXPECT_EQ(Calls("KMSXWH_List").size(), loads + (row.reloads ? 1 : 0));
        Variant nodeId;
        // The second round calls ShowNewDialog directly, to see the return value and the key that
        // the window would otherwise use up itself.
        WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
            Type(dialog->edtKm, QStringLiteral("1003"));
            PressOK(dialog);
        });
        EXPECT_EQ(ShowNewDialog(QStringLiteral("1"), nodeId), row.reloads);
        // The key is filled in even when the answer is 0 and the function returns false. Its parts
        // are texts: the category passed in, direction 0 as the preselected first entry, and the
        // typed code.
        EXPECT_EQ(nodeId,
            Variant(VariantArray { Variant(QStringLiteral("1")), Variant(QStringLiteral("0")),
                Variant(QStringLiteral("1003")) }))
            << "the new record's key";
        delete window;
        window = nullptr;
    }
}

TEST_F(KmsxwhRecordTest, DeleteAsksFirstAndTheCursorTakesTheNextRow)
{
    Open();
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    GoTo(QStringLiteral("股票买入|借方科目|1002|科目1002"));

    // Answers the next box with Cancel. Once this list is used up, the later questions in this
    // test are taken as confirmed.
    boxes.answers = { 2 };
    Press(window->btnDel);
    const Box question { QStringLiteral(
                             "请确认是否删除当前所选的记录？\n\n股票买入 / 借方科目 / 1002 科目1002"),
        QStringLiteral("确认删除"), 289 };
    // The question names the record by category, direction, code and account name, so the user
    // sees what would go.
    EXPECT_EQ(boxes.shown, QList<Box> { question });
    EXPECT_TRUE(Calls("KMSXWH_Del_cg").isEmpty()) << "Cancel keeps the record";
    EXPECT_EQ(Rows().size(), 3);

    Press(window->btnDel);
    // The document carries the key of the row under the cursor, with the direction as its number.
    EXPECT_EQ(Calls("KMSXWH_Del_cg"), QStringList { "Params ywlb=1 jdfx=1 km=1002 bb=0" });
    EXPECT_FALSE(Stored().contains(QStringLiteral("1 1 1002")));
    EXPECT_EQ(Rows(), (QStringList { "股票买入|对应科目|1001|科目1001", "股票买入|贷方科目|1101|科目1101" }));
    EXPECT_EQ(Current(), QStringLiteral("股票买入|贷方科目|1101|科目1101")) << "the row that moved up";

    // The Delete key does the same; on the last row the cursor lands on the
    // new last row.
    QTest::keyClick(Grid(), Qt::Key_Delete);
    Settle();
    EXPECT_EQ(Rows(), QStringList { "股票买入|对应科目|1001|科目1001" });
    EXPECT_EQ(Current(), QStringLiteral("股票买入|对应科目|1001|科目1001"));
    // Three questions, one for the cancelled attempt, one for the button and one for the key. A
    // quick successful delete of one row adds no box.
    EXPECT_EQ(boxes.shown.size(), 3);
}

TEST_F(KmsxwhRecordTest, MultiSelectDeletesTheTickedRowsAndStopsAtTheFirstFailure)
{
    Open();
    // One ticked row is asked about as one row.
    ToggleTick(0);
    // Cancelled, so the row stays ticked and joins the batch below.
    boxes.answers = { 2 };
    Press(window->btnDel);
    EXPECT_EQ(boxes.shown.value(0).text,
        QStringLiteral("请确认是否删除当前所选的记录？\n\n股票买入 / 对应科目 / 1001 科目1001"));

    ToggleTick(2);
    ToggleTick(3);
    ASSERT_EQ(Frame()->Selects()->Count(), 3);
    // Makes the second delete call fail. The first ticked row goes, the second is refused, and the
    // third is never sent.
    FailCall(QStringLiteral("KMSXWH_Del_cg"), 2, QStringLiteral("记录正在被使用"));
    boxes.shown.clear();
    const qsizetype loads = Calls("KMSXWH_List").size();
    Press(window->btnDel);

    EXPECT_EQ(boxes.shown,
        (QList<Box> { Box { QStringLiteral("当前选择的记录有3条可删除，请确认是否批量删除？"),
                          QStringLiteral("批量删除"), 289 },
            Box { QStringLiteral("记录正在被使用\n已删除 1 条，失败于第 2 条"), QStringLiteral("删除数据"),
                48 } }))
        << "the failure of a batch says how many rows went before it";
    // The third ticked row, category 2 with code 1001, is missing here because the batch ends at
    // the failure.
    EXPECT_EQ(Calls("KMSXWH_Del_cg"),
        (QStringList { "Params ywlb=1 jdfx=0 km=1001 bb=0", "Params ywlb=1 jdfx=2 km=1101 bb=0" }));
    EXPECT_EQ(Stored(), (QStringList { "1 1 1002", "1 2 1101", "2 1 1001", "2 3 2001" }));
    EXPECT_EQ(Calls("KMSXWH_List").size(), loads + 1) << "the list reloads after the one that went";
    EXPECT_FALSE(Rows().contains(QStringLiteral("股票买入|对应科目|1001|科目1001")));
}

// With no error text there is nothing to put in a box, so the confirmation stays the only one. The
// count must still reach the user, and the status bar tells how many rows went and which one did
// not.
TEST_F(KmsxwhRecordTest, ABatchStoppedWithoutAnErrorTextShowsNoBoxAndTheCountGoesToTheStatusBar)
{
    Open();
    for (int row : { 0, 1, 2 })
        ToggleTick(row);
    FailCall(QStringLiteral("KMSXWH_Del_cg"), 2, QString());
    Press(window->btnDel);
    EXPECT_EQ(boxes.shown,
        (QList<Box> { Box { QStringLiteral("当前选择的记录有3条可删除，请确认是否批量删除？"),
            QStringLiteral("批量删除"), 289 } }));
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已删除 1 条，第 2 条未能删除"));
    // One of the five records is gone, the one deleted before the second call failed.
    EXPECT_EQ(Stored().size(), 4);
}

TEST_F(KmsxwhRecordTest, ALongBatchDeleteShowsItsProgressHoldsOffInputAndStopsWhereItIsCancelled)
{
    // Ten rows of one category, all ticked; every step of the batch shows the
    // wait window at once instead of after half a second.
    QStringList kept;
    // Five directions with two codes each make ten records of category 3. They are added through
    // the database service before the window opens, so its first load already lists them.
    for (int jdfx = 0; jdfx < 5; ++jdfx) {
        for (const char* km : { "1001", "1002" }) {
            QString result, error;
            ASSERT_GE(
                database->call(QStringLiteral("KMSXWH_Add_cg"),
                    QStringLiteral("<param ywlb=\"3\" jdfx=\"%1\" km=\"%2\" old_jdfx=\"\" old_km=\"\"/>")
                        .arg(jdfx)
                        .arg(QLatin1String(km)),
                    result, error),
                0);
        }
    }
    // Restores the timing in its destructor, so the usual values come back even when an assertion
    // ends the test early.
    struct Timing
    {
        Timing() { WaitJob::setTiming(0ms, 0ms); }
        ~Timing() { WaitJob::setTiming(500ms, 50ms); }
    } timing;
    Open();
    Choose(window->cbbYwlb, QStringLiteral("债券买入"));
    for (int row = 0; row < 10; ++row)
        ToggleTick(row);
    ASSERT_EQ(Frame()->Selects()->Count(), 10);
    QStringList forms;
    // Notes every form that is opened modally. An entry here would mean that the click on the
    // button for a new record got through during the batch.
    Application()->SetModalHook([&](TForm* form) { forms << form->objectName(); });

    // What the window says at each call; a click on 新建 while the second row
    // goes, and one on 取消 while the fourth goes.
    QStringList progress;
    // Runs once for each delete call and acts as the user would in the middle of the batch, then
    // lets the real database carry out the delete.
    service.answerWith(QStringLiteral("KMSXWH_Del_cg"), [&](const QString& params) {
        // Read before the row is deleted, so the first call sees 0 / 10 and the fourth 3 / 10.
        progress << WaitProgress();
        if (progress.size() == 2)
            PostClick(window->btnAdd);
        if (progress.size() == 4) {
            // The cancel is clicked while the fourth row is under way. That row is still deleted,
            // so the message counts four and names the fifth as the place where it stopped.
            QWidget* cancel = WaitCancelButton();
            EXPECT_NE(cancel, nullptr);
            if (cancel)
                PostClick(cancel);
        }
        ScriptedBusinessService::Answer answer;
        // The outcome, result and error of the database are passed on unchanged, so the records
        // checked at the end were really removed.
        answer.outcome = database->call(QStringLiteral("KMSXWH_Del_cg"), params, answer.result, answer.error);
        return answer;
    });
    Press(window->btnDel);

    EXPECT_EQ(progress, (QStringList { "0 / 10", "1 / 10", "2 / 10", "3 / 10" }));
    EXPECT_TRUE(forms.isEmpty()) << "the click on 新建 during the batch was thrown away";
    EXPECT_EQ(boxes.shown,
        (QList<Box> { Box { QStringLiteral("当前选择的记录有10条可删除，请确认是否批量删除？"),
                          QStringLiteral("批量删除"), 289 },
            Box { QStringLiteral("已删除 4 条，取消于第 5 条"), QStringLiteral("批量删除"), 64 } }));
    EXPECT_EQ(WaitProgress(), QString()) << "the wait window is gone";
    // The first four rows in tick order went; exactly the six not reached stay.
    EXPECT_EQ(Stored().filter(QRegularExpression(QStringLiteral("^3 "))),
        (QStringList { "3 2 1001", "3 2 1002", "3 3 1001", "3 3 1002", "3 4 1001", "3 4 1002" }));
    EXPECT_EQ(Rows().size(), 6) << "the list reloads with the rows that stay";
}

// A colleague changes or deletes the record while it is open here: the save
// or delete is refused with the colleague's name, nothing of theirs is
// overwritten, and the list shows the record as it is now.
TEST_F(KmsxwhRecordTest, AChangeOfARecordAColleagueChangedMeanwhileIsRefusedWithTheirName)
{
    database->addUser(QStringLiteral("lihua"), QStringLiteral("李华"));
    database->setFormGrant(QStringLiteral("lihua"), SqliteBusinessService::kKmsxwhWindow, 3);
    // A second service on the same database file, signed in as the colleague; what it changes does
    // not show in the open window until that reloads.
    SqliteBusinessService colleague(dir.filePath("kmsxwh.db"), QStringLiteral("lihua"));
    const auto colleagueCalls = [&colleague](const char* method, const QString& params) {
        QString result, error;
        // The colleague's own change must succeed, otherwise the refusal tested afterwards would
        // have no cause.
        EXPECT_EQ(colleague.call(QString::fromLatin1(method), params, result, error), 0) << qPrintable(error);
    };
    Open();
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    GoTo(QStringLiteral("股票买入|借方科目|1002|科目1002"));
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        // Moved away and back: the same key, another version.
        colleagueCalls("KMSXWH_Edit_cg",
            QStringLiteral("<param ywlb=\"1\" jdfx=\"3\" km=\"1002\" old_jdfx=\"1\" old_km=\"1002\"/>"));
        colleagueCalls("KMSXWH_Edit_cg",
            QStringLiteral("<param ywlb=\"1\" jdfx=\"1\" km=\"1002\" old_jdfx=\"3\" old_km=\"1002\"/>"));
        // The key is the same as when the dialog loaded the record, so comparing old_jdfx and
        // old_km alone would find nothing wrong. The save must be refused because of the two edits
        // in between.
        Type(dialog->edtKm, QStringLiteral("2001"));
        PressOK(dialog);
    });
    // Taken after the handler is set but before it runs, so it counts the loads up to the press.
    const qsizetype listed = Calls("KMSXWH_List").size();
    Press(window->btnEdit);
    ASSERT_EQ(boxes.shown.size(), 1) << qPrintable(
        boxes.shown.value(0).text + u'\n' + boxes.shown.value(1).text);
    // The time of the colleague's change is not known beforehand, so only its form is checked,
    // along with the name and the wording around it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^该记录已被 lihua 于 \\d{4}-\\d\\d-\\d\\d "
                                                  "\\d\\d:\\d\\d:\\d\\d 修改，请刷新后再改$"))
                    .match(boxes.shown.at(0).text)
                    .hasMatch())
        << qPrintable(boxes.shown.at(0).text);
    EXPECT_EQ(boxes.shown.at(0).caption, QStringLiteral("修改数据"));
    EXPECT_TRUE(Stored().contains(QStringLiteral("1 1 1002")));
    EXPECT_FALSE(Stored().contains(QStringLiteral("1 1 2001")));
    // Although the save was refused, the list is loaded again to show the record as the colleague
    // left it.
    EXPECT_EQ(Calls("KMSXWH_List").size(), listed + 1) << "the list reloads";
    EXPECT_EQ(Current(), QStringLiteral("股票买入|借方科目|1002|科目1002"));

    // Deleted by the colleague after the list showed it.
    boxes.shown.clear();
    GoTo(QStringLiteral("股票买入|贷方科目|1101|科目1101"));
    // The window still lists this row, so the delete below is confirmed for a record that no
    // longer exists.
    colleagueCalls("KMSXWH_Del_cg", QStringLiteral("<Params ywlb=\"1\" jdfx=\"2\" km=\"1101\"/>"));
    Press(window->btnDel);
    ASSERT_EQ(boxes.shown.size(), 2) << "the question, then the refusal";
    EXPECT_TRUE(boxes.shown.at(1).text.startsWith(QStringLiteral("该记录已被 lihua 于 ")))
        << qPrintable(boxes.shown.at(1).text);
    // The text says that the record was deleted, where the refused edit above says it was changed.
    EXPECT_TRUE(boxes.shown.at(1).text.contains(QStringLiteral(" 删除，")));
    EXPECT_FALSE(Rows().contains(QStringLiteral("股票买入|贷方科目|1101|科目1101"))) << "the list reloads";
}

} // namespace
