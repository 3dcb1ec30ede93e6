/*
 * Runs a list page: a grid over a data set, with actions that work on its records and a cursor
 * that stays on its record across reloads. A record action gets a key from OperationNodeID, calls
 * the event assigned for it and, when that reports a change, goes on to RefreshAndLocate. This
 * reloads through FOnRefresh, puts sort, key mode and layout back and then looks for the key.
 * FLookField, FKeyFields and FRecordsetKeys together say what a key is and where it is read, so
 * they must be settled before a key is taken. Rows may still be arriving after a load; steps that
 * need them all call CompleteLoad first.
 */
#include "framework/Base_ListFrame.h"

#include "framework/ListFreeze.h"
#include "framework/ListLayout.h"
#include "framework/ListLoad.h"
#include "framework/ToolImages.h"
#include "module/host/Psadodb.h"
#include "module/host/Qlobjutils.h"
#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/ActionList.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/ImageList.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/Screen.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QCursor>
#include <QFrame>

TBaseListFrame::TBaseListFrame(QWidget* owner) : TFrame(owner), FListLoad(new TListLoad(this))
{
    // The form.
    SetWidth(557);
    SetHeight(343);
    // The frame's own font, not the parent's: Qt keeps an explicitly set font.
    setFont(MakeFont(QStringLiteral("宋体"), -13));

    auto name = [](QObject* component, const char* componentName) {
        component->setObjectName(QLatin1String(componentName));
    };
    // Reads ActionList1 when it is called, so the list has to be created before the first action.
    auto action = [&](const char* componentName, const QString& caption, int imageIndex,
                      const QKeySequence& shortCut, bool visible, bool enabled) {
        auto* a = new TAction(this, ActionList1);
        name(a, componentName);
        a->SetCaption(caption);
        a->SetImageIndex(imageIndex);
        a->SetShortCut(shortCut);
        a->SetVisible(visible);
        a->SetEnabled(enabled);
        return a;
    };
    // Without an action the item becomes a separator. It shows up in the menu only once it is
    // added to PopupMenu1 further down.
    auto item = [&](const char* componentName, TAction* linked) {
        auto* i = new TMenuItem(this);
        name(i, componentName);
        if (linked)
            i->SetAction(linked);
        else
            i->SetCaption(QStringLiteral("-"));
        return i;
    };
    const QKeySequence none;

    dsData = new TDataSource(this);
    name(dsData, "dsData");
    PopupMenu1 = new TPopupMenu(this);
    name(PopupMenu1, "PopupMenu1");
    ActionList1 = new TActionList(this);
    name(ActionList1, "ActionList1");
    acAdd = action("acAdd", QStringLiteral("新建"), 15, QKeySequence(Qt::Key_Insert), true, true);
    acEdit = action("acEdit", QStringLiteral("编辑"), 8, none, true, true);
    acDel = action("acDel", QStringLiteral("删除"), 0, QKeySequence(Qt::Key_Delete), true, true);
    acRefresh = action("acRefresh", QStringLiteral("刷新"), 20, QKeySequence(Qt::Key_F5), true, true);
    NacAdd = item("NacAdd", acAdd);
    NacDel = item("NacDel", acDel);
    NacEdit = item("NacEdit", acEdit);
    Nac_Sep1 = item("Nac_Sep1", nullptr);
    Nac_Sep2 = item("Nac_Sep2", nullptr);
    NacRefresh = item("NacRefresh", acRefresh);
    DBGridEh1 = new TDBGridEh(this);
    name(DBGridEh1, "DBGridEh1");
    acFind = action("acFind", QStringLiteral("查找"), 17, QKeySequence(Qt::CTRL | Qt::Key_F), true, true);
    NacFind = item("NacFind", acFind);
    acClose = action("acClose", QStringLiteral("关闭"), 3, none, true, true);
    // Starts hidden; SetOnOpenNode shows it once there is an event to run.
    acOpen = action("acOpen", QStringLiteral("查看"), 17, QKeySequence(Qt::Key_Return), false, true);
    NacOpen = item("NacOpen", acOpen);
    // This one and the two verify actions start hidden and disabled and get no OnUpdate below, so
    // acSelectUpdate does not switch them on when a record is there.
    acUndo = action("acUndo", QStringLiteral("撤销"), 0, none, false, false);
    NacUndo = item("NacUndo", acUndo);
    acVerify = action("acVerify", QStringLiteral("复核"), 1, none, false, false);
    NacVerify = item("NacVerify", acVerify);
    acUnVerify = action("acUnVerify", QStringLiteral("取消复核"), 2, none, false, false);
    NacUnVerify = item("NacUnVerify", acUnVerify);
    Nac_SepCheck = item("Nac_SepCheck", nullptr);
    ImageList = new TImageList(this);
    name(ImageList, "ImageList");

    ImageList->SetWidth(36);
    ImageList->SetHeight(34);
    LoadToolImages(ImageList);
    ActionList1->SetImages(ImageList);

    acAdd->OnExecute = TNotifyEvent::of<&TBaseListFrame::acAddExecute>(this);
    acOpen->OnExecute = TNotifyEvent::of<&TBaseListFrame::acOpenExecute>(this);
    acOpen->OnUpdate = TNotifyEvent::of<&TBaseListFrame::acSelectUpdate>(this);
    acEdit->OnExecute = TNotifyEvent::of<&TBaseListFrame::acEditExecute>(this);
    acEdit->OnUpdate = TNotifyEvent::of<&TBaseListFrame::acSelectUpdate>(this);
    acDel->OnExecute = TNotifyEvent::of<&TBaseListFrame::acDelExecute>(this);
    acDel->OnUpdate = TNotifyEvent::of<&TBaseListFrame::acSelectUpdate>(this);
    acUndo->OnExecute = TNotifyEvent::of<&TBaseListFrame::acUndoExecute>(this);
    acVerify->OnExecute = TNotifyEvent::of<&TBaseListFrame::acVerifyExecute>(this);
    acUnVerify->OnExecute = TNotifyEvent::of<&TBaseListFrame::acUnVerifyExecute>(this);
    acRefresh->OnExecute = TNotifyEvent::of<&TBaseListFrame::acRefreshExecute>(this);
    acFind->OnExecute = TNotifyEvent::of<&TBaseListFrame::acFindExecute>(this);
    acFind->OnUpdate = TNotifyEvent::of<&TBaseListFrame::acFindUpdate>(this);
    acClose->OnExecute = TNotifyEvent::of<&TBaseListFrame::acCloseExecute>(this);

    // The menu, top to bottom.
    for (TMenuItem* i : { NacOpen, NacVerify, Nac_Sep1, NacAdd, NacEdit, NacDel, NacUndo, Nac_SepCheck,
             NacUnVerify, Nac_Sep2, NacRefresh, NacFind })
        PopupMenu1->Items()->Add(i);
    // The default item is also what a double click on the grid runs, see GridListDblClick.
    NacOpen->SetDefault(true);
    Nac_Sep1->SetVisible(false);
    // Set on the menu item after it was linked; acEdit itself was created without a shortcut.
    NacEdit->SetShortCut(QKeySequence(Qt::Key_F2));
    NacUndo->SetCaption(QStringLiteral("撤回"));

    DBGridEh1->SetAlign(alClient);
    DBGridEh1->setFrameStyle(QFrame::Box | QFrame::Plain);
    DBGridEh1->SetDataSource(dsData);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetPopupMenu(PopupMenu1);
    DBGridEh1->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs
        | dgConfirmDelete | dgCancelOnExit);
    DBGridEh1->SetOptionsEh(dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
    DBGridEh1->OnDblClick = TNotifyEvent::of<&TBaseListFrame::GridListDblClick>(this);
    DBGridEh1->OnKeyDown = TKeyEvent::of<&TBaseListFrame::DBGridEh1KeyDown>(this);
    DBGridEh1->OnDrawColumnCell = TDrawColumnEhCellEvent::of<&TBaseListFrame::DBGridEh1DrawColumnCell>(this);
    DBGridEh1->OnGetCellParams = TGetCellEhParamsEvent::of<&TBaseListFrame::DBGridEh1GetCellParams>(this);
    // Focusing the frame focuses its grid.
    setFocusProxy(DBGridEh1);

    // What the frame sets up beyond its form.
    SetShowHint(true);
    // Runs last, when the captions are final. The hint comes from the action, not its menu item:
    // acUndo gets "撤销" although its item reads "撤回".
    for (TAction* a : findChildren<TAction*>(Qt::FindDirectChildrenOnly)) {
        if (a->Hint().isEmpty() && !a->Caption().isEmpty())
            a->SetHint(a->Caption());
    }
}

TBaseListFrame::~TBaseListFrame()
{
    // Has to happen in the destructor's body: the grid is a child widget and is deleted only
    // later, by the base class, when FLayout is already gone.
    if (FLayout)
        FLayout->Save();
}

void TBaseListFrame::SetRememberLayout(bool value)
{
    // Keeps the present layout object; a second call with true would otherwise replace it with a
    // new one.
    if (value == RememberLayout())
        return;
    // Switching off drops the object without calling Save, and the destructor then has nothing
    // left to save.
    FLayout = value ? std::make_unique<TListLayout>(this) : nullptr;
    // A frame already loaded takes its layout now.
    if (FLayout && OpenDataSet())
        FLayout->Restore();
}

void TBaseListFrame::ResetLayout(QObject*)
{
    if (FLayout)
        FLayout->Reset();
}

TADODataSet* TBaseListFrame::OpenDataSet() const
{
    // A missing and a closed data set both give null, so callers have a single test to make.
    TADODataSet* dataSet = dsData->DataSet();
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

// Keys are read from the data set's fields, or, in the record-set key mode,
// straight from the record set's row at the data set's current record: the
// record set keeps every decimal place and its hidden columns. The data set's
// cursor is the record set's here, so reading the row moves nothing.
Variant TBaseListFrame::ReadKeyValue(const QString& fieldName, KeySource source) const
{
    // Not tested for null or for an empty list: the caller has to make sure there is a current
    // record, as GetCurrentNodeID does.
    TADODataSet* dataSet = dsData->DataSet();
    if (source == KeySource::DataSet)
        return dataSet->FieldByName(fieldName)->Value();
    return TpsADOData::GetFieldValue(RecordsetField(dataSet->Recordset(), fieldName));
}

Variant TBaseListFrame::ReadNodeID(KeySource source) const
{
    // One key field gives the bare value, several give an array in the order of FKeyFields. Locate
    // receives this value together with FLookField, so the order has to be that of the names
    // there.
    if (FKeyFields.size() == 1)
        return ReadKeyValue(FKeyFields.first(), source);
    VariantArray values;
    values.reserve(FKeyFields.size());
    for (const QString& field : FKeyFields)
        values << ReadKeyValue(field, source);
    return Variant(values);
}

bool TBaseListFrame::DetectRecordsetKeys(TADODataSet* dataSet) const
{
    const RecordsetPtr recordset = dataSet->Recordset();
    auto manyDecimals = [&](const QString& field) {
        const int index = recordset->fieldIndex(field);
        // The limit is four decimals: a key column of scale 4 is read from the data set, one of
        // scale 6 from the record set. A name the record set does not know counts as not having
        // many.
        return index >= 0 && recordset->field(index).numericScale > 4;
    };
    // Before the first load has chosen a key, the first column is judged, since RefreshAndLocate
    // takes that one as look field right afterwards.
    if (FLookField.isEmpty()) {
        if (dataSet->FieldCount() == 0)
            return false;
        const TFieldDef& first = dataSet->FieldDefs().first();
        return first.DataType == TFieldType::ftBCD && manyDecimals(first.Name);
    }
    for (const QString& name : FKeyFields) {
        const TFieldDef* def = nullptr;
        for (const TFieldDef& d : dataSet->FieldDefs()) {
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
                def = &d;
                break;
            }
        }
        // A key field that the list does not deliver is reported at load time, before anyone asks
        // for a key.
        if (!def)
            throw EDatabaseError::fieldNotFound(dataSet->objectName(), name);
        // For a BCD column only the decimals count, even if it is hidden; for the other types only
        // whether it is hidden.
        const bool fromRecordset
            = def->DataType == TFieldType::ftBCD ? manyDecimals(def->Name) : def->HiddenCol;
        // A single such field is enough: the mode then applies to all parts of the key.
        if (fromRecordset)
            return true;
    }
    return false;
}

Variant TBaseListFrame::GetCurrentNodeID() const
{
    // Null stands for "no current record": no open data set, no rows or no look field yet. Callers
    // test for it before they run an event.
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || dataSet->IsEmpty() || FLookField.isEmpty())
        return Variant::null();
    return ReadNodeID(FRecordsetKeys ? KeySource::Recordset : KeySource::DataSet);
}

// NodeID is taken by value because a missing one is replaced with the current key. The order of
// steps matters: key, row and sort are read before the reload, which may lose them; the key mode
// is set again before anything can read a key from the new data.
void TBaseListFrame::RefreshAndLocate(Variant NodeID)
{
    if (!FOnRefresh.assigned())
        return;

    TADODataSet* dataSet = dsData->DataSet();
    // The grid never stays frozen, and a data set is never enabled that was
    // not disabled, whatever OnRefresh hands back or leaves closed.
    ListFreeze freeze(dataSet);
    HourGlassCursor hourglass;

    // Kept only when the caller named a record, which may have vanished, as after a deletion. -1
    // means there is no row to fall back on.
    int rememberedRow = -1;
    if (NodeID.isNullOrEmpty())
        NodeID = GetCurrentNodeID();
    else if (dataSet && dataSet->Active())
        rememberedRow = dataSet->RecNo();

    if (FSortEnabled && dataSet) {
        // Read beforehand, because the reloaded data set may come back unsorted.
        const QString sort = dataSet->Sort();
        FOnRefresh(dataSet);
        if (!sort.isEmpty() && dataSet && dataSet->Active()) {
            CompleteLoad(); // a sort orders every row
            dataSet->setSort(sort);
        }
    } else {
        FOnRefresh(dataSet);
    }
    // A negative total means that no find is in effect. The reload ended the one there was, so
    // listeners are told, but only if there was one.
    if (FFindTotal >= 0) {
        FFindTotal = -1;
        emit FindChanged();
    }

    // A data set that OnRefresh opened anew (or handed over) is disabled too
    // until the cursor is in place, so that the grid repaints once.
    freeze.Hold(dataSet);
    if (dsData->DataSet() != dataSet)
        dsData->setDataSet(dataSet);
    // Judged anew after each reload, as the columns may have changed with it. It has to come
    // before the look field is set below, whose empty state it tests.
    if (dataSet && dataSet->Active())
        FRecordsetKeys = DetectRecordsetKeys(dataSet);
    PruneSelects();
    if (FLayout && dataSet && dataSet->Active())
        FLayout->Restore();

    if (!dataSet || !dataSet->Active())
        return;
    // The first load of a list without a key: its first column becomes the look field. There is
    // nothing to locate yet, so the cursor stays where the load left it.
    if (FLookField.isEmpty()) {
        if (dataSet->FieldCount() > 0)
            SetLookField(dataSet->Fields(0)->FieldName());
        return;
    }
    if (NodeID.isNullOrEmpty() || dataSet->IsEmpty())
        return;
    if (dataSet->Locate(FLookField, NodeID, loCaseInsensitive))
        return;
    if (FListLoad->Loading()) {
        // The record may be among the rows still to come.
        CompleteLoad();
        if (dataSet->Locate(FLookField, NodeID, loCaseInsensitive))
            return;
    }
    // The named record is gone, so the cursor goes to where it was. After deleting row 7 of 10 it
    // stands on row 7 again, the former row 8; after deleting row 7 of 7 it is min(7, 6) = 6, the
    // new last row.
    if (rememberedRow > 0) {
        rememberedRow = std::min(rememberedRow, dataSet->RecordCount());
        if (dataSet->Active() && rememberedRow > 0)
            dataSet->setRecNo(rememberedRow);
    }
}

void TBaseListFrame::CompleteLoad()
{
    // Does nothing once all rows are there, so it can be called without asking first.
    if (FListLoad->Loading()) {
        HourGlassCursor hourglass;
        FListLoad->Complete();
    }
}

void TBaseListFrame::RefreshList()
{
    // Null makes RefreshAndLocate keep to the current record. If that one has disappeared, there
    // is no remembered row to return to.
    RefreshAndLocate(Variant::null());
}

// Record operations.

Variant TBaseListFrame::OperationNodeID(bool fallBack) const
{
    // Without row selection the current record is meant. With it, the first selected key is used,
    // and the others are not looked at.
    if (!FSelects)
        return GetCurrentNodeID();
    if (FSelects->Count() > 0)
        return FSelects->Get(0);
    // Reached when row selection is on but nothing is selected. Opening and editing then take the
    // current record; deleting, verifying and undoing get Null and do nothing, so they never hit a
    // row that was not chosen.
    return fallBack ? GetCurrentNodeID() : Variant::null();
}

void TBaseListFrame::RunEditEvent(const TEditNodeEvent& event, bool fallBack)
{
    if (!event.assigned())
        return;
    const Variant nodeID = OperationNodeID(fallBack);
    if (nodeID.isNullOrEmpty())
        return;
    // Emptied before the event, so that a key left from an earlier operation is not mistaken for
    // this one's.
    FChangedNodeID = Variant::null();
    const bool changed = event(nodeID);
    // An edit can change the key itself. If record 12 becomes 15 and FChangedNodeID is set to 15
    // meanwhile, the reload looks for 15; otherwise it looks for 12.
    const Variant located = FChangedNodeID.isNullOrEmpty() ? nodeID : FChangedNodeID;
    // Cleared before the reload, which calls outside code again; the copy in located is what gets
    // used.
    FChangedNodeID = Variant::null();
    if (changed)
        RefreshAndLocate(located);
}

void TBaseListFrame::acAddExecute(QObject*)
{
    if (!FOnAddNode.assigned())
        return;
    // If the event leaves this Null, the reload keeps to the current record instead of going to a
    // new one.
    Variant nodeID = Variant::null();
    if (FOnAddNode(nodeID))
        RefreshAndLocate(nodeID);
}

void TBaseListFrame::acOpenExecute(QObject*)
{
    if (!FOnOpenNode.assigned())
        return;
    // No reload follows, unlike after the editing operations: opening reports no change.
    const Variant nodeID = OperationNodeID(true);
    if (!nodeID.isNullOrEmpty())
        FOnOpenNode(nodeID);
}

void TBaseListFrame::acEditExecute(QObject*)
{
    RunEditEvent(FOnEditNode, true);
}

void TBaseListFrame::acDelExecute(QObject*)
{
    RunEditEvent(FOnDelNode, false);
}

void TBaseListFrame::acVerifyExecute(QObject*)
{
    RunEditEvent(FOnVerifyNode, false);
}

void TBaseListFrame::acUndoExecute(QObject*)
{
    RunEditEvent(FOnUndoNode, false);
}

void TBaseListFrame::acUnVerifyExecute(QObject*)
{
    RunEditEvent(FOnUnVerifyNode, false);
}

void TBaseListFrame::acRefreshExecute(QObject*)
{
    RefreshList();
}

// The form that holds the frame need not be a window of its own: the host
// may show it as a page of its main window.
void TBaseListFrame::acCloseExecute(QObject*)
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<TForm*>(w)) {
            // Closing the form may take the frame with it, so nothing of the frame is touched
            // afterwards.
            form->Close();
            return;
        }
    }
}

// Serves the open, edit and delete actions; Sender tells which of them is asking.
void TBaseListFrame::acSelectUpdate(QObject* Sender)
{
    auto* action = qobject_cast<TAction*>(Sender);
    if (!action)
        return;
    TADODataSet* dataSet = OpenDataSet();
    // An action without a handler stays disabled. When row selection is on, at least one row has
    // to be selected; otherwise any current record will do.
    action->SetEnabled(dataSet && !dataSet->IsEmpty() && action->OnExecute.assigned()
        && (!FSelects || FSelects->Count() > 0));
}

void TBaseListFrame::acFindUpdate(QObject*)
{
    TADODataSet* dataSet = OpenDataSet();
    // Unlike the record actions, find needs no selected row, just a list that is not empty.
    acFind->SetEnabled(dataSet && !dataSet->IsEmpty() && acFind->OnExecute.assigned());
}

bool TBaseListFrame::FindEnabled() const
{
    // There is no separate flag: whether the handler is assigned is the state itself, and
    // acFindUpdate reads the same thing.
    return acFind->OnExecute.assigned();
}

void TBaseListFrame::SetFindEnabled(bool value)
{
    if (value == FindEnabled())
        return;
    acFind->OnExecute = value ? TNotifyEvent::of<&TBaseListFrame::acFindExecute>(this) : TNotifyEvent();
    // Called directly, so that the button changes at once and not at the next update of the
    // actions.
    acFindUpdate(acFind);
}

void TBaseListFrame::SetOnOpenNode(TEditNodeEvent value)
{
    FOnOpenNode = value;
    // Assigning an empty event removes the old one but leaves the item and its separator as they
    // are.
    if (!value.assigned())
        return;
    acOpen->SetVisible(true);
    Nac_Sep1->SetVisible(true);
    NacOpen->SetDefault(true);
}

// The grid.

void TBaseListFrame::ExecuteItem(TMenuItem* item, TAction* fallBack)
{
    // A linked action comes first, then the item's own click handler; the frame's standard action
    // is the last resort, for an item with neither.
    if (item->Action())
        item->Action()->Execute();
    else if (item->OnClick.assigned())
        item->OnClick(item);
    else
        fallBack->Execute();
}

void TBaseListFrame::GridListDblClick(QObject*)
{
    // The event carries no position, so the mouse is asked for it and converted to the grid's
    // coordinates.
    const QPoint at = DBGridEh1->mapFromGlobal(QCursor::pos());
    const TGridCoord cell = DBGridEh1->MouseCoord(at.x(), at.y());
    // Double clicks on the titles or outside the cells open nothing. With a TitleOffset of 1, row
    // 0 is the title and row 1 the first record.
    if (cell.X < 0 || cell.Y < DBGridEh1->TitleOffset())
        return;
    if (NacEdit->Default())
        ExecuteItem(NacEdit, acEdit);
    if (NacOpen->Default())
        ExecuteItem(NacOpen, acOpen);
}

void TBaseListFrame::ShowAllRecords()
{
    // The full list comes back by reloading, which also resets the find total. A list that is not
    // narrowed is not loaded again.
    if (FindNarrowed())
        RefreshList();
}

void TBaseListFrame::DBGridEh1KeyDown(QObject*, int& Key, Qt::KeyboardModifiers Shift)
{
    // Escape works in stages: while rows are arriving it stops the load, and only a further press
    // removes the find. Setting Key to 0 marks it as used.
    if (Key == Qt::Key_Escape && Shift == Qt::NoModifier && FListLoad->Loading()) {
        Key = 0;
        FListLoad->Stop();
        return;
    }
    if (Key == Qt::Key_Escape && Shift == Qt::NoModifier && FindNarrowed()) {
        Key = 0;
        ShowAllRecords();
        return;
    }
    // Asked before the copy shortcut, so a key it takes never gets that far.
    if (TypeToLocate(Key, Shift)) {
        Key = 0;
        return;
    }
    // Only Ctrl is required, so Ctrl+Shift+C copies too, whereas Escape above must come without
    // any modifier.
    if (Key != Qt::Key_C || !Shift.testFlag(Qt::ControlModifier))
        return;
    TField* field = DBGridEh1->SelectedField();
    TADODataSet* dataSet = OpenDataSet();
    if (!field || !dataSet || dataSet->IsEmpty())
        return;
    // Copies the text as the column displays it, not the raw field value. RecNo counts from 1 and
    // DisplayText from 0, so record 1 is asked for as row 0.
    if (TColumnEh* column = FindColumn(field->FieldName(), false))
        Clipboard()->SetAsText(column->DisplayText(dataSet->RecNo() - 1));
}

void TBaseListFrame::SetZOrder(bool topMost)
{
    TFrame::SetZOrder(topMost);
    if (!topMost)
        return;
    if (CanFocus())
        SetFocus();
    QWidget* form = window();
    // A frame that is its own window has no form around it whose action lists could be reordered.
    if (form == this)
        return;
    const QList<TActionList*> lists = TActionList::ListsOf(form);
    // Starts at 1 because the list at position 0 is already in front. The loop runs over its own
    // copy, so moving a list does not disturb it; lists of other frames keep their order among
    // themselves.
    for (int i = 1; i < lists.size(); ++i) {
        if (lists[i]->parent() == this)
            TActionList::MoveTo(form, lists[i], 0);
    }
}
