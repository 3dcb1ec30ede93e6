// The record dialog and the window in an accountant's hands: the chart of
// accounts under the account code, the keyboard, the status bar.
#include "KmsxwhWindowFixture.h"

#include "framework/BaseListFrame_Select.h"
#include "kmsxwh/AccountCompleter.h"
#include "kmsxwh/AccountReference.h"
#include "kmsxwh/FieldFocusMark.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/SpeedButton.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QTreeView>

namespace {

// Each test runs against the opened window. The dialogs are modal, so a test hands over a function
// that acts as the user while the dialog is up and notes what it sees in local lists; most
// comparisons follow once the button press has returned. A failed ASSERT inside such a function
// leaves that function, not the test.
class KmsxwhDialogInHand : public KmsxwhWindowTest
{
protected:
    // The accounts go in before Open(). 100201 belongs one level below 1002 and is the chart's
    // only account that is not on level one, which the tests of the reference tree rely on.
    void SetUp() override
    {
        KmsxwhWindowTest::SetUp();
        database->addAccount(QStringLiteral("100201"), QStringLiteral("工商银行存款"), 2);
        database->addAccount(QStringLiteral("1012"), QStringLiteral("其他货币资金"), 1);
        database->addAccount(QStringLiteral("2202"), QStringLiteral("应付账款"), 1);
        Open();
    }

    // Runs `person` on a new record's dialog, opened with the tool bar.
    void OnNewDialog(std::function<void(TFrmKMSXWH_Edit*)> person)
    {
        // The hook must be in place before the button is pressed, since the press does not return
        // until the dialog is done. The dialog is made the active window first, because keyboard
        // focus depends on it.
        WhenDialogOpens([person](TFrmKMSXWH_Edit* dialog) {
            QApplication::setActiveWindow(dialog);
            person(dialog);
        });
        Press(window->btnAdd);
    }

    // The drop-down is a window of its own. While it is open the tests send their keys to it, not
    // to the edit.
    static QAbstractItemView* List(TFrmKMSXWH_Edit* dialog) { return dialog->FAccounts->popup(); }
    // A hidden list counts as nothing offered, so rows left over from an earlier search are not
    // taken for an answer to the present text.
    static QStringList Offered(TFrmKMSXWH_Edit* dialog)
    {
        return List(dialog)->isVisible() ? dialog->FAccounts->ShownRows() : QStringList();
    }
    static QString Focused(TFrmKMSXWH_Edit* dialog)
    {
        // The dialog's own focus widget, which Qt remembers for each window even while another one
        // is active.
        QWidget* focused = dialog->focusWidget();
        return focused ? focused->objectName() : QStringLiteral("none");
    }
};

TEST_F(KmsxwhDialogInHand, TheAccountListOffersWhatTheTypedTextFinds)
{
    struct Row
    {
        const char* typed;
        QStringList offered;
    };
    // A text matches the beginning of a code, a part of a name, or a name's pinyin from any
    // character on: 银行 and yhck both start in the middle of 工商银行存款. Codes are ordered as text, so
    // 100201 stands between 1002 and 1003.
    const Row rows[] = {
        { "100", { "1001  科目1001", "1002  科目1002", "100201  工商银行存款", "1003  科目1003" } },
        { "银行", { "100201  工商银行存款" } },
        { "yhck", { "100201  工商银行存款" } },
        { "YXCK", { "100201  工商银行存款" } }, // 行 is read hang and xing
        { "yfzk", { "2202  应付账款" } },
        { "qthb", { "1012  其他货币资金" } },
        { "yinhangcunkuan", { "100201  工商银行存款" } }, // full pinyin
        { "yinhck", { "100201  工商银行存款" } }, // and mixed forms
        { "yhcunkuan", { "100201  工商银行存款" } },
        { "qitahuobi", { "1012  其他货币资金" } },
        { "zz", {} },
    };
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        // Checked first, as Offered() goes through this pointer, which is null when the chart
        // could not be read.
        ASSERT_NE(dialog->FAccounts, nullptr);
        // A direction no record uses: nothing is marked.
        Choose(dialog->cbbJdfx, QStringLiteral("利息所得税科目"));
        for (const Row& row : rows) {
            Type(dialog->edtKm, QString::fromUtf8(row.typed));
            // The last row, "zz", follows rows that opened the list, so it also shows that a text
            // without a match closes it again.
            EXPECT_EQ(Offered(dialog), row.offered) << row.typed;
        }
    });
}

TEST_F(KmsxwhDialogInHand, DownAndEnterTakeAnAccountEscapeClosesOnlyTheList)
{
    QStringList seen;
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        Choose(dialog->cbbJdfx, QStringLiteral("利息所得税科目"));
        // Enter takes the highlighted candidate, the first one at the start.
        Type(dialog->edtKm, QStringLiteral("yfzk"));
        QTest::keyClick(List(dialog), Qt::Key_Return);
        seen << dialog->edtKm->Text();
        Type(dialog->edtKm, QStringLiteral("100"));
        // The highlight starts on 1001. Down goes to 1002, Down again to 100201, and Up back to
        // 1002, which Enter then takes.
        QTest::keyClick(List(dialog), Qt::Key_Down);
        QTest::keyClick(List(dialog), Qt::Key_Down);
        QTest::keyClick(List(dialog), Qt::Key_Up);
        QTest::keyClick(List(dialog), Qt::Key_Return);
        seen << dialog->edtKm->Text();
        Type(dialog->edtKm, QStringLiteral("工商"));
        ASSERT_TRUE(List(dialog)->isVisible());
        QTest::keyClick(List(dialog), Qt::Key_Return);
        seen << dialog->edtKm->Text() << dialog->lblKmmc->Caption();
        EXPECT_FALSE(List(dialog)->isVisible());
        EXPECT_TRUE(dialog->isVisible()) << "Enter in the list takes the account only";

        Type(dialog->edtKm, QStringLiteral("10"));
        ASSERT_TRUE(List(dialog)->isVisible());
        // Typing goes on while the list is open, with the edit's refusals.
        QTest::keyClicks(List(dialog), QStringLiteral("0'2"));
        // The edit had "10". Of the three keys it takes 0 and 2 and refuses the quote, which
        // leaves 1002, although the keys went to the list.
        EXPECT_EQ(dialog->edtKm->Text(), QStringLiteral("1002"));
        EXPECT_EQ(Offered(dialog), (QStringList { "1002  科目1002", "100201  工商银行存款" }));
        QTest::keyClick(List(dialog), Qt::Key_Escape);
        EXPECT_FALSE(List(dialog)->isVisible());
        EXPECT_TRUE(dialog->isVisible()) << "Escape in the list closes the list only";
        // Escape in the list must not reach the dialog, which would ask whether to throw the typed
        // code away.
        EXPECT_TRUE(boxes.shown.isEmpty());
        seen << dialog->edtKm->Text();
    });
    EXPECT_EQ(seen, (QStringList { "2202", "1002", "100201", "工商银行存款", "1002" }));
}

// The seeded records use 1001 (股票买入, 对应科目), 1002 (借方科目), 1101
// (贷方科目), and in 股票卖出 1001 (借方科目) and 2001.
TEST_F(KmsxwhDialogInHand, AccountsUsedAlreadyAreMarkedListedLastAndSaidAtOnce)
{
    // The window then holds the records of 股票买入, and the dialog can tell from them which accounts
    // are used. For another category it has to ask the service.
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    const qsizetype loads = Calls("KMSXWH_List").size();
    QStringList seen;
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        Type(dialog->edtKm, QStringLiteral("100"));
        // A new record starts with 对应科目, for which 1001 is taken in this category. It therefore
        // moves behind 1003 and carries the mark.
        seen << Offered(dialog).join(u',');
        // Taking a used account says so beside the code, before any Enter.
        Type(dialog->edtKm, QStringLiteral("1001"));
        QTest::keyClick(List(dialog), Qt::Key_Return);
        seen << dialog->lblKmmc->Caption();
        Choose(dialog->cbbJdfx, QStringLiteral("借方科目"));
        // The mark belongs to category, direction and code together: 1001 is free for 借方科目 here,
        // and used again for the same direction in 股票卖出.
        seen << dialog->lblKmmc->Caption();
        // A category the list does not hold is asked of the service once.
        Choose(dialog->cbbYwlb, QStringLiteral("股票卖出"));
        seen << dialog->lblKmmc->Caption();
        Choose(dialog->cbbYwlb, QStringLiteral("股票买入"));
        // The second visit to 股票卖出 must be served from what the first one fetched; the check of
        // the calls below allows one load.
        Choose(dialog->cbbYwlb, QStringLiteral("股票卖出"));
    });
    EXPECT_EQ(seen,
        (QStringList { "1002  科目1002,100201  工商银行存款,1003  科目1003,1001  科目1001  已用",
            "科目1001（已用：已有此借贷方向的记录）", "科目1001",
            "科目1001（已用：已有此借贷方向的记录）" }));
    // Skips the loads made before the dialog. The one left comes from the dialog and carries an
    // empty ywlbmc, where the window sends the category's name.
    EXPECT_EQ(Calls("KMSXWH_List").mid(loads), QStringList { "param ywlb=2 ywlbmc=" });
    EXPECT_TRUE(boxes.shown.isEmpty());

    // The record being edited does not count as used by another.
    seen.clear();
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Down); // 股票买入 / 借方科目 / 1002
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        seen << dialog->lblKmmc->Caption();
        // Types the record's own code again. Its own key must not mark it, so 1002 keeps its place
        // at the top with no mark.
        Type(dialog->edtKm, QStringLiteral("1002"));
        seen << Offered(dialog).join(u',');
    });
    Press(window->btnEdit);
    EXPECT_EQ(seen, (QStringList { "科目1002", "1002  科目1002,100201  工商银行存款" }));
}

// The tree as it reads on screen: one "code|name|leaf mark" row per shown
// row, indented two blanks a level, the current row starred.
QStringList TreeRows(const QTreeView* tree, const QModelIndex& parent = {}, const QString& indent = {})
{
    // Goes down the tree depth first, each row followed by its children. The indent grows by one
    // step with each level of recursion.
    QStringList rows;
    const QAbstractItemModel* model = tree->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        QStringList cells;
        for (int c = 0; c < model->columnCount(parent); ++c)
            cells << model->index(r, c, parent).data().toString();
        rows << (tree->currentIndex() == row ? u'*' : u' ') + indent + cells.join(u'|');
        // Rows under a closed branch are left out: a closed 1002 appears alone, an opened one with
        // 100201 beneath it.
        if (tree->isExpanded(row))
            rows << TreeRows(tree, row, indent + QStringLiteral("  "));
    }
    return rows;
}

TEST_F(KmsxwhDialogInHand, TheReferenceShowsTheChartLevelByLevelFindsAndTakesAnAccount)
{
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    QStringList seen;
    QList<QStringList> trees;
    int references = 0;
    // One hook serves both forms. The reference opens from inside the record dialog, so the hook
    // is entered a second time while the first call still waits in its key press or mouse click.
    Application()->SetModalHook([&](TForm* form) {
        if (auto* dialog = qobject_cast<TFrmKMSXWH_Edit*>(form)) {
            QApplication::setActiveWindow(dialog);
            dialog->edtKm->setFocus();
            // Returns once the reference has closed. The lines after it therefore see the code
            // that was taken there, and the two visits are told apart by the counter.
            QTest::keyClick(dialog->edtKm, Qt::Key_F7);
            seen << dialog->edtKm->Text() << dialog->lblKmmc->Caption();
            QTest::mouseClick(dialog->btnKmck, Qt::LeftButton);
            seen << dialog->edtKm->Text() << dialog->focusWidget()->objectName();
            // Leaves before the part that expects the reference form.
            return;
        }
        auto* reference = qobject_cast<TFrmAccountReference*>(form);
        ASSERT_NE(reference, nullptr);
        QApplication::setActiveWindow(reference);
        ++references;
        trees << TreeRows(reference->tvAccounts);
        if (references == 1) {
            // The search as the drop-down's: 工商银行 by its initials.
            QTest::keyClicks(reference->edtSearch, QStringLiteral("gsyh"));
            // The search keeps a match's parent so that the tree still hangs together: 1002 stays
            // though it does not match, and the current row is the match below it.
            trees << TreeRows(reference->tvAccounts);
            seen << reference->lblFound->Caption();
            QTest::keyClick(reference->edtSearch, Qt::Key_Return);
            return;
        }
        const QDir folder(QStringLiteral(QL_SCREENSHOT_DIR));
        EXPECT_TRUE(reference->grab().save(folder.filePath(QStringLiteral("account-reference.png"))));
        // The second visit ends with Escape, after which the code must still be 100201 and the
        // focus back in the edit.
        QTest::keyClick(reference->tvAccounts, Qt::Key_Escape);
    });
    Press(window->btnAdd);
    // Two pictures from the first visit, before and after the search, and one from the second.
    // Asserted because the lines below index into the list.
    ASSERT_EQ(trees.size(), 3);
    // Level one closed, the first account current; 1001 is used for
    // 股票买入 / 对应科目.
    EXPECT_EQ(trees[0],
        (QStringList { "*1001|科目1001（已用）|√", " 1002|科目1002|", " 1003|科目1003|√",
            " 1012|其他货币资金|√", " 1101|科目1101|√", " 2001|科目2001|√", " 2002|科目2002|√",
            " 2202|应付账款|√" }));
    EXPECT_EQ(trees[1], (QStringList { " 1002|科目1002|", "*  100201|工商银行存款|√" }));
    // Opened again on the code taken: its level is open.
    EXPECT_EQ(trees[2].mid(0, 4),
        (QStringList {
            " 1001|科目1001（已用）|√", " 1002|科目1002|", "*  100201|工商银行存款|√", " 1003|科目1003|√" }));
    // The count of found accounts comes first although the dialog opened first: the reference
    // notes it while the dialog still waits for F7 to return.
    EXPECT_EQ(seen, (QStringList { "找到 1 个科目", "100201", "工商银行存款", "100201", "edtKm" }));
}

TEST_F(KmsxwhDialogInHand, AfterF2TheFocusIsMarkedOnTheFirstEditableFieldAndATypedCodeIsKept)
{
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    QApplication::setActiveWindow(window);
    Grid()->setFocus();
    QStringList seen;
    // The mark is asked separately from the focus, since the two could part: the mark has to
    // follow when typing moves the focus from the direction box to the code.
    auto marked = [](TFrmKMSXWH_Edit* dialog) {
        QWidget* field = dialog->FFocusMark->MarkedField();
        return field ? field->objectName() : QStringLiteral("none");
    };
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        QApplication::setActiveWindow(dialog);
        seen << dialog->LabelDesc->Caption() << Focused(dialog) << marked(dialog);
        // Typed straight away on the direction box, the code replaces the
        // record's code.
        for (const char key : { '1', '0', '0', '3' })
            QTest::keyClick(QApplication::focusWidget(), key);
        // The focused widget was looked up again for every key. The first digit went to the
        // direction box and moved the focus, and the code still reads 1003, so that digit was not
        // lost on the way.
        seen << Focused(dialog) << dialog->edtKm->Text() << marked(dialog);
        QTest::keyClick(dialog->edtKm, Qt::Key_Return);
    });
    QTest::keyClick(Grid(), Qt::Key_F2);
    Settle();
    EXPECT_EQ(seen, (QStringList { "维护科目筛选", "cbbJdfx", "cbbJdfx", "edtKm", "1003", "edtKm" }));
    // The edit changed the record's code from 1001 to 1003, and the grid's cursor has followed it.
    EXPECT_EQ(Current(), QStringLiteral("股票买入|对应科目|1003|科目1003"));
}

TEST_F(KmsxwhDialogInHand, TheNameBesideTheCodeOrThatTheChartHasNone)
{
    QStringList shown;
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        // In turn: a known code, one with blanks around it that must not matter, one the chart
        // lacks, and an empty field, which gets no message.
        for (const char* code : { "2202", " 1012 ", "9999", "" }) {
            Type(dialog->edtKm, QString::fromLatin1(code));
            shown << dialog->lblKmmc->Caption();
        }
    });
    EXPECT_EQ(shown, (QStringList { "应付账款", "其他货币资金", "会计科目表中没有此科目代码", "" }));

    // A text that still finds accounts is a search while it is typed, and
    // marked once the user leaves it.
    shown.clear();
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        Type(dialog->edtKm, QStringLiteral("100"));
        shown << dialog->lblKmmc->Caption();
        dialog->cbbJdfx->setFocus();
        // The text has not changed, only the focus. While typing, 100 may still become 1001 or
        // 1002; once the field is left it is a code that the chart does not have.
        shown << dialog->lblKmmc->Caption();
    });
    EXPECT_EQ(shown, (QStringList { "", "会计科目表中没有此科目代码" }));
}

TEST_F(KmsxwhDialogInHand, TheChartIsKeptWhileItIsUnchangedAndReadAgainAfterAChange)
{
    const AccountChart* first = nullptr;
    QStringList shown;
    const auto look = [&](TFrmKMSXWH_Edit* dialog) {
        Type(dialog->edtKm, QStringLiteral("9999"));
        shown << dialog->lblKmmc->Caption();
    };
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        // Only the address is kept and it is not followed later. Finding the same object in the
        // next dialog means the chart was kept between the two.
        first = dialog->FChart.get();
        look(dialog);
    });
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        EXPECT_EQ(dialog->FChart.get(), first) << "an unchanged chart is not read again";
        look(dialog);
    });
    // Another window or program changes the chart: the next dialog has it.
    database->addAccount(QStringLiteral("9999"), QStringLiteral("新增科目"), 1);
    // The same look as before, now with the account in the database: the label must change from
    // the message to the new name.
    OnNewDialog(look);
    EXPECT_EQ(
        shown, (QStringList { "会计科目表中没有此科目代码", "会计科目表中没有此科目代码", "新增科目" }));
}

TEST_F(KmsxwhDialogInHand, WithoutAChartTheCodeIsTypedAsBefore)
{
    // Answers like a host that does not know the method. The dialog then has no completer, and the
    // label stays empty instead of saying that the chart lacks the code.
    service.answerWith(QStringLiteral("KMSXWH_kmList"), [](const QString&) {
        return ScriptedBusinessService::Answer { -1, QString(), QStringLiteral("未知的业务方法") };
    });
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        EXPECT_EQ(dialog->FAccounts, nullptr);
        Type(dialog->edtKm, QStringLiteral("9999"));
        EXPECT_EQ(dialog->lblKmmc->Caption(), QString());
    });
    EXPECT_TRUE(boxes.shown.isEmpty()) << "the chart is an aid: its failure is not reported";
}

TEST_F(KmsxwhDialogInHand, KeyboardFocusStartsInTheFirstEmptyFieldAndTabVisitsEveryField)
{
    QStringList order;
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            << "a dialog has neither minimise nor maximise";
        order << Focused(dialog);
        // Five stops, so five Tabs lead back to the start: the code, OK, Cancel, category,
        // direction, and the code again.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
            order << Focused(dialog);
        }
    });
    EXPECT_EQ(order, (QStringList { "edtKm", "BBtnOK", "BBtnCancel", "cbbYwlb", "cbbJdfx", "edtKm" }));

    // Editing: the category cannot change and is passed over.
    order.clear();
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        QApplication::setActiveWindow(dialog);
        order << Focused(dialog);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        order << Focused(dialog);
        // Two steps back from the code: first to the direction box, then past the locked category
        // to Cancel.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Backtab);
        order << Focused(dialog);
    });
    Press(window->btnEdit);
    EXPECT_EQ(order, (QStringList { "cbbJdfx", "edtKm", "BBtnCancel" }));
}

TEST_F(KmsxwhDialogInHand, EnterMovesOnAndOnTheLastFieldSaves)
{
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        dialog->cbbJdfx->setFocus();
        // One step down in the box, from 对应科目 to 借方科目, which is jdfx=1 in the call checked below.
        QTest::keyClick(dialog->cbbJdfx, Qt::Key_Down);
        QTest::keyClick(dialog->cbbJdfx, Qt::Key_Return);
        EXPECT_EQ(Focused(dialog), QStringLiteral("edtKm"));
        QTest::keyClicks(dialog->edtKm, QStringLiteral("2202"));
        // Closes the candidate list first, so that the Enter below belongs to the edit and saves,
        // rather than taking a candidate.
        QTest::keyClick(List(dialog), Qt::Key_Escape);
        QTest::keyClick(dialog->edtKm, Qt::Key_Return);
        EXPECT_EQ(dialog->ModalResult(), mrOk);
    });
    // A new record has no former key, so old_jdfx and old_km go out empty.
    EXPECT_EQ(Calls("KMSXWH_Add_cg"), QStringList { "param ywlb=1 jdfx=1 km=2202 old_jdfx= old_km=" });
    EXPECT_EQ(Current(), QStringLiteral("股票买入|借方科目|2202|应付账款"))
        << "the cursor is on the new record";
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已保存 股票买入 / 借方科目 / 2202 应付账款"));
    // The category had three records before, and the new one makes four.
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 4 条"));
}

TEST_F(KmsxwhDialogInHand, EscapeAsksBeforeTypedChangesAreThrownAway)
{
    // MB_DEFBUTTON2 makes No the default, so an Enter pressed in haste keeps the input.
    constexpr int kQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    struct Row
    {
        const char* shows;
        const char* typed;
        QList<int> answers;
        int questions;
        bool closes;
    };
    const Row rows[] = {
        { "nothing typed closes at once", "", {}, 0, true },
        { "No keeps the dialog with the input", "1003", { IDNO }, 1, false },
        { "Yes throws the input away", "1003", { IDYES }, 1, true },
    };
    for (const Row& row : rows) {
        boxes.shown.clear();
        // The answers the message box will give, in order. The first row needs none, as no
        // question may appear.
        boxes.answers = row.answers;
        bool open = false;
        OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
            if (*row.typed)
                Type(dialog->edtKm, QString::fromLatin1(row.typed));
            // An open candidate list would take the Escape for itself, and the dialog would not be
            // asked to close.
            if (dialog->FAccounts->popup()->isVisible())
                QTest::keyClick(List(dialog), Qt::Key_Escape);
            QTest::keyClick(dialog->edtKm, Qt::Key_Escape);
            // Read while the dialog is still up: mrNone means that it has not been told to close.
            open = dialog->ModalResult() == mrNone;
        });
        EXPECT_EQ(open, !row.closes) << row.shows;
        ASSERT_EQ(boxes.shown.size(), row.questions) << row.shows;
        if (row.questions) {
            EXPECT_EQ(boxes.shown.at(0).style, kQuestion);
            EXPECT_EQ(boxes.shown.at(0).text, QStringLiteral("输入的内容尚未保存，确定要放弃吗？"));
        }
        EXPECT_TRUE(Calls("KMSXWH_Add_cg").isEmpty()) << row.shows;
    }
}

TEST_F(KmsxwhDialogInHand, AnEditThatChangesTheKeyLeavesTheCursorOnTheEditedRecord)
{
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    // Looked up by its text, so the test does not depend on where the row stands in the grid.
    const int row = int(Rows().indexOf(QStringLiteral("股票买入|对应科目|1001|科目1001")));
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself.
    QTest::mouseClick(
        Grid()->viewport(), Qt::LeftButton, {}, Grid()->visualRect(Grid()->model()->index(row, 0)).center());
    Settle();
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        Type(dialog->edtKm, QStringLiteral("2202"));
        QTest::mouseClick(dialog->BBtnOK, Qt::LeftButton);
    });
    Press(window->btnEdit);
    // The record is now stored under 2202. Looking for it by its former code 1001 would find
    // nothing, so the cursor has to be placed by the new key.
    EXPECT_EQ(Current(), QStringLiteral("股票买入|对应科目|2202|应付账款"));
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已保存 股票买入 / 对应科目 / 2202 应付账款"));
}

TEST_F(KmsxwhDialogInHand, TheStatusBarCountsTheRowsShownAndConfirmsADelete)
{
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));
    Choose(window->cbbYwlb, QStringLiteral("股票卖出"));
    // The count is that of the chosen category, not of the table: 5 in all, 2 in 股票卖出, and 1 after
    // the delete.
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 2 条"));
    Press(window->btnDel);
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已删除 1 条"));
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 1 条"));
    // A thousand and more reads with a separator.
    window->ShowConfirmation(QStringLiteral("已删除 3 条"));
    EXPECT_EQ(window->lblStatus->Caption(), QStringLiteral("已删除 3 条"));
}

TEST_F(KmsxwhDialogInHand, AFindNarrowsTheListSaysSoInTheStatusBarAndEscapeOrRefreshShowsAll)
{
    QApplication::setActiveWindow(window);
    // Fills in one condition, 科目代码 equal to 1001. The hook stays in place, so each of the three
    // finds below gives the same result.
    Application()->SetModalHook([](TForm* form) {
        auto* dialog = qobject_cast<TSelectForm*>(form);
        ASSERT_NE(dialog, nullptr);
        Choose(dialog->FieldBox(1), QStringLiteral("科目代码"));
        Choose(dialog->OperatorBox(1), QStringLiteral("等于"));
        Type(dialog->TextEdit(1), QStringLiteral("1001"));
        QTest::mouseClick(dialog->BBtnOK, Qt::LeftButton);
    });
    auto find = [this] {
        Grid()->setFocus();
        QTest::keyClick(Grid(), Qt::Key_F, Qt::ControlModifier);
        Settle();
    };
    const QStringList all = Rows();
    ASSERT_EQ(all.size(), 5);
    find();
    EXPECT_EQ(Rows(), (QStringList { "股票买入|对应科目|1001|科目1001", "股票卖出|借方科目|1001|科目1001" }));
    // Rows shown out of rows loaded: the find hides three of the five without dropping them, which
    // is how Escape can bring them back.
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("查找结果：2 / 5 条"));
    EXPECT_TRUE(window->btnShowAll->isVisible());
    EXPECT_TRUE(window->grab().save(QStringLiteral(QL_SCREENSHOT_DIR "/kmsxwh-find.png")));

    QTest::keyClick(Grid(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(Rows(), all);
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));
    EXPECT_FALSE(window->btnShowAll->isVisible());

    // The find is repeated because each way of showing everything needs a narrowed list to start
    // from: Escape above, then the button, then a refresh.
    find();
    QTest::mouseClick(window->btnShowAll, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Rows(), all);
    find();
    Press(window->btnRefresh);
    EXPECT_EQ(Rows(), all);
    EXPECT_EQ(window->lblCount->Caption(), QStringLiteral("共 5 条"));
}

TEST_F(KmsxwhDialogInHand, TypingInTheGridJumpsToTheFirstRowThatBeginsWithIt)
{
    QApplication::setActiveWindow(window);
    Grid()->setFocus();
    // Keys typed without a pause add up to one beginning. The row is read after the last of them,
    // so it shows where the whole text led.
    auto type = [this](const char* keys) {
        for (const char* key = keys; *key; ++key)
            QTest::keyClick(Grid(), *key);
        Settle();
        return Current();
    };
    // No column sorted: the account code.
    EXPECT_EQ(type("11"), QStringLiteral("股票买入|贷方科目|1101|科目1101"));
    EXPECT_EQ(type("0"), QStringLiteral("股票买入|贷方科目|1101|科目1101")) << "no code begins with 110";
    // Longer than the pause that ends a search text. Without it the next key would be added to the
    // 110 typed before, and 2001 would not be found.
    QTest::qWait(1100);
    EXPECT_EQ(type("2"), QStringLiteral("股票卖出|利息所得税科目|2001|科目2001")) << "a pause starts anew";
    QTest::qWait(1100);
    // The sorted column, by its pinyin initials too: 股票卖出.
    const int category = TickColumn() + 1;
    // Header sections are placed in viewport coordinates. The small offset keeps the click inside
    // the title and away from its left edge, where a drag would resize columns.
    QTest::mouseClick(Grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(Grid()->horizontalHeader()->sectionViewportPosition(category) + 10, 5));
    Settle();
    Grid()->setFocus();
    // 股票买入 reads gpmr and 股票卖出 reads gpmc, so the fourth letter is what decides between them.
    EXPECT_EQ(type("gpmc"), QStringLiteral("股票卖出|借方科目|1001|科目1001"));
}

TEST_F(KmsxwhDialogInHand, CopyAddOpensANewRecordFilledFromTheCurrentOneWithTheCursorOnTheCode)
{
    auto* list = qobject_cast<TFramKMSXWH_List*>(Frame());
    ASSERT_NE(list, nullptr);
    QStringList menu;
    for (int i = 0; i < list->PopupMenu1->Items()->Count(); ++i)
        menu << list->PopupMenu1->Items()->Items(i)->Caption();
    // The copy command must stand directly below 新建, not just somewhere in the menu.
    EXPECT_EQ(menu.indexOf(QStringLiteral("复制新增")), menu.indexOf(QStringLiteral("新建")) + 1);

    QApplication::setActiveWindow(window);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Down); // 股票买入 / 借方科目 / 1002
    QStringList seen;
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        QApplication::setActiveWindow(dialog);
        // The selected text is noted along with the focus: the copied code is selected as a whole,
        // so the 1003 typed below replaces it instead of being added to it.
        seen << dialog->windowTitle() << dialog->LabelDesc->Caption() << dialog->cbbYwlb->Text()
             << dialog->cbbJdfx->Text() << dialog->edtKm->selectedText() << Focused(dialog)
             << dialog->lblKmmc->Caption();
        QTest::keyClicks(dialog->edtKm, QStringLiteral("1003"));
        QTest::keyClick(dialog->edtKm, Qt::Key_Return);
    });
    QTest::keyClick(Grid(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    Settle();
    // The copy still has the key of its source, so the label says from the start that this account
    // is used, before anything is typed.
    EXPECT_EQ(seen,
        (QStringList { "科目筛选维护－新建", "维护科目筛选", "股票买入", "借方科目", "1002", "edtKm",
            "科目1002（已用：已有此借贷方向的记录）" }));
    EXPECT_TRUE(Stored().contains(QStringLiteral("1 1 1003")));
    EXPECT_EQ(Current(), QStringLiteral("股票买入|借方科目|1003|科目1003"));
}

TEST_F(KmsxwhDialogInHand, ARightClickOnAColumnTitleOffersTheColumnMenu)
{
    QStringList offered;
    // The menu runs its own event loop inside the sendEvent() below. A timer set beforehand is
    // what gets to act while the menu is open.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // All captions are gathered before one is triggered, since hiding 借贷方向 would change its
        // check mark.
        for (QAction* action : menu->actions())
            offered << (action->isSeparator() ? QStringLiteral("-")
                                              : action->text() + (action->isChecked() ? "√" : ""));
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("借贷方向"))
                action->trigger();
        }
        // Ends the menu's loop; until then sendEvent() below does not return.
        menu->close();
    });
    QHeaderView* titles = Grid()->horizontalHeader();
    const QPoint at(titles->sectionViewportPosition(TickColumn() + 1) + 10, 5);
    // The event carries both positions: the one in the viewport tells which title was hit, the one
    // on the screen is where a menu can be opened.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, titles->viewport()->mapToGlobal(at));
    QApplication::sendEvent(titles->viewport(), &click);
    Settle();
    EXPECT_EQ(offered,
        (QStringList { "选择√", "业务类别√", "借贷方向√", "科目代码√", "科目名称√", "-", "恢复默认列设置" }));
    EXPECT_FALSE(Frame()->FindColumn(QStringLiteral("l_jdfx"), false)->Visible());
}

TEST_F(KmsxwhDialogInHand, TabLeavesTheGridForTheCategoryBoxAndComesBack)
{
    QApplication::setActiveWindow(window);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Tab);
    // Tab leaves the grid instead of moving from cell to cell. The next Tab returns to it, so the
    // two form a closed round.
    EXPECT_EQ(window->focusWidget(), window->cbbYwlb);
    QTest::keyClick(window->cbbYwlb, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), Grid());
}

// Pictures to look at, left in the build folder: the dialog with the focus
// on a combo box and with the account list open on "yhck", a view of a
// record, and the window.
TEST_F(KmsxwhDialogInHand, ScreenshotsOfTheDialogAndTheWindow)
{
    const QDir folder(QStringLiteral(QL_SCREENSHOT_DIR));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    Choose(window->cbbYwlb, QStringLiteral("股票买入"));
    OnNewDialog([&](TFrmKMSXWH_Edit* dialog) {
        dialog->cbbJdfx->setFocus();
        EXPECT_TRUE(dialog->grab().save(folder.filePath(QStringLiteral("record-dialog-focus.png"))));
        // The list is a window of its own: it is painted over the dialog's
        // picture where it stands.
        auto shoot = [&](const char* file) {
            QWidget* list = List(dialog)->window();
            // The list's place relative to the dialog, worked out through screen coordinates
            // because the two are separate windows.
            const QPoint at = list->mapToGlobal(QPoint()) - dialog->mapToGlobal(QPoint());
            // Tall enough for whichever reaches lower. With a dialog 200 high and a list 120 high
            // starting at 150, the picture is max(200, 150 + 120) = 270 high.
            QImage picture(QSize(dialog->width(), std::max(dialog->height(), at.y() + list->height())),
                QImage::Format_RGB32);
            // A new QImage has undefined contents, and the part beside the list below the dialog
            // is not painted by either picture.
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.drawPixmap(0, 0, dialog->grab());
            painter.drawPixmap(at, list->grab());
            // The painter has to let go of the image before it is saved.
            painter.end();
            EXPECT_TRUE(picture.save(folder.filePath(QLatin1String(file))));
        };
        Type(dialog->edtKm, QStringLiteral("yhck"));
        ASSERT_TRUE(List(dialog)->isVisible());
        QTest::keyClick(List(dialog), Qt::Key_Down);
        shoot("record-dialog-yhck.png");
        // 1001 is used for 对应科目 in 股票买入.
        Type(dialog->edtKm, QStringLiteral("100"));
        ASSERT_TRUE(List(dialog)->isVisible());
        shoot("record-dialog-used.png");
    });
    // Replaces the hook of the new-record dialog, so the press on the view button below gets this
    // function.
    WhenDialogOpens([&](TFrmKMSXWH_Edit* dialog) {
        EXPECT_TRUE(dialog->grab().save(folder.filePath(QStringLiteral("record-dialog-view.png"))));
    });
    Press(window->BtnOpen);
    window->ShowConfirmation(QStringLiteral("已保存 股票买入 / 借方科目 / 1002 科目1002"));
    EXPECT_TRUE(window->grab().save(folder.filePath(QStringLiteral("kmsxwh-window.png"))));
    // Two rows ticked for a batch, the cursor on a third.
    ToggleTick(0);
    ToggleTick(2);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Up);
    EXPECT_TRUE(window->grab().save(folder.filePath(QStringLiteral("kmsxwh-ticks.png"))));
}

} // namespace
