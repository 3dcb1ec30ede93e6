#pragma once

#include "module/host/INavigatorWindow.h"
#include "platform/core/Stdcall.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/TreeView.h"

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class TAction;
class TBaseListFrame;
class TLayoutEntry;
class TImageList;
class TLabel;
class TPanel;
class TqlComboBoxValue;
class TSpeedButton;
class TToolBar;
class TToolButton;

// Makes the list frame of a navigator node inside `parent`: the node's value
// and the two raw parts (code, data) of the owner's parameter builder, a
// bound `bool(QString& Params)` method pointer.
using TListFrameFactory = TBaseListFrame*(stdcall*)(QObject* parent, qint32 value, void* code, void* data);

// A node of the navigator: a folder (no factory) or a list node, whose frame
// is made by its factory the first time the node is chosen.
class TYwlbNode : public TTreeNode
{
public:
    qint32 NodeValue = 0;
    TListFrameFactory Factory = nullptr;
    // The frame made for this node; it belongs to the window, not the node.
    QPointer<TBaseListFrame> Frame;
};

// The maintenance window of the account filter function: a tool bar, the
// business-category box and the record list. What Show_KMSXWH hands to the
// host, owned by the host's application object; the host shows, docks and
// frees it.
//
// At creation (OnCreate: make it with TForm::Create) it reads the user's
// rights on the window and loads the categories. Every show rebuilds its navigator, a hidden tree whose one
// list node makes a new record list, brought to the front and linked to the tool bar; the lists of earlier
// builds are freed with their records. The window decides what the list's record actions allow (rights, data,
// selection), builds the list's parameter document from the chosen category, and answers which rows may be
// deleted.
//
// Hosts take the window as the form it is, so TForm stays the first base of
// this class.
class TFrmKMSXWH_Container : public TForm, public INavigatorWindow
{
    Q_OBJECT
    Q_INTERFACES(INavigatorWindow)
    // Set by the host from its settings before it shows the window: the
    // lists without find and tick boxes (TFramKMSXWH_List::ClassicMode).
    Q_PROPERTY(bool ClassicMode READ ClassicMode WRITE SetClassicMode)
public:
    explicit TFrmKMSXWH_Container(QWidget* owner);
    ~TFrmKMSXWH_Container() override;

    // Components, in the form's order.
    TToolBar* ToolBar1;
    TToolButton* btnAdd;
    TToolButton* btnEdit;
    TToolButton* btnDel;
    TToolButton* btnClose;
    TPanel* Panel1;
    TTreeView* tvYwlb;
    TPanel* Panel2;
    TPanel* Panel3;
    TLabel* Label1;
    TToolButton* BtnOpen;
    TImageList* ImageList;
    TImageList* ilTreeView;
    TToolButton* btnRefresh;
    TToolButton* btn1;
    TToolButton* btn2;
    TToolButton* btn3;
    TLabel* lbl2;
    TqlComboBoxValue* cbbYwlb;
    // The status bar under the list: a confirmation of the last save or
    // delete, which fades, and the number of records shown.
    TPanel* StatusBar1;
    TLabel* lblStatus;
    TLabel* lblCount;
    // While a find narrows the list: shows all of it again.
    TSpeedButton* btnShowAll;
    TSpeedButton* btnStopLoad;

    // The user's rights on this window, read at creation: bit 0 (1) add and
    // edit, bit 1 (2) delete.
    qint32 FGrant = 0;

    // INavigatorWindow. The window counts no references: its owner frees it.
    long QueryInterface(const QUuid& iid, void** object) override;
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    int GetState() override { return 0; }
    // Builds the tree anew and chooses its first list node, which makes a new
    // list; the lists of earlier builds are freed (once the event loop runs).
    void RebuildNavigator() override;

    // Navigator nodes, as RebuildNavigator adds them. Path names the folders
    // above the node, parts separated by "|"; a nil factory adds nothing.
    TYwlbNode* AddListNode(
        const QString& Path, const QString& Caption, qint32 Value, TListFrameFactory Factory);
    // The folder Caption among Parent's children (exact text, the last one
    // first), or, without a parent, among all nodes at every level; made as
    // Parent's last child (or a last top-level node) when there is none.
    TYwlbNode* FindOrAddFolder(const QString& Caption, TYwlbNode* Parent);

    // The list frame of the selected node; nullptr when none.
    TBaseListFrame* CurrentFrame() const;

    bool ClassicMode() const { return FClassicMode; }
    void SetClassicMode(bool value);

    // "共 1,234 条" for the front list's shown rows, "查找结果：12 / 403 条"
    // while a find narrows it; empty without a list.
    void UpdateRecordCount();
    void btnShowAllClick(QObject* Sender);
    void btnStopLoadClick(QObject* Sender);
    // Shows a confirmation in the status bar; it fades after a few seconds.
    void ShowConfirmation(const QString& text);

    // Published handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void tvYwlbChanging(QObject* Sender, TTreeNode* Node, bool& AllowChange);
    void tvYwlbCollapsing(QObject* Sender, TTreeNode* Node, bool& AllowCollapse);
    void tvYwlbChange(QObject* Sender, TTreeNode* Node);
    void cbbYwlbChange(QObject* Sender);

    // Fills the category box from the host; every category, "0" included.
    void LoadCategories();
    // The list's parameter document: Params (or "<param/>" when empty) with
    // the chosen category's value and caption as ywlb and ywlbmc.
    bool GetListParams(QString& Params);

    // The enabling rules of the list's record actions; Sender is the action.
    void OpenUpdate(QObject* Sender);
    void AddUpdate(QObject* Sender);
    void EditUpdate(QObject* Sender);
    void DelUpdate(QObject* Sender);

    // The rows of Sender (the front list) that act ("edit", "delete") may
    // touch: Null for none, else an array whose element 0 is their number and
    // elements 1 on their keys, in tick order in multi-select mode.
    void SelectForAction(QObject* Sender, Variant& ASelects, const QString& act);
    // Whether the user may act: "edit" bit 0, "delete" bit 1 of the rights.
    // The rights are FGrant when the list has a field "L_ZTBH"; when it has
    // none they are asked of the host, once per idle pass of the update
    // handlers and afresh at every other call.
    bool HasRight(const QString& act);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Enables the action when there is no reason against it; its hint is
    // its caption, its key and the reason ("删除 (Del)：没有删除的权限").
    void Explain(TAction* action, const QString& why, bool enabled);
    // Why act may touch no row (rows: what RowsForAction answered).
    QString WhyNoRows(const TBaseListFrame* frame, const QString& act, int rows);
    static QKeySequence ShortcutOf(const TAction* action);

    // The front list when it is the action's owner; nullptr otherwise.
    TBaseListFrame* FrameOfAction(QObject* action) const;
    // The front list's data set holds rows.
    static bool HasRows(const TBaseListFrame* frame);
    // Multi-select is off or at most one row is ticked (with none, the
    // current row is meant).
    static bool OneRowChosen(const TBaseListFrame* frame);
    // How many rows act may touch in Sender, the front list: its ticked rows
    // in multi-select mode, else its current row; 0 for none. Costs the same
    // whatever the number of ticked rows.
    int RowsForAction(const QObject* Sender, const QString& act);
    int HostGrant();
    // Frees the frame of a navigator node that is going away; nullptr is
    // nothing to free.
    void FreeFrame(TBaseListFrame* frame);
    // Takes the window's handlers off a frame.
    static void DetachFrame(TBaseListFrame* frame);
    // The user's category choice and, for a window of its own, its geometry,
    // kept in the user's ini file.
    void RestoreWindowLayout();
    void SaveWindowLayout();

    TYwlbNode* FFirstListNode = nullptr;
    bool FClassicMode = false;
    bool FDestroying = false;
    quint64 FGrantPass = 0; // the idle pass that FGrantOfPass was asked in
    int FGrantOfPass = 0;
    std::unique_ptr<TLayoutEntry> FWindowLayout;
    QString FDefaultCategory;
    QByteArray FShownGeometry;
    QTimer* FStatusFade;
    QHash<const TAction*, QString> FWhyDisabled;
};
