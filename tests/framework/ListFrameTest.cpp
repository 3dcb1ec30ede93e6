// The list frame driven as a user and its owner drive it: its form, reloads
// that keep the cursor, keys, record operations, copying, double-clicks and
// shortcut priority between two frames of one form.

#include "ListFrameFixture.h"

#include "module/host/Qlobjutils.h"
#include "platform/widgets/ActionList.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"

#include <QCursor>
#include <QPointer>
#include <QTabWidget>

namespace {

// Puts an action into one line so that a whole list can be compared at once and a difference shows
// up readably. An action without a shortcut leaves its field empty, as in
// "acEdit|编辑|8||visible|enabled|编辑".
QString ActionRow(TAction* a)
{
    return QStringList { a->objectName(), a->Caption(), QString::number(a->ImageIndex()),
        a->ShortCut().toString(), a->Visible() ? "visible" : "hidden", a->Enabled() ? "enabled" : "disabled",
        a->Hint() }
        .join(u'|');
}

// Adds only what differs from a plain visible item, so "Nac_Sep2 -" is a shown separator without a
// shortcut and "Nac_Sep1 - hidden" is a hidden one.
QString MenuLine(TMenuItem* item)
{
    QString line = item->objectName() + u' ' + item->Caption();
    if (!item->ShortCut().isEmpty())
        line += u' ' + item->ShortCut().toString();
    if (item->Default())
        line += QStringLiteral(" default");
    if (!item->Visible())
        line += QStringLiteral(" hidden");
    return line;
}

} // namespace

TEST(ListFrameForm, ComponentsActionsAndMenuAsTheFormHasThem)
{
    TBaseListFrame frame;
    // Qt lists children in the order in which they were added to their parent, so this list also
    // fixes the order of creation.
    const QStringList order = { "dsData", "PopupMenu1", "ActionList1", "acAdd", "acEdit", "acDel",
        "acRefresh", "NacAdd", "NacDel", "NacEdit", "Nac_Sep1", "Nac_Sep2", "NacRefresh", "DBGridEh1",
        "acFind", "NacFind", "acClose", "acOpen", "NacOpen", "acUndo", "NacUndo", "acVerify", "NacVerify",
        "acUnVerify", "NacUnVerify", "Nac_SepCheck", "ImageList" };
    QStringList children;
    for (QObject* child : frame.children()) {
        // Children with other names are passed over. A listed one that is missing, doubled or out
        // of place still makes the comparison fail.
        if (order.contains(child->objectName()))
            children << child->objectName();
    }
    EXPECT_EQ(children, order);

    QStringList actions;
    for (TAction* a : frame.ActionList1->Actions())
        actions << ActionRow(a);
    EXPECT_EQ(actions,
        (QStringList { "acAdd|新建|15|Ins|visible|enabled|新建", "acEdit|编辑|8||visible|enabled|编辑",
            "acDel|删除|0|Del|visible|enabled|删除", "acRefresh|刷新|20|F5|visible|enabled|刷新",
            "acFind|查找|17|Ctrl+F|visible|enabled|查找", "acClose|关闭|3||visible|enabled|关闭",
            "acOpen|查看|17|Return|hidden|enabled|查看", "acUndo|撤销|0||hidden|disabled|撤销",
            "acVerify|复核|1||hidden|disabled|复核", "acUnVerify|取消复核|2||hidden|disabled|取消复核" }));

    QStringList menu;
    TMenuItem* root = frame.PopupMenu1->Items();
    for (int i = 0; i < root->Count(); ++i)
        menu << MenuLine(root->Items(i));
    // Items can differ from the actions of the same name: NacEdit has F2 where acEdit has no
    // shortcut, and NacUndo reads 撤回 where acUndo reads 撤销. Bringing the two into line would
    // change the form.
    EXPECT_EQ(menu,
        (QStringList { "NacOpen 查看 Return default hidden", "NacVerify 复核 hidden", "Nac_Sep1 - hidden",
            "NacAdd 新建 Ins", "NacEdit 编辑 F2", "NacDel 删除 Del", "NacUndo 撤回 hidden", "Nac_SepCheck -",
            "NacUnVerify 取消复核 hidden", "Nac_Sep2 -", "NacRefresh 刷新 F5", "NacFind 查找 Ctrl+F" }));

    EXPECT_EQ(frame.Width(), 557);
    EXPECT_EQ(frame.Height(), 343);
    EXPECT_EQ(frame.font().family(), QStringLiteral("宋体"));
    EXPECT_EQ(frame.DBGridEh1->PopupMenu(), frame.PopupMenu1);
    EXPECT_TRUE(frame.DBGridEh1->ReadOnly());
    EXPECT_EQ(frame.ImageList->Count(), 31);
    // Index 20 is the picture that acRefresh carries.
    EXPECT_EQ(frame.ImageList->Image(20).size(), QSize(36, 34));
    EXPECT_FALSE(frame.MultiSelect());
    EXPECT_TRUE(frame.FindEnabled());
    // The modes have this value before verification is ever switched on.
    EXPECT_TRUE(frame.VerifyModes() == TVerifyModes { vmUnVerify });

    // An open handler shows the view action and its separator; the view item
    // is the default.
    FakeOwner owner;
    // acOpen starts hidden, as the list of actions above shows; setting the handler is what brings
    // it out.
    frame.SetOnOpenNode(TEditNodeEvent::of<&FakeOwner::Open>(&owner));
    EXPECT_TRUE(frame.acOpen->Visible());
    EXPECT_TRUE(frame.Nac_Sep1->Visible());
    EXPECT_TRUE(frame.NacOpen->Default());
    frame.SetOnOpenNode({});
    EXPECT_TRUE(frame.acOpen->Visible()) << "clearing the handler changes nothing else";
}

// Each operation goes through the same path: the key reaches the action, the owner changes its
// rows and logs the call, the list reloads, and the cursor is placed by the key of the record
// concerned. The log shows the calls and Current() shows where the cursor ended.
TEST_F(ListFrameTest, ReloadPutsTheCursorOnTheAffectedRecord)
{
    ShowAndLoad();
    EXPECT_EQ(Current(), "1001|类别0");

    // A new record: the cursor lands on it.
    Key(Qt::Key_Insert);
    // Only the last two entries are compared, so the earlier loads don't matter. The key passed to
    // an add starts as Null, and the owner fills in the one of the new record.
    EXPECT_EQ(owner.log.mid(owner.log.size() - 2), (QStringList { "add Null", "refresh" }));
    EXPECT_EQ(Current(), "2001|新记录");

    // An edit (F2, the menu's own shortcut) stays on the edited record.
    ClickRow(4);
    Key(Qt::Key_F2);
    // The key is logged with its parts joined by semicolons in the order l_ywlb, l_jdfx, vc_km.
    // Row 4 gives 1;4;1005.
    EXPECT_EQ(owner.log.mid(owner.log.size() - 2), (QStringList { "edit 1;4;1005", "refresh" }));
    EXPECT_EQ(Current(), "1005|类别4改");

    // A middle row deleted: the row that moved up; the last: the new last.
    Key(Qt::Key_Delete);
    EXPECT_EQ(owner.log.mid(owner.log.size() - 2), (QStringList { "delete 1;4;1005", "refresh" }));
    EXPECT_EQ(Current(), "1006|类别5");
    // The last row is the record added above, because new rows go to the end.
    ClickRow(dataSet()->RecordCount() - 1);
    EXPECT_EQ(Current(), "2001|新记录");
    Key(Qt::Key_Delete);
    // No row moves up into the place of a deleted last row, so the cursor steps back to 1010.
    EXPECT_EQ(Current(), "1010|类别9");

    // A plain refresh stays on the record while it exists, else where the
    // reload left the cursor.
    ClickRow(2);
    Key(Qt::Key_F5);
    EXPECT_EQ(Current(), "1003|类别2");
    // Removes 1003 behind the list's back while the cursor stands on it. The next refresh can't
    // find the key and stays on the first row, where the load put it.
    owner.rows.erase(owner.rows.begin() + 2);
    Key(Qt::Key_F5);
    EXPECT_EQ(Current(), "1001|类别0");
    // One first load, one each for the add, the edit and the two deletes, and two for F5. A second
    // reload within one operation would show here.
    EXPECT_EQ(owner.log.count("refresh"), 7);
}

TEST_F(ListFrameTest, AddWithoutKeyAndEditWithoutChangeKeepTheCurrentRecord)
{
    ShowAndLoad();
    ClickRow(3);
    // The owner still adds its row but leaves the key Null, so the reload has no new record to
    // look for and returns to 1004.
    owner.addSetsKey = false;
    Key(Qt::Key_Insert);
    EXPECT_EQ(Current(), "1004|类别3");
    // Ten rows at the start and the one just added.
    EXPECT_EQ(dataSet()->RecordCount(), 11) << "the add reloaded";

    owner.reloadAfterEdit = false;
    // Counted just before the edit, since the load and the add have refreshed already.
    const int refreshes = owner.log.count("refresh");
    frame->acEdit->Execute();
    EXPECT_EQ(owner.log.count("refresh"), refreshes) << "an edit that changed nothing reloads nothing";
}

TEST_F(ListFrameTest, FailedRefreshRestoresCursorAndControls)
{
    ShowAndLoad();
    ClickRow(5);
    // Makes the owner's handler fail in the middle of a reload, when the controls are disabled and
    // the hourglass is on. Both must be undone on the way out of the error.
    owner.failRefresh = true;
    EXPECT_THROW(frame->RefreshList(), EDatabaseError);
    EXPECT_FALSE(dataSet()->ControlsDisabled()) << "the grid would stay frozen";
    // The owner notes the cursor from inside the refresh, which proves that the hourglass was on
    // before it was taken back.
    EXPECT_EQ(owner.cursorInRefresh, crHourGlass);
    EXPECT_EQ(Screen()->Cursor(), crDefault) << "the hourglass stayed";
    EXPECT_EQ(Current(), "1006|类别5");

    // Pressed as F5, the error reaches the application's handler.
    QStringList errors;
    // Qt does not support exceptions that leave an event handler, so an error raised by a key
    // press has to be caught and passed on here.
    Application()->SetExceptionHandler(
        [&](const std::exception& error) { errors << QString::fromUtf8(error.what()); });
    Key(Qt::Key_F5);
    // The handler holds a reference to the local list and must be gone before the test ends.
    Application()->SetExceptionHandler({});
    EXPECT_EQ(errors, QStringList { "获取数据错误" });
    EXPECT_FALSE(dataSet()->ControlsDisabled());

    // The grid follows the data set again.
    owner.failRefresh = false;
    // Record 2 is grid row 1, as RecNo counts from 1. A grid still cut off from the data set would
    // stay on row 5.
    dataSet()->setRecNo(2);
    Settle();
    EXPECT_EQ(grid()->currentIndex().row(), 1);
}

TEST_F(ListFrameTest, KeysComeFromTheLookFieldNames)
{
    ShowAndLoad();
    ClickRow(1);
    const Variant key = frame->GetCurrentNodeID();
    ASSERT_TRUE(key.isArray());
    // Several key fields give an array in the order of LookField, one element for each field.
    ASSERT_EQ(key.count(), 3);
    EXPECT_EQ(key.at(0), Variant(2)) << "element 0 is l_ywlb";
    EXPECT_EQ(key.toString(), "2;1;1002");

    // The first field exists and the second does not, so the error must name the missing one.
    frame->SetLookField(QStringLiteral("l_ywlb;vc_nothere"));
    // Caught by hand rather than with EXPECT_THROW, because the text of the message matters too.
    try {
        frame->RefreshList();
        FAIL() << "a key field the data set lacks loaded";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(), "ADODataSet1: Field 'vc_nothere' not found");
    }
    EXPECT_FALSE(dataSet()->ControlsDisabled());
}

TEST_F(ListFrameTest, FirstLoadWithoutKeyFieldsTakesTheFirstField)
{
    // Cleared before the first load, since that load is what fills it in.
    frame->SetLookField(QString());
    ShowAndLoad();
    EXPECT_EQ(frame->LookField(), "l_ywlb");
    ClickRow(1);
    // A single key field gives the plain value and not an array of one.
    EXPECT_EQ(frame->GetCurrentNodeID(), Variant(2));
}

TEST_F(ListFrameTest, HiddenKeyColumnsAreReadFromTheRecordset)
{
    // A key the record set hides and a decimal with more places than a
    // data-set BCD field keeps: both come from the record set's own row.
    auto records = Recordset::create({
        { QStringLiteral("id"), DataType::Integer, 0, 0, 0, true },
        { QStringLiteral("rate"), DataType::Decimal, 18, 6 },
    });
    records->addRow({ 7, Variant(*Decimal::fromString(u"1.234567")) });
    records->addRow({ 8, Variant(*Decimal::fromString(u"2.000001")) });
    struct Loader
    {
        RecordsetPtr records;
        TADODataSet dataSet;
        // The data set is handed back through the reference. The same object is used for each load
        // and only its record set is put in again.
        void Refresh(TADODataSet*& ADataSet)
        {
            dataSet.setRecordset(records);
            ADataSet = &dataSet;
        }
    } loader;
    loader.records = records;
    frame->SetOnRefresh(TRefreshEvent::of<&Loader::Refresh>(&loader));
    // The rate comes first although it is the second column, so the key must follow this order:
    // "2.000001;8", not "8;2.000001".
    frame->SetLookField(QStringLiteral("rate;id"));
    ShowAndLoad();
    loader.dataSet.Last();
    EXPECT_EQ(frame->GetCurrentNodeID().toString(), "2.000001;8");
    EXPECT_EQ(loader.dataSet.RecNo(), 2) << "reading the key moved the cursor";
    // The cursor stands on record 2 and must move to 1, which works only if all six decimals of
    // the rate compare equal.
    frame->RefreshAndLocate(Variant(VariantArray { Variant(*Decimal::fromString(u"1.234567")), 7 }));
    EXPECT_EQ(loader.dataSet.RecNo(), 1);
}

TEST_F(ListFrameTest, WithoutRefreshHandlerTheListStaysEmptyAndRecordActionsOff)
{
    // Removed before the first load, so the list never gets a data set.
    frame->SetOnRefresh({});
    ShowAndLoad();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(owner.log, QStringList {});
    for (TAction* a : { frame->acOpen, frame->acEdit, frame->acDel, frame->acFind })
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
    // The shortcuts of disabled actions must not reach the owner, hence the log is still empty
    // afterwards.
    Key(Qt::Key_Return);
    Key(Qt::Key_Delete);
    EXPECT_EQ(owner.log, QStringList {});
}

TEST_F(ListFrameTest, DoubleClickViewsADataRowButNotTheTitles)
{
    ShowAndLoad();
    const QPoint title = TitleCentre(0);
    QWidget* header = grid()->horizontalHeader()->viewport();
    // A synthetic event need not move the real pointer. It is set to the same spot, so that code
    // asking for the cursor position agrees with the event.
    QCursor::setPos(header->mapToGlobal(title));
    QTest::mouseDClick(header, Qt::LeftButton, {}, title);
    Settle();
    // The one entry comes from the first load; the title opened nothing.
    EXPECT_EQ(owner.log, QStringList { "refresh" });

    const QPoint cell = CellCentre(2, 1);
    QCursor::setPos(grid()->viewport()->mapToGlobal(cell));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell);
    Settle();
    // Row 2 has 1;2;1003 as its key, which shows that the row under the pointer was opened.
    EXPECT_EQ(owner.log, (QStringList { "refresh", "open 1;2;1003" }));

    // Enter views too.
    ClickRow(3);
    Key(Qt::Key_Return);
    EXPECT_EQ(owner.log.last(), "open 2;3;1004");
}

TEST_F(ListFrameTest, CtrlCCopiesWhatTheCellShows)
{
    ShowAndLoad();
    ClickRow(1, 1); // 借贷方向 of 1002: code 1
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->AsText(), "借方科目");
    ClickRow(2, 2);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard()->AsText(), "1003");

    // A column without a field (a tick-box column) copies nothing.
    frame->ApplyColumnSpec(frame->FindColumn(QStringLiteral("_Select"), true),
        QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=0"));
    Settle();
    // The new column was put at index 0, so this makes its tick-box cell the current one.
    ClickRow(4, 0);
    Key(Qt::Key_C, Qt::ControlModifier);
    // The text of the copy before is still there: nothing was copied, and the clipboard was not
    // emptied either.
    EXPECT_EQ(Clipboard()->AsText(), "1003");
}

TEST_F(ListFrameTest, FindEnabledRemovesAndRestoresTheFindAction)
{
    ShowAndLoad();
    EXPECT_TRUE(frame->acFind->Enabled());
    frame->SetFindEnabled(false);
    Settle();
    EXPECT_FALSE(frame->FindEnabled());
    EXPECT_FALSE(frame->acFind->Enabled());
    // Execute itself refuses, so a direct call is stopped as well as the shortcut.
    EXPECT_FALSE(frame->acFind->Execute()) << "Ctrl+F would still find";
    frame->SetFindEnabled(true);
    Settle();
    EXPECT_TRUE(frame->acFind->Enabled());
    QString opened;
    // The hook is given the dialog that would be shown and keeps only its caption, which is enough
    // to tell that the find dialog came up.
    Application()->SetModalHook([&](TForm* dialog) { opened = dialog->Caption(); });
    EXPECT_TRUE(frame->acFind->Execute());
    Application()->SetModalHook({});
    EXPECT_EQ(opened, "筛选条件设置");
}

TEST_F(ListFrameTest, CloseClosesTheFormThatHoldsTheFrame)
{
    ShowAndLoad();
    frame->acClose->Execute();
    EXPECT_FALSE(form.isVisible());
}

TEST(ListFrameClose, ClosesItsFormShownAsAPageOfAnotherWindow)
{
    // The host docks a function's form as a tab page of its main window.
    QTabWidget host;
    auto* page = new TForm;
    // Closing then deletes the page and the frame inside it, and the guarded pointer below turns
    // null.
    page->setAttribute(Qt::WA_DeleteOnClose);
    auto* frame = new TBaseListFrame(page);
    host.addTab(page, QStringLiteral("科目筛选维护"));
    host.show();
    QPointer<TForm> watched = page;
    frame->acClose->Execute();
    // Deletion on close is only posted as an event. It is delivered here by hand, as no event loop
    // runs to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull()) << "the page stayed open";
    // Inside a tab the top-level window is the host, so the frame must look for its form and not
    // simply close its window.
    EXPECT_TRUE(host.isVisible()) << "the host's window closed instead";
}

TEST_F(ListFrameTest, MultiSelectOperationsTakeTheFirstTickedRow)
{
    ShowAndLoad();
    ClickRow(6);
    frame->SetMultiSelect(true);
    ASSERT_NE(frame->Selects(), nullptr);
    // Switching multi-select on ticked the current row, 1007; this takes the tick away again.
    frame->Selects()->Clear();
    Settle();

    // Nothing ticked: the record actions are off; called directly, view and
    // edit use the current row and delete does nothing.
    for (TAction* a : { frame->acOpen, frame->acEdit, frame->acDel })
        EXPECT_FALSE(a->Enabled()) << a->objectName().toStdString();
    // Direct calls go past the disabled state of the actions, which is how the fallback without
    // ticks can be reached.
    frame->acOpenExecute(frame->acOpen);
    frame->acDelExecute(frame->acDel);
    // The delete ran after the view, so the view being the last entry also proves that the delete
    // did nothing.
    EXPECT_EQ(owner.log.last(), "open 1;0;1007");

    // The ticks are on 1003 and 1009 while the cursor is on 1007. The delete must take 1003, the
    // first added, and not the current row.
    frame->Selects()->Add(FakeOwner::Key(owner.rows[2]));
    frame->Selects()->Add(FakeOwner::Key(owner.rows[8]));
    Settle();
    EXPECT_TRUE(frame->acDel->Enabled());
    Key(Qt::Key_Delete);
    EXPECT_EQ(owner.log.last(), "refresh");
    EXPECT_TRUE(owner.log.contains("delete 1;2;1003"));
    // The reload dropped the deleted row from the ticked ones.
    ASSERT_EQ(frame->Selects()->Count(), 1);
    EXPECT_EQ(frame->Selects()->Get(0).toString(), "1;2;1009");

    frame->SetMultiSelect(false);
    // Off means no selection object at all, so callers have to check for null.
    EXPECT_EQ(frame->Selects(), nullptr);
}

TEST_F(ListFrameTest, TheFrameInFrontGetsTheShortcuts)
{
    FakeOwner second;
    auto* other = new TBaseListFrame(&form);
    // Both frames fill the form, so the one in front covers the other completely.
    other->SetAlign(alClient);
    other->SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
    second.Connect(other);
    other->FindColumn(QStringLiteral("vc_km"), true);
    // A control that belongs to neither frame, to hold the focus.
    auto* button = new TBitBtn(&form);
    button->SetBounds(0, 0, 60, 24);
    ShowAndLoad();
    // ShowAndLoad loads only the fixture's own frame.
    other->RefreshList();

    other->BringToFront();
    Settle();
    EXPECT_TRUE(other->DBGridEh1->hasFocus());
    // With the focus outside both grids the shortcuts can be decided only by which frame is in
    // front.
    button->setFocus();
    for (int key : { Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete, Qt::Key_F5 })
        Key(key, {}, button);
    // First the load, then "add Null" and a refresh for Insert, the view for Return, the delete
    // and its refresh, and the refresh for F5: seven entries. View and delete both act on 2001,
    // the record just added.
    EXPECT_EQ(second.log,
        (QStringList {
            "refresh", "add Null", "refresh", "open 2;5;2001", "delete 2;5;2001", "refresh", "refresh" }));
    EXPECT_EQ(owner.log, QStringList { "refresh" });

    frame->BringToFront();
    Settle();
    button->setFocus();
    Key(Qt::Key_F5, {}, button);
    EXPECT_EQ(owner.log, (QStringList { "refresh", "refresh" }));
    // The frame now behind gets nothing more.
    EXPECT_EQ(second.log.size(), 7);
}
