/*
 * Shows the filter records in a grid and carries out what the user does with them: open, add,
 * copy, edit, delete, find, export, print and import. The host supplies the query through
 * FGetParams; LoadRecords passes it on, and the rows arrive in batches in ADODataSet1. The actions
 * work on those rows by key (category, direction, code) and leave entry to the record dialog.
 * FUsed, the accounts in use, is computed from the rows on demand, lent to the dialogs and dropped
 * at each successful reload. The handlers wired to the base frame answer whether the list has to
 * reload.
 */
#include "kmsxwh/qlKMSXWH_List.h"

#include "framework/ListLoad.h"
#include "module/host/BusinessBatches.h"

#include "framework/io/FileChoice.h"
#include "framework/io/ImportTemplate.h"
#include "framework/io/ListExport.h"
#include "framework/io/ListImport.h"
#include "framework/qlPubUtils.h"
#include "kmsxwh/KmsxwhImport.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "kmsxwh/RecordVersions.h"
#include "kmsxwh/qlKMSXWH_Edit.h"
#include "module/host/Qlobjutils.h"
#include "module/host/Qlwinutils.h"
#include "module/host/Qlxmloperate.h"
#include "platform/core/Errors.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/ActionList.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/Types.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// 1 (OK and Cancel) + 32 (question icon) + 256 (second button the default) = 289.
constexpr int kConfirmStyle = 289; // OK and Cancel, question icon, Cancel the default
constexpr int kOK = 1;
constexpr int kInformation = 64;
constexpr int kError = 16;
constexpr int kYesNo = 4;
constexpr int kYes = 6;

// The row colours the host published in its shared-memory block, as it
// holds them when the list is made; none without a block.
std::optional<TListColors> HostListColors()
{
    const std::optional<TGlobalMemoryColors> host = GlobalMemoryColors();
    if (!host)
        return std::nullopt;
    // The host writes Windows colour references.
    return TListColors { ColorFromColorRef(host->OddRow), ColorFromColorRef(host->EvenRow),
        ColorFromColorRef(host->SelectedRow), ColorFromColorRef(host->StateFont) };
}

} // namespace

TFramKMSXWH_List::TFramKMSXWH_List(QWidget* owner) : TBaseListFrame(owner)
{
    setObjectName(QStringLiteral("FramKMSXWH_List"));

    // The form: what it changes against the base frame's, and what it adds.
    ADODataSet1 = new TADODataSet(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    dsData->setDataSet(ADODataSet1);
    // Keeps the menu from putting accelerator letters into the captions by itself.
    PopupMenu1->SetAutoHotkeys(maManual);
    // Detached, the item keeps the hidden state it took from the action.
    NacUnVerify->SetAction(nullptr);
    acUndo->SetCaption(QStringLiteral("撤回"));
    // The grid is read-only and selects whole rows: Tab leaves it for the
    // window's next field instead of walking its cells.
    DBGridEh1->SetOptions(DBGridEh1->Options() & ~dgTabs);

    // Makes an action that has a name, a caption and the caption as its hint, but does nothing
    // until a handler is assigned.
    auto idle = [this](const char* name, const QString& caption) {
        auto* action = new TAction(this, ActionList1);
        action->setObjectName(QLatin1String(name));
        action->SetCaption(caption);
        action->SetHint(caption);
        return action;
    };
    idle("actCopy", QStringLiteral("复制"));
    idle("actCopyTo", QStringLiteral("复制到"));
    actExcel = idle("actExcel", QStringLiteral("导出"));
    actImport = idle("actImport", QStringLiteral("导入"));
    actPrint = idle("actPrint", QStringLiteral("打印"));
    actDRSM = idle("actDRSM", QStringLiteral("导入说明"));
    actExcel->SetHint(TListExport::HelpText());
    actExcel->OnExecute = TNotifyEvent::of<&TFramKMSXWH_List::actExcelExecute>(this);
    actPrint->OnExecute = TNotifyEvent::of<&TFramKMSXWH_List::actPrintExecute>(this);
    actImport->OnExecute = TNotifyEvent::of<&TFramKMSXWH_List::actImportExecute>(this);
    actDRSM->OnExecute = TNotifyEvent::of<&TFramKMSXWH_List::actDRSMExecute>(this);
    actPrint->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actCopyAdd = idle("actCopyAdd", QStringLiteral("复制新增"));
    actCopyAdd->SetShortCut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    actCopyAdd->OnExecute = TNotifyEvent::of<&TFramKMSXWH_List::actCopyAddExecute>(this);
    actCopyAdd->OnUpdate = TNotifyEvent::of<&TFramKMSXWH_List::actCopyAddUpdate>(this);
    {
        auto* item = new TMenuItem(this);
        item->setObjectName(QStringLiteral("NactCopyAdd"));
        item->SetAction(actCopyAdd);
        // Puts the copy item directly below the add item: with NacAdd at position 2 it goes in at
        // 3.
        PopupMenu1->Items()->Insert(PopupMenu1->Items()->IndexOf(NacAdd) + 1, item);
    }
    auto* separator = new TMenuItem(this);
    separator->SetCaption(QStringLiteral("-"));
    PopupMenu1->Items()->Add(separator);
    for (TAction* action : { actExcel, actPrint, actImport, actDRSM }) {
        auto* item = new TMenuItem(this);
        item->SetAction(action);
        PopupMenu1->Items()->Add(item);
    }

    // The constructor's own steps, in this order.
    ADODataSet1->setEnableBCD(false);
    DefineColumns();
    // Together the three fields identify a row. Their order is that of the NodeID arrays which the
    // dialogs take and return.
    SetLookField(QStringLiteral("l_ywlb;l_jdfx;vc_km"));
    // Typed in the grid, a code finds its row while no column is sorted.
    SetLocateField(QStringLiteral("vc_km"));
    SetOnRefresh(TRefreshEvent::of<&TFramKMSXWH_List::LoadRecords>(this));
    // The frame is the connection's context object, so the lambda is not called once the frame is
    // gone.
    connect(ListLoad(), &TListLoad::Finished, this,
        [this](const QString& failure, bool) { ListLoadFinished(failure); });
    SetOnOpenNode(TEditNodeEvent::of<&TFramKMSXWH_List::ViewRecord>(this));
    SetOnAddNode(TAddNodeEvent::of<&TFramKMSXWH_List::AddRecord>(this));
    SetOnEditNode(TEditNodeEvent::of<&TFramKMSXWH_List::EditRecord>(this));
    SetOnDelNode(TEditNodeEvent::of<&TFramKMSXWH_List::DeleteRecords>(this));
    // Find and tick boxes, unless the host asks for classic mode.
    SetClassicMode(false);
}

void TFramKMSXWH_List::SetClassicMode(bool value)
{
    FClassicMode = value;
    acFind->SetVisible(!value);
    // The shortcut and the handler go together with the visibility, so that Ctrl+F does nothing in
    // classic mode.
    acFind->SetShortCut(value ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_F));
    acFind->OnExecute = value ? TNotifyEvent() : TNotifyEvent::of<&TFramKMSXWH_List::FindRecords>(this);
    acFind->SetEnabled(false);
    acFindUpdate(acFind);
    // Classic mode deletes through the base frame's own handler; otherwise DeleteTicked does the
    // deleting and the reload itself.
    acDel->OnExecute = value ? TNotifyEvent::of<&TBaseListFrame::acDelExecute>(this)
                             : TNotifyEvent::of<&TFramKMSXWH_List::DeleteTicked>(this);
    SetMultiSelect(!value);
    SetMultiSelectEx(!value);
}

void TFramKMSXWH_List::DeleteTicked(QObject*)
{
    // Read before deleting, because the reload would lose the cursor's place.
    const Variant current = GetCurrentNodeID();
    if (DeleteRecords(current))
        RefreshAndLocate(current);
}

void TFramKMSXWH_List::FindRecords(QObject* Sender)
{
    // Called for its side effect: the accounts in use are gathered from the rows before the search
    // starts, so a find that narrows the rows cannot leave records out of them.
    UsedRecords();
    acFindExecute(Sender);
}

void TFramKMSXWH_List::DefineColumns()
{
    ApplyColumnSpec(
        FindColumn(QStringLiteral("vc_mc"), true), QStringLiteral("width=200;title=业务类别;align=left"));
    TColumnEh* direction = FindColumn(QStringLiteral("l_jdfx"), true);
    ApplyColumnSpec(direction, QStringLiteral("Width=160;Title=借贷方向;align=center"));
    // The codes and their names as comma-delimited texts: the grid shows each
    // direction code by its name.
    direction->SetKeyList(QStringLiteral("0,1,2,3,4,5").split(u','));
    // Matched to the key list by position: code 1 shows the second name. Joining and splitting at
    // commas means that a name must not contain one, or the names after it would shift.
    direction->SetPickList(KmsxwhMethods::directionNames().join(u',').split(u','));
    ApplyColumnSpec(
        FindColumn(QStringLiteral("vc_km"), true), QStringLiteral("width=120;title=科目代码;align=left"));
    ApplyColumnSpec(
        FindColumn(QStringLiteral("vc_kmmc"), true), QStringLiteral("width=240;title=科目名称;align=left"));
    SetSortEnabled(true);
    // What the user arranges stays between runs; the column sub-menu shows
    // and hides columns and brings the list's own layout back.
    SetColVisibility(true);
    SetRememberLayout(true);
}

void TFramKMSXWH_List::LoadRecords(TADODataSet*& ADataSet)
{
    // Set before the first return, so the caller gets the dataset even when nothing is loaded.
    ADataSet = ADODataSet1;
    QString params;
    if (!FGetParams.assigned() || !FGetParams(params))
        return;
    // A failure is reported and keeps the previous rows; the first batch
    // shows at once, the rest streams in behind it (ListLoad).
    std::unique_ptr<BusinessBatches> batches = KmsxwhMethods::OpenList(params, kBatchRows);
    if (!batches)
        return;
    QString error;
    // The batches move to the loader, which goes on reading after this method has returned;
    // ListLoadFinished hears about the end.
    if (!ListLoad()->Start(std::move(batches), ADODataSet1, error)) {
        KmsxwhMethods::ReportListFailure(error);
        return;
    }
    const TXMLOperator xml(params);
    // Noted only once the load has started. After a failure the previous rows stay, and so do the
    // category and the used accounts that belong to them.
    FLoadedCategory = xml.GetElementAttr(QString(), QStringLiteral("ywlb"), 0).toString();
    FUsed.reset();
}

void TFramKMSXWH_List::ListLoadFinished(const QString& failure)
{
    if (!failure.isEmpty())
        KmsxwhMethods::ReportListFailure(failure);
    QStringList unseen;
    // Notices come as paragraphs divided by blank lines, and each is shown once in the life of the
    // frame. If the first load says A and B and the next A and C, the second time only C appears.
    // A paragraph repeated within one notice is dropped as well.
    for (const QString& paragraph : ListLoad()->Notice().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        if (!FShownNotices.contains(paragraph))
            unseen.append(paragraph);
        FShownNotices.insert(paragraph);
    }
    KmsxwhMethods::ShowNotice(KmsxwhMethods::Method::List, unseen.join(QStringLiteral("\n\n")));
}

bool TFramKMSXWH_List::AddRecord(Variant& NodeID)
{
    QString params;
    if (!FGetParams.assigned() || !FGetParams(params))
        return false;
    QString ywlb;
    {
        const TXMLOperator xml(params);
        ywlb = xml.GetElementAttr(QString(), QStringLiteral("ywlb"), 0).toString();
    }
    QString saved;
    // The dialog copies the used accounts, so the pointer to the list's own set is needed only
    // during the call.
    const bool added = ShowNewDialog(ywlb, NodeID, &saved, &UsedRecords());
    if (added)
        emit Confirmed(QStringLiteral("已保存 ") + saved);
    return added;
}

void TFramKMSXWH_List::actCopyAddUpdate(QObject*)
{
    // Brings acAdd up to date first; otherwise the line below could copy an outdated state.
    acAdd->Update();
    actCopyAdd->SetEnabled(acAdd->Enabled() && !GetCurrentNodeID().isNullOrEmpty());
}

void TFramKMSXWH_List::actCopyAddExecute(QObject*)
{
    // A single ticked row takes precedence over the cursor. With none or several ticked there is
    // no clear source among them, and the row under the cursor is copied.
    const Variant source = Selects() && Selects()->Count() == 1 ? Selects()->Get(0) : GetCurrentNodeID();
    if (source.isNullOrEmpty())
        return;
    Variant NodeID;
    QString saved;
    if (!ShowCopyDialog(source, NodeID, &saved, &UsedRecords()))
        return;
    emit Confirmed(QStringLiteral("已保存 ") + saved);
    // This action does not run through the base frame's add event, so it has to reload and place
    // the cursor itself.
    RefreshAndLocate(NodeID);
}

bool TFramKMSXWH_List::EditRecord(const Variant& NodeID)
{
    Variant savedNodeID;
    QString saved;
    bool stale = false;
    // A record someone else changed or deleted since: the list reloads
    // with the cursor on it.
    if (!ShowEditDialog(NodeID, &savedNodeID, &saved, &UsedRecords(), &stale))
        return stale;
    // Direction and code may have changed, so the cursor has to look for the key as saved, not for
    // the one that was opened.
    LocateAfterChange(savedNodeID);
    emit Confirmed(QStringLiteral("已保存 ") + saved);
    return true;
}

bool TFramKMSXWH_List::ViewRecord(const Variant& NodeID)
{
    return ShowViewDialog(NodeID);
}

// The key passed in is not used: what to delete comes from the multiple-selection event, which
// reports the rows itself.
bool TFramKMSXWH_List::DeleteRecords(const Variant&)
{
    if (!MultiSelectAction().assigned())
        return false;
    Variant selects;
    MultiSelectAction()(this, selects, QStringLiteral("delete"));
    // Element 0 holds the number of rows, the keys follow from 1. An empty or missing array means
    // there is nothing to delete.
    if (!selects.isArray() || selects.count() == 0)
        return false;

    const Variant rows = selects.at(0);
    // One ticked row gets the single question with its description; three get the batch question
    // with the number 3.
    const bool batch = MultiSelect() && rows.toInt() != 1;
    // The single question names the record it is about.
    const int answer = batch ? qlMsgBox(QStringLiteral("当前选择的记录有") + rows.toString()
                               + QStringLiteral("条可删除，请确认是否批量删除？"),
                           QStringLiteral("批量删除"), kConfirmStyle)
                             : qlMsgBox(QStringLiteral("请确认是否删除当前所选的记录？\n\n")
                                     + DescribeRecord(selects.count() > 1 ? selects.at(1) : Variant()),
                                 QStringLiteral("确认删除"), kConfirmStyle);
    if (answer != kOK)
        return false;
    // Built from the rows as the list holds them, so each delete carries the version the user was
    // looking at. It has to outlive the DeleteRows call, as the lambda refers to it.
    const RecordVersions::Index versions(*ADODataSet1);
    bool stopped = false;
    bool stale = false;
    const qint64 deleted = KmsxwhMethods::DeleteRows(
        selects, [&versions](const Variant& key) { return versions.of(key); }, &stopped, &stale);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Rows are deleted in order up to the first that fails. With 4 deleted, the message names the
    // 5th as the one that could not be.
    if (stopped)
        emit Confirmed(QStringLiteral("已删除 %1 条，第 %2 条未能删除")
                           .arg(chinese.toString(deleted), chinese.toString(deleted + 1)));
    else if (deleted > 0)
        emit Confirmed(QStringLiteral("已删除 %1 条").arg(chinese.toString(deleted)));
    // A record someone else changed or deleted: the list shows it as it is now.
    return deleted > 0 || stale;
}

const UsedAccounts& TFramKMSXWH_List::UsedRecords()
{
    // Computed at the first request after a load and then reused; LoadRecords resets it when new
    // rows come in.
    if (!FUsed) {
        const RecordsetPtr records = ADODataSet1->Active() ? ADODataSet1->Recordset() : RecordsetPtr();
        // Without an open dataset the set is empty and covers no records; the dialog then looks
        // the chosen category up by itself.
        FUsed = records ? UsedAccounts::Read(*records, FLoadedCategory) : UsedAccounts();
    }
    return *FUsed;
}

QString TFramKMSXWH_List::DescribeRecord(const Variant& NodeID) const
{
    const QStringList key = KmsxwhMethods::keyTexts(NodeID);
    // The code stands in for the name until the row is found, so a key that is not in the list
    // still gets a description.
    QString category = key.at(0);
    QString accountName;
    for (int row = 0; row < ADODataSet1->RecordCount(); ++row) {
        if (NodeIDAt(row) != NodeID)
            continue;
        for (int field = 0; field < ADODataSet1->FieldCount(); ++field) {
            const QString name = ADODataSet1->Fields(field)->FieldName();
            if (name.compare(QStringLiteral("vc_mc"), Qt::CaseInsensitive) == 0)
                category = ADODataSet1->ValueAt(row, field).toString();
            else if (name.compare(QStringLiteral("vc_kmmc"), Qt::CaseInsensitive) == 0)
                accountName = ADODataSet1->ValueAt(row, field).toString();
        }
        // The key identifies one row, so the search ends at the first match.
        break;
    }
    return KmsxwhMethods::describeRecord(category, key.at(1).toInt(), key.at(2), accountName);
}

QString TFramKMSXWH_List::ListHeading()
{
    QString params;
    QString category;
    if (FGetParams.assigned() && FGetParams(params)) {
        // The heading takes the category's name from the host's parameters, not from the rows, so
        // it is right for an empty list too. Without a name only the title is used.
        const TXMLOperator xml(params);
        category = xml.GetElementAttr(QString(), QStringLiteral("ywlbmc"), 0).toString();
    }
    const QString title = QStringLiteral("科目筛选维护");
    return category.isEmpty() ? title : title + u' ' + category;
}

void TFramKMSXWH_List::actExcelExecute(QObject*)
{
    ExportRows(ListHeading());
}

void TFramKMSXWH_List::actPrintExecute(QObject*)
{
    PrintRows(ListHeading());
}

void TFramKMSXWH_List::actImportExecute(QObject*)
{
    FileChoice choice;
    choice.mode = FileChoice::Mode::Open;
    choice.caption = QStringLiteral("导入");
    choice.filters = QStringLiteral("Excel 工作簿或 CSV 文件 (*.xlsx *.csv)");
    choice.list = FileListName();
    const QString path = ChooseFile(choice);
    if (path.isEmpty())
        return;
    TKmsxwhImportRules rules;
    // Without its rules no row could be checked, so the import ends before the file is read.
    if (!rules.Load())
        return;
    // The lambdas refer to the local rules. Declared before the import, the rules are destroyed
    // after it and stay valid throughout.
    TListImport import(
        TKmsxwhImportRules::Titles(),
        [&](int line, const QStringList& values, QString& verdict) {
            return rules.Check(line, values, verdict);
        },
        [&](const QList<QStringList>& rows) { return rules.Add(rows); });
    import.SetNotice(rules.Notice());
    try {
        import.Load(path);
    } catch (const QlError& error) {
        // A file that cannot be read ends the import here, before the preview and before anything
        // is added.
        qlMsgBox(error.message(), QStringLiteral("导入"), kError);
        return;
    }
    if (!import.Preview())
        return;
    // Nothing is added before the user accepts the preview. The list reloads only if at least one
    // row went in, while the summary appears in either case.
    if (import.Commit() > 0)
        RefreshList();
    import.ShowSummary();
}

void TFramKMSXWH_List::actDRSMExecute(QObject*)
{
    const QString caption = QStringLiteral("导入说明");
    if (qlMsgBox(TKmsxwhImportRules::Instructions()
                + QStringLiteral(
                    "\n是否保存导入模板？模板是一个 Excel 工作簿，有标题行、一行示例和一页导入说明。"),
            caption, kInformation | kYesNo)
        != kYes)
        return;
    FileChoice choice;
    choice.caption = QStringLiteral("保存导入模板");
    choice.filters = QStringLiteral("Excel 工作簿 (*.xlsx)");
    choice.suggested = QStringLiteral("科目筛选维护导入模板.xlsx");
    QString path = ChooseFile(choice);
    if (path.isEmpty())
        return;
    // A name typed without an extension gets one: 模板 becomes 模板.xlsx. An extension the user typed
    // is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    try {
        TImportTemplate(QStringLiteral("科目筛选维护"), TKmsxwhImportRules::Titles(),
            TKmsxwhImportRules::Example(), TKmsxwhImportRules::Instructions())
            .Write(path);
    } catch (const QlError& error) {
        // Returning here keeps the message about the saved template from appearing after a failed
        // write.
        qlMsgBox(error.message(), caption, kError);
        return;
    }
    qlMsgBox(
        QStringLiteral("已保存导入模板到 %1。").arg(QDir::toNativeSeparators(path)), caption, kInformation);
}

TBaseListFrame* stdcall CreateKMSXWH_List(
    QObject* owner, qint32 nodeValue, void* getParamsCode, void* getParamsData)
{
    // The cast also gives null for a null owner, so both cases end in the error below.
    auto* parent = qobject_cast<QWidget*>(owner);
    if (!parent)
        throw QlError(QStringLiteral("科目筛选维护列表只能放在窗口控件中。"));
    auto* frame = new TFramKMSXWH_List(parent);
    // Clears the name set by the constructor, so several lists under one owner do not share it.
    frame->setObjectName(QString());
    // Rebuilds the host's callback from its two parts, code and data. It has to be set before the
    // first load: LoadRecords fetches nothing without it.
    frame->FGetParams = TGetParamsEvent::fromRaw(getParamsCode, getParamsData);
    frame->SetParent(parent);
    frame->SetAlign(alClient);
    frame->FNodeValue = nodeValue;
    // The colours are read once, here; a later change by the host does not reach a list that
    // already exists.
    frame->SetColors(HostListColors());
    return frame;
}
