#pragma once

#include "framework/Base_ListFrame.h"
#include "kmsxwh/UsedAccounts.h"
#include "platform/core/Event.h"
#include "platform/core/Stdcall.h"

#include <QSet>
#include <QString>

#include <optional>

class TAction;
class TADODataSet;

// The owner's builder of the list's parameter document: fills Params and
// answers whether the list may load.
using TGetParamsEvent = Event<bool(QString& Params)>;

// The grid of filter records: category name, direction (shown by its name),
// account code and the account's name, keyed by (l_ywlb, l_jdfx, vc_km). Loading calls
// "KMSXWH_List" with the document its owner builds (FGetParams); view, new and
// edit open the record dialog; delete asks the owner which rows may go
// (MultiSelectAction, "delete"), confirms and deletes them one by one.
//
// The list does not know the business category by itself, and it loads when
// its owner asks it to (RefreshList), never by itself.
//
// Hosts take the frame as the frame it is, so TFrame stays the first base of
// this class.
class TFramKMSXWH_List : public TBaseListFrame
{
    Q_OBJECT
    Q_PROPERTY(bool ClassicMode READ ClassicMode WRITE SetClassicMode)
public:
    explicit TFramKMSXWH_List(QWidget* owner);

    // Components the form adds to the base frame's.
    TADODataSet* ADODataSet1;
    // Export, print, import and its instructions, in the grid's menu.
    TAction* actExcel;
    TAction* actPrint;
    TAction* actDRSM;
    TAction* actImport;
    // 复制新增: a new record prefilled from the current one.
    TAction* actCopyAdd;

    TGetParamsEvent FGetParams;
    // The owner's value for this list; not used by the list.
    qint32 FNodeValue = 0;
    // The paragraphs of the service's notices about the list (rows another
    // program wrote that break a rule) shown so far: each is shown once, not
    // at every refresh or change of category.
    QSet<QString> FShownNotices;

    // The grid columns, then title-click sorting.
    void DefineColumns();

    // The list offers 查找 (Ctrl+F) and tick boxes for batch work, a plain
    // click keeping the ticks of the other rows (MultiSelectEx). Classic mode
    // is the list as it first was: find disabled, hidden and without its key,
    // no tick boxes.
    bool ClassicMode() const { return FClassicMode; }
    void SetClassicMode(bool value);
    // 查找: the find of the base frame, on the rows as loaded (what they use
    // is read first, for the record dialog's marks).
    void FindRecords(QObject* Sender);
    // 删除 with tick boxes: the ticked rows, or the current one when none is
    // ticked (the owner answers which), then the reload.
    void DeleteTicked(QObject* Sender);

    // The record events.
    void LoadRecords(TADODataSet*& ADataSet);
    // The end of a list's load: its failure and the service's notice.
    void ListLoadFinished(const QString& failure);
    // Rows of a batch: a screen's worth many times over, few enough that a
    // batch costs the window no noticeable pause.
    static constexpr qsizetype kBatchRows = 5000;
    bool AddRecord(Variant& NodeID);
    void actCopyAddExecute(QObject* Sender);
    // Enabled where 新建 is and a row is there to copy.
    void actCopyAddUpdate(QObject* Sender);
    bool EditRecord(const Variant& NodeID);
    bool ViewRecord(const Variant& NodeID);
    // Deletes the rows the owner answers for "delete"; NodeID is not used.
    bool DeleteRecords(const Variant& NodeID);

    // The list's name on sheets and pages: "科目筛选维护 股票买入".
    QString ListHeading();
    void actExcelExecute(QObject* Sender);
    void actPrintExecute(QObject* Sender);
    void actImportExecute(QObject* Sender);
    void actDRSMExecute(QObject* Sender);

    // The record of a key as the grid shows it (category, direction, account
    // code and name); the key's own texts when no row has it.
    QString DescribeRecord(const Variant& NodeID) const;

    // The accounts the loaded records use, for the record dialog's marks:
    // read from the rows as loaded, before a find narrows them.
    const UsedAccounts& UsedRecords();

private:
    // The category the rows were loaded for, and what they use (read when
    // first asked).
    QString FLoadedCategory;
    std::optional<UsedAccounts> FUsed;
    bool FClassicMode = false;

signals:
    // A short confirmation of what a record event did ("已保存 …",
    // "已删除 3 条"), for the owner's status bar.
    void Confirmed(const QString& text);
};

// Makes a record list inside `owner`, which must be a windowed control
// (QlError otherwise, and nothing is made): owned by it, without a name,
// with FGetParams rebuilt from the two raw parts of the owner's bound method
// pointer, filling the owner's client area, and with `nodeValue` kept. This
// is what SHOW_KMSXWH_List does, and the list-frame factory the maintenance
// window registers.
TBaseListFrame* stdcall CreateKMSXWH_List(
    QObject* owner, qint32 nodeValue, void* getParamsCode, void* getParamsData);
