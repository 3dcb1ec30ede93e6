#pragma once

#include "platform/core/Event.h"
#include "platform/core/Variant.h"
#include "platform/widgets/Frame.h"
#include "platform/widgets/Types.h"
#include "platform/widgets/grid/GridTypes.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QPoint;
class QRect;
class TAction;
class TActionList;
class TADODataSet;
class TColumnEh;
class TDataSource;
class TDBGridEh;
class TImageList;
class TListLayout;
class TListLoad;
class TMenuItem;
class TPopupMenu;
class TVariantList;

// Loads the list: receives the frame's current data set (possibly none) and
// leaves in ADataSet the open data set to show.
using TRefreshEvent = Event<void(TADODataSet*& ADataSet)>;
// Creates a record: called with NodeID Null; true when a record was made, and
// NodeID may then hold its key.
using TAddNodeEvent = Event<bool(Variant& NodeID)>;
// Acts on the record NodeID; true when the list must be reloaded.
using TEditNodeEvent = Event<bool(const Variant& NodeID)>;
// Asked before a row's tick changes; setting CanSelect false keeps it.
using TCanSelectEvent = Event<void(const Variant& NodeID, bool& CanSelect)>;
// The owner's batch hook: fills ASelects with the rows the operation act
// (lower case, "delete") applies to.
using TMultiSelectAction = Event<void(QObject* Sender, Variant& ASelects, const QString& act)>;

enum TVerifyMode { vmUndo = 0, vmUnVerify = 1 };

// A set of TVerifyMode held in one byte: bit n is the mode numbered n.
class TVerifyModes
{
public:
    constexpr TVerifyModes() = default;
    constexpr TVerifyModes(std::initializer_list<TVerifyMode> modes)
    {
        for (TVerifyMode mode : modes)
            m_bits |= quint8(1u << mode);
    }
    constexpr bool Contains(TVerifyMode mode) const { return m_bits & (1u << mode); }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    friend constexpr bool operator==(TVerifyModes a, TVerifyModes b) { return a.m_bits == b.m_bits; }

private:
    quint8 m_bits = 0;
};

// The colours a list frame paints its rows in: the backgrounds of odd, even
// and selected rows, and the font of records not verified.
struct TListColors
{
    QColor OddRow;
    QColor EvenRow;
    QColor SelectedRow;
    QColor StateFont;
    friend bool operator==(const TListColors&, const TListColors&) = default;
};

// The reusable list frame: a data grid over the data set that OnRefresh hands
// it, with a pop-up menu and an action list of record operations (view, new,
// edit, delete, verify, undo, cancel verification, refresh, find, close).
//
// The frame never loads or changes data itself: the operations raise events
// with the key of a row, its NodeID (Null: no row; one key field: its value;
// several: an array of their values in LookField order), and when an event
// reports a change the frame reloads through OnRefresh and puts the cursor
// back on the affected record.
//
// Its columns follow column specifications; title clicks sort when
// SortEnabled is on; the grid menu's sub-menu "显示" shows and hides columns
// when ColVisibility is on. Multi-select mode keeps the keys of the ticked
// rows in Selects, which exists exactly while MultiSelect is true.
class TBaseListFrame : public TFrame
{
    Q_OBJECT
    Q_PROPERTY(QString ID READ ID WRITE SetID)
    Q_PROPERTY(bool SortEnabled READ SortEnabled WRITE SetSortEnabled)
    Q_PROPERTY(bool FindEnabled READ FindEnabled WRITE SetFindEnabled)
    Q_PROPERTY(bool ColVisibility READ ColVisibility WRITE SetColVisibility)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool MultiSelectEx READ MultiSelectEx WRITE SetMultiSelectEx)
    Q_PROPERTY(TCanSelectEvent OnCanSelect READ OnCanSelect WRITE SetOnCanSelect)
    Q_PROPERTY(TMultiSelectAction MultiSelectAction READ MultiSelectAction WRITE SetMultiSelectAction)
    Q_PROPERTY(QString LookField READ LookField WRITE SetLookField)
    Q_PROPERTY(TRefreshEvent OnRefresh READ OnRefresh WRITE SetOnRefresh)
    Q_PROPERTY(TAddNodeEvent OnAddNode READ OnAddNode WRITE SetOnAddNode)
    Q_PROPERTY(TEditNodeEvent OnEditNode READ OnEditNode WRITE SetOnEditNode)
    Q_PROPERTY(TEditNodeEvent OnDelNode READ OnDelNode WRITE SetOnDelNode)
    Q_PROPERTY(TEditNodeEvent OnOpenNode READ OnOpenNode WRITE SetOnOpenNode)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled WRITE SetVerifyEnabled)
    Q_PROPERTY(TVerifyModes VerifyModes READ VerifyModes WRITE SetVerifyModes)
    Q_PROPERTY(TEditNodeEvent OnVerifyNode READ OnVerifyNode WRITE SetOnVerifyNode)
    Q_PROPERTY(TEditNodeEvent OnUndoNode READ OnUndoNode WRITE SetOnUndoNode)
    Q_PROPERTY(TEditNodeEvent OnUnVerifyNode READ OnUnVerifyNode WRITE SetOnUnVerifyNode)
    Q_PROPERTY(bool bShowSerialNO READ bShowSerialNO WRITE SetbShowSerialNO)
public:
    explicit TBaseListFrame(QWidget* owner = nullptr);
    ~TBaseListFrame() override;

    // Components of the form, in its order.
    TDataSource* dsData;
    TPopupMenu* PopupMenu1;
    TActionList* ActionList1;
    TAction* acAdd;
    TAction* acEdit;
    TAction* acDel;
    TAction* acRefresh;
    TMenuItem* NacAdd;
    TMenuItem* NacDel;
    TMenuItem* NacEdit;
    TMenuItem* Nac_Sep1;
    TMenuItem* Nac_Sep2;
    TMenuItem* NacRefresh;
    TDBGridEh* DBGridEh1;
    TAction* acFind;
    TMenuItem* NacFind;
    TAction* acClose;
    TAction* acOpen;
    TMenuItem* NacOpen;
    TAction* acUndo;
    TMenuItem* NacUndo;
    TAction* acVerify;
    TMenuItem* NacVerify;
    TAction* acUnVerify;
    TMenuItem* NacUnVerify;
    TMenuItem* Nac_SepCheck;
    TImageList* ImageList;

    // Published properties, in declaration order.
    QString ID() const { return FID; }
    void SetID(const QString& value) { FID = value; }
    bool SortEnabled() const { return FSortEnabled; }
    void SetSortEnabled(bool value);
    // Whether acFind has its execute handler; false removes it, so that the
    // action stays disabled and Ctrl+F does nothing.
    bool FindEnabled() const;
    void SetFindEnabled(bool value);
    bool ColVisibility() const { return FColVisibility; }
    void SetColVisibility(bool value);
    bool MultiSelect() const { return Selects() != nullptr; }
    virtual void SetMultiSelect(bool value);
    bool MultiSelectEx() const { return FMultiSelectEx; }
    void SetMultiSelectEx(bool value) { FMultiSelectEx = value; }
    TCanSelectEvent OnCanSelect() const { return FOnCanSelect; }
    void SetOnCanSelect(TCanSelectEvent value) { FOnCanSelect = value; }
    TMultiSelectAction MultiSelectAction() const { return FMultiSelectAction; }
    void SetMultiSelectAction(TMultiSelectAction value) { FMultiSelectAction = value; }
    // The key field names, stored normalised: "l_ywlb,l_jdfx|vc_km;" is kept
    // as "l_ywlb;l_jdfx;vc_km".
    QString LookField() const { return FLookField; }
    void SetLookField(const QString& value);
    TRefreshEvent OnRefresh() const { return FOnRefresh; }
    void SetOnRefresh(TRefreshEvent value) { FOnRefresh = value; }
    TAddNodeEvent OnAddNode() const { return FOnAddNode; }
    void SetOnAddNode(TAddNodeEvent value) { FOnAddNode = value; }
    TEditNodeEvent OnEditNode() const { return FOnEditNode; }
    void SetOnEditNode(TEditNodeEvent value) { FOnEditNode = value; }
    TEditNodeEvent OnDelNode() const { return FOnDelNode; }
    void SetOnDelNode(TEditNodeEvent value) { FOnDelNode = value; }
    TEditNodeEvent OnOpenNode() const { return FOnOpenNode; }
    // An assigned handler shows acOpen and the separator below it, and makes
    // NacOpen the menu's default item (a double-click then views).
    void SetOnOpenNode(TEditNodeEvent value);
    bool VerifyEnabled() const { return FVerifyEnabled; }
    virtual void SetVerifyEnabled(bool value);
    TVerifyModes VerifyModes() const { return FVerifyModes; }
    virtual void SetVerifyModes(TVerifyModes value);
    TEditNodeEvent OnVerifyNode() const { return FOnVerifyNode; }
    void SetOnVerifyNode(TEditNodeEvent value) { FOnVerifyNode = value; }
    TEditNodeEvent OnUndoNode() const { return FOnUndoNode; }
    void SetOnUndoNode(TEditNodeEvent value) { FOnUndoNode = value; }
    TEditNodeEvent OnUnVerifyNode() const { return FOnUnVerifyNode; }
    void SetOnUnVerifyNode(TEditNodeEvent value) { FOnUnVerifyNode = value; }
    bool bShowSerialNO() const { return FbShowSerialNO; }
    void SetbShowSerialNO(bool value);

    // The row colours, which whoever makes the frame gives it (the module
    // takes the host's); none: the grid's own colours and black text.
    const std::optional<TListColors>& Colors() const { return FColors; }
    void SetColors(const std::optional<TListColors>& value);

    // The NodeID of the grid's current row; Null when there is no open,
    // non-empty data set or no key field.
    Variant GetCurrentNodeID() const;
    // The NodeID of the row at a 0-based position in the data set's current
    // order, without moving the cursor; Null when there is none.
    Variant NodeIDAt(int row) const;
    // Reloads through OnRefresh and positions the cursor: on NodeID when it
    // is found, else on the row at the previous record number (or the last
    // one); a Null NodeID asks to stay on the current record.
    virtual void RefreshAndLocate(Variant NodeID);
    void RefreshList();

    // Whether a find has narrowed the loaded rows; FindTotal is how many rows
    // the list held before (-1 when not narrowed). ShowAllRecords brings the
    // whole list back, as a reload does; Escape in the grid does it too.
    bool FindNarrowed() const { return FFindTotal >= 0; }
    int FindTotal() const { return FFindTotal; }
    void ShowAllRecords();

    // Type-to-jump: the field whose column letters and digits typed in the
    // grid look up while no column is sorted (the sorted column goes
    // first). LocateTyped answers the first row (0-based, shown order) whose
    // text begins with typed, or whose pinyin initials do; -1 for none.
    QString LocateField() const { return FLocateField; }
    void SetLocateField(const QString& value) { FLocateField = value; }
    int LocateTyped(const QString& typed);
    // For a record event that changed its record's key (an edit of a key
    // field): it names the new key here before it answers true, and the
    // reload that follows puts the cursor on that record.
    void LocateAfterChange(const Variant& NodeID) { FChangedNodeID = NodeID; }

    // Whether the frame keeps its user's layout (columns, sort) in the user's
    // ini file: restored at the first load, saved when the frame goes, reset
    // by "恢复默认列设置" in the column sub-menu.
    bool RememberLayout() const { return FLayout != nullptr; }
    void SetRememberLayout(bool value);
    void ResetLayout(QObject* Sender);

    // The rows as the grid shows them, to a file the user chooses (XLSX or
    // CSV), or in a print preview; heading names the list (its window's
    // title and what it shows) on the sheet and the pages.
    void ExportRows(const QString& heading);
    // The list streaming into the grid (TListLoad); CompleteLoad loads the
    // rest now, for work that needs every row.
    TListLoad* ListLoad() const { return FListLoad; }
    void CompleteLoad();
    void PrintRows(const QString& heading);
    // The name the file dialogs of this kind of list remember their folder
    // by (FileChoice::list): its class.
    QString FileListName() const;

    // The keys of the ticked rows; exists exactly in multi-select mode.
    TVariantList* Selects() const { return FSelects.get(); }

    // The first grid column that shows the field (ignoring case); with create
    // a new column with a centred title is appended when there is none.
    TColumnEh* FindColumn(const QString& fieldName, bool create);
    // Applies a column specification ("Width=60;Title=修改人") to a column;
    // malformed items are skipped, an index outside the columns is ignored.
    void ApplyColumnSpec(TColumnEh* column, const QString& specification);

    // Whether CellText satisfies the operator code of the find dialog
    // against Value, both trimmed; StripDashes removes every "-" first, so
    // that dates compare as yyyymmdd. A code that is no integer is 99: holds.
    static bool MatchCondition(
        const QString& Value, const QString& CellText, const QString& OperatorCode, bool StripDashes);
    // Keys receives the key-list entries, each followed by ";", of the
    // pick-list texts of the grid's column ColumnIndex that satisfy the
    // condition, in pick-list order ("1;4;11;"); empty when none does.
    static void CollectPickListKeys(
        TDBGridEh* Grid, int ColumnIndex, const QString& Value, const QString& OperatorCode, QString& Keys);

    // Sorts the grid's open data set by the field, flipping the direction
    // when the field is already the sorted one, and sets the title markers.
    static void SortByField(QObject* grid, const QString& fieldName);

    // Published handlers.
    void acAddExecute(QObject* Sender);
    void acOpenExecute(QObject* Sender);
    void acEditExecute(QObject* Sender);
    void acDelExecute(QObject* Sender);
    void acUndoExecute(QObject* Sender);
    void acVerifyExecute(QObject* Sender);
    void acUnVerifyExecute(QObject* Sender);
    void acRefreshExecute(QObject* Sender);
    void acFindExecute(QObject* Sender);
    void acCloseExecute(QObject* Sender);
    void acSelectUpdate(QObject* Sender);
    void acFindUpdate(QObject* Sender);
    void GridListDblClick(QObject* Sender);
    void DBGridEh1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void GridTitleBtnClick(QObject* Sender, int ACol, TColumnEh* Column);
    void ColumnMenuPopup(QObject* Sender);
    void ColumnMenuItemClick(QObject* Sender);
    // A right-click on a column title: the sub-menu "显示" (the columns and
    // "恢复默认列设置") on its own, while ColVisibility is on.
    void ColumnTitleMenu(const QPoint& at);
    void DBGridEh1GetCellParams(QObject* Sender, TColumnEh* Column, QFont& AFont, QColor& FontColor,
        QColor& Background, const TGridDrawState& State);
    void DBGridEh1DrawColumnCell(
        QObject* Sender, const QRect& Rect, int DataCol, TColumnEh* Column, const TGridDrawState& State);
    // Installed while multi-select is on: the tick state of "_Select", the
    // tick-all title click and the mouse rules of the selection.
    void SelectColumnGetCellParams(TColumnEh* Sender, bool EditMode, TColCellParamsEh& Params);
    void SelectTitleClick(TColumnEh* Column);
    void GridMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // Brought to the front, the frame takes the focus and its action lists
    // go first in its form, so that its shortcuts win over other frames'.
    void SetZOrder(bool topMost) override;

protected:
    // Drops the ticked rows that a reload left out of the list, and those
    // that OnCanSelect now refuses; nothing outside multi-select mode.
    virtual void PruneSelects();

    // The menu item at path ("显示|科目代码") below the menu's root, created
    // on the way when create is set; its click handler becomes onClick.
    static TMenuItem* MenuItemByPath(
        TPopupMenu* menu, const QString& path, bool create, TNotifyEvent onClick = {});

private:
    // What type-to-jump looks up: the shown texts of one column, folded,
    // for one record set, row count and order.
    struct LocateCache
    {
        struct Source
        {
            const void* recordset = nullptr;
            int rows = -1;
            QString sort;
            QString field;
            bool operator==(const Source&) const = default;
        } source;
        std::vector<QString> texts;
        bool sorted = false;
    };
    TColumnEh* LocateColumn() const;
    // A letter or digit typed in the grid: adds it to the search (a new one
    // after a pause) and moves the cursor; false for any other key.
    bool TypeToLocate(int key, Qt::KeyboardModifiers shift);

    enum class KeySource { DataSet, Recordset };
    Variant ReadKeyValue(const QString& fieldName, KeySource source) const;
    Variant ReadNodeID(KeySource source) const;
    bool DetectRecordsetKeys(TADODataSet* dataSet) const;
    TADODataSet* OpenDataSet() const;
    // The NodeID a record operation acts on; with nothing ticked in
    // multi-select mode the current row when fallBack, else Null.
    Variant OperationNodeID(bool fallBack) const;
    void RunEditEvent(const TEditNodeEvent& event, bool fallBack);
    void SetTitleSorting(bool on);
    static void ExecuteItem(TMenuItem* item, TAction* fallBack);
    // Selection: keys read by row (0-based, the data set's current order)
    // without moving the cursor, through field indexes found once per pass.
    QList<int> KeyFieldIndexes(const TADODataSet* dataSet) const;
    Variant ReadNodeIDAt(const TADODataSet* dataSet, const QList<int>& fields, int row) const;
    bool CanSelect(const Variant& nodeID) const;
    void ToggleSelect(const Variant& nodeID);
    // Selects exactly the rows from..to (0-based, both included) that
    // OnCanSelect allows.
    void SelectRows(int from, int to);
    void ChangeFrozenCols(int delta);
    void FreeColumn(const QString& fieldName);

    bool FMultiSelectEx = false;
    TRefreshEvent FOnRefresh;
    TAddNodeEvent FOnAddNode;
    TEditNodeEvent FOnDelNode;
    TEditNodeEvent FOnEditNode;
    QString FLookField;
    QString FID;
    bool FSortEnabled = false;
    bool FColVisibility = false;
    TNotifyEvent FSavedOnPopup;
    TEditNodeEvent FOnOpenNode;
    QStringList FKeyFields;
    std::unique_ptr<TVariantList> FSelects;
    qint32 FAnchorRecNo = -1;
    TCanSelectEvent FOnCanSelect;
    bool FVerifyEnabled = false;
    TVerifyModes FVerifyModes { vmUnVerify };
    TEditNodeEvent FOnVerifyNode;
    TEditNodeEvent FOnUndoNode;
    TEditNodeEvent FOnUnVerifyNode;
    TMultiSelectAction FMultiSelectAction;
    TColCellParamsEh FCellParams;
    bool FbShowSerialNO = false;
    bool FRecordsetKeys = false;
    std::unique_ptr<TListLayout> FLayout;
    TListLoad* FListLoad;
    Variant FChangedNodeID;
    std::optional<TListColors> FColors;
    int FFindTotal = -1;
    QString FLocateField;
    QString FTyped;
    QElapsedTimer FTypedAt;
    LocateCache FLocateCache;

signals:
    // A find narrowed the list, or a reload brought all of it back.
    void FindChanged();
};
