// The list frame's optional leading columns and its selection: multi-select
// mode with the tick-box column "_Select" and the keys of the ticked rows in
// Selects, the mouse and title rules that change them, the pruning after a
// reload, the serial-number column and the verification columns.
//
// Whole-list and range selections read the keys of the rows by their index
// in the data set's current order, straight from its record set: the cursor
// and the grid stay where they are, and a pass over n rows costs n.

#include "framework/Base_ListFrame.h"

#include "framework/qlPubUtils.h"
#include "module/host/Qlobjutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <algorithm>

namespace {

const QString SelectField = QStringLiteral("_Select");
const QString SerialNoField = QStringLiteral("_SerialNO");
const QString StateField = QStringLiteral("state");
const QString EditorField = QStringLiteral("VC_LLR");
const QString VerifierField = QStringLiteral("VC_FHR");
const QString UserDictionary = QStringLiteral("用户列表");

} // namespace

// Reading keys by row.

QList<int> TBaseListFrame::KeyFieldIndexes(const TADODataSet* dataSet) const
{
    QList<int> fields;
    fields.reserve(FKeyFields.size());
    for (const QString& name : FKeyFields)
        fields << dataSet->FieldByName(name)->Index();
    return fields;
}

// The key of a row as ReadNodeID reads it at the current record: from the
// data set's values, or in the record-set key mode from the record set's
// own (every decimal place kept).
Variant TBaseListFrame::ReadNodeIDAt(const TADODataSet* dataSet, const QList<int>& fields, int row) const
{
    auto value = [&](int field) {
        return FRecordsetKeys ? dataSet->Recordset()->valueAt(row, field) : dataSet->ValueAt(row, field);
    };
    if (fields.size() == 1)
        return value(fields.first());
    VariantArray values;
    values.reserve(fields.size());
    for (int field : fields)
        values << value(field);
    return Variant(values);
}

Variant TBaseListFrame::NodeIDAt(int row) const
{
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || FLookField.isEmpty() || row < 0 || row >= dataSet->RecordCount())
        return Variant::null();
    return ReadNodeIDAt(dataSet, KeyFieldIndexes(dataSet), row);
}

bool TBaseListFrame::CanSelect(const Variant& nodeID) const
{
    bool allowed = true;
    if (FOnCanSelect.assigned())
        FOnCanSelect(nodeID, allowed);
    return allowed;
}

// A row without a key (no key fields) is never ticked: a Null entry would
// stand for no row.
void TBaseListFrame::ToggleSelect(const Variant& nodeID)
{
    if (nodeID.isNullOrEmpty())
        return;
    const int at = FSelects->IndexOf(nodeID);
    if (at >= 0)
        FSelects->Delete(at);
    else
        FSelects->Add(nodeID);
}

void TBaseListFrame::SelectRows(int from, int to)
{
    FSelects->Clear();
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || FLookField.isEmpty())
        return;
    to = std::min(to, dataSet->RecordCount() - 1);
    const QList<int> fields = KeyFieldIndexes(dataSet);
    for (int row = std::max(from, 0); row <= to; ++row) {
        const Variant nodeID = ReadNodeIDAt(dataSet, fields, row);
        if (CanSelect(nodeID))
            FSelects->Add(nodeID);
    }
}

void TBaseListFrame::ChangeFrozenCols(int delta)
{
    const int count = DBGridEh1->FrozenCols();
    if (delta > 0)
        DBGridEh1->SetFrozenCols(count + 1);
    else if (count > 0)
        DBGridEh1->SetFrozenCols(count - 1);
}

void TBaseListFrame::FreeColumn(const QString& fieldName)
{
    delete FindColumn(fieldName, false);
}

// Multi-select mode.

void TBaseListFrame::SetMultiSelect(bool value)
{
    if (value == MultiSelect())
        return;
    FAnchorRecNo = -1;
    const TGridTitleClickEvent titleClick = TGridTitleClickEvent::of<&TBaseListFrame::SelectTitleClick>(this);
    const TMouseEvent mouseDown = TMouseEvent::of<&TBaseListFrame::GridMouseDown>(this);
    if (value) {
        FSelects = std::make_unique<TVariantList>();
        TColumnEh* column = FindColumn(SelectField, true);
        const TColumnEh* serialNo = FindColumn(SerialNoField, false);
        const int position = serialNo ? serialNo->Index() + 1 : 0;
        ApplyColumnSpec(column, QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=%1").arg(position));
        column->OnGetCellParams = TColCellParamsEvent::of<&TBaseListFrame::SelectColumnGetCellParams>(this);
        DBGridEh1->OnTitleClick = titleClick;
        DBGridEh1->OnMouseDown = mouseDown;
        ChangeFrozenCols(+1);
        const Variant current = GetCurrentNodeID();
        if (!current.isNullOrEmpty())
            FSelects->Add(current);
    } else {
        FSelects.reset();
        if (DBGridEh1->OnTitleClick == titleClick)
            DBGridEh1->OnTitleClick = TGridTitleClickEvent();
        if (DBGridEh1->OnMouseDown == mouseDown)
            DBGridEh1->OnMouseDown = TMouseEvent();
        FreeColumn(SelectField);
        ChangeFrozenCols(-1);
    }
    DBGridEh1->Repaint();
}

void TBaseListFrame::SelectColumnGetCellParams(TColumnEh*, bool, TColCellParamsEh& Params)
{
    if (!FSelects)
        return;
    const bool ticked = FSelects->Count() > 0 && FSelects->IndexOf(NodeIDAt(Params.State.Row)) >= 0;
    Params.CheckState = ticked ? cbChecked : cbUnchecked;
}

// The grid has made the clicked cell current before it reports the press, so
// the current record is the clicked row.
void TBaseListFrame::GridMouseDown(QObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || dataSet->IsEmpty() || !FSelects)
        return;
    const TGridCoord cell = DBGridEh1->MouseCoord(X, Y);
    const int offset = DBGridEh1->IndicatorOffset();
    if (cell.X < offset || cell.Y < DBGridEh1->TitleOffset())
        return;
    TColumnEh* column = DBGridEh1->VisibleColumn(cell.X - offset);
    if (!column)
        return;
    const int recNo = dataSet->RecNo();
    const TShiftState modifiers = Shift & (ssShift | ssAlt | ssCtrl);

    if (column->FieldName() == SelectField || (Button == mbLeft && modifiers == ssCtrl)) {
        if (column->FieldName() != SelectField)
            FAnchorRecNo = recNo;
        const Variant nodeID = GetCurrentNodeID();
        if (CanSelect(nodeID))
            ToggleSelect(nodeID);
    } else if (Button == mbLeft && modifiers.testFlag(ssShift)) {
        if (FAnchorRecNo < 0) {
            FAnchorRecNo = recNo;
            return;
        }
        SelectRows(std::min(FAnchorRecNo, recNo) - 1, std::max(FAnchorRecNo, recNo) - 1);
    } else if (Button != mbLeft) {
        FAnchorRecNo = -1;
        return;
    } else {
        FAnchorRecNo = recNo;
        const Variant nodeID = GetCurrentNodeID();
        if (!CanSelect(nodeID))
            return;
        if (!FMultiSelectEx)
            FSelects->Clear();
        ToggleSelect(nodeID);
    }
    DBGridEh1->Repaint();
}

void TBaseListFrame::SelectTitleClick(TColumnEh* Column)
{
    if (!FSelects || !Column || Column->FieldName() != SelectField)
        return;
    FAnchorRecNo = -1;
    if (FSelects->Count() > 0) {
        FSelects->Clear();
    } else if (TADODataSet* dataSet = OpenDataSet()) {
        CompleteLoad(); // every row is ticked
        SelectRows(0, dataSet->RecordCount() - 1);
    }
    DBGridEh1->Repaint();
}

// Entries are located from the last to the first, as the owner may rely on
// the order in which OnCanSelect is asked. The survivors are put back in one
// pass, so that dropping many entries costs no more than keeping them.
void TBaseListFrame::PruneSelects()
{
    if (!FSelects)
        return;
    TADODataSet* dataSet = OpenDataSet();
    if (!dataSet || FLookField.isEmpty()) {
        FSelects->Clear();
        return;
    }
    const int count = FSelects->Count();
    std::vector<bool> keep(size_t(count), false);
    int kept = 0;
    for (int i = count - 1; i >= 0; --i) {
        const Variant key = FSelects->Get(i);
        keep[size_t(i)] = dataSet->Locate(FLookField, key, loCaseInsensitive) && CanSelect(key);
        kept += keep[size_t(i)] ? 1 : 0;
    }
    if (kept == count)
        return;
    QList<Variant> survivors;
    survivors.reserve(kept);
    for (int i = 0; i < count; ++i) {
        if (keep[size_t(i)])
            survivors << FSelects->Get(i);
    }
    FSelects->Clear();
    for (const Variant& key : survivors)
        FSelects->Add(key);
}

// The serial-number column.

void TBaseListFrame::SetbShowSerialNO(bool value)
{
    if (value == FbShowSerialNO)
        return;
    FAnchorRecNo = -1;
    FbShowSerialNO = value;
    if (value) {
        TColumnEh* column = FindColumn(SerialNoField, true);
        ApplyColumnSpec(column, QStringLiteral("Width=30;Title=序号;Index=0"));
        column->SetMinWidth(30);
        column->SetMaxWidth(30);
        ChangeFrozenCols(+1);
        if (DBGridEh1->Options().testFlag(dgIndicator))
            DBGridEh1->SetOptions(DBGridEh1->Options() & ~TGridOptions(dgIndicator));
        column->SetAlignment(taCenter);
        // Numbers follow the display order, so sorting by title is off; the
        // indicator and title sorting stay off when the column goes.
        SetTitleSorting(false);
    } else {
        FreeColumn(SerialNoField);
        ChangeFrozenCols(-1);
    }
}

// Verification.

void TBaseListFrame::SetVerifyEnabled(bool value)
{
    const bool stored = value && !FVerifyModes.IsEmpty();
    if (stored == FVerifyEnabled)
        return;
    FVerifyEnabled = stored;
    if (stored) {
        int position = 0;
        if (FSelects) {
            const TColumnEh* select = FindColumn(SelectField, false);
            position = select ? select->Index() + 1 : 0;
        } else if (FbShowSerialNO) {
            const TColumnEh* serialNo = FindColumn(SerialNoField, false);
            position = serialNo ? serialNo->Index() + 1 : 0;
        }
        TColumnEh* state = FindColumn(StateField, true);
        ApplyColumnSpec(state, QStringLiteral("Width=30;Title=状态;align=center;Index=%1").arg(position));
        state->SetKeyList(QStringLiteral("0,1,2,3,4,5").split(u','));
        state->SetPickList(QStringLiteral("未复核,复核,新增,修改,删除,作废").split(u','));
        const std::pair<const QString*, QString> users[] = {
            { &EditorField, QStringLiteral("Width=60;Title=修改人") },
            { &VerifierField, QStringLiteral("Width=60;Title=复核人") },
        };
        for (const auto& [field, specification] : users) {
            TColumnEh* column = FindColumn(*field, true);
            ApplyColumnSpec(column, specification);
            QStringList keys;
            QStringList names;
            FillDictionary(UserDictionary, &keys, &names);
            column->SetKeyList(keys);
            column->SetPickList(names);
        }
        ChangeFrozenCols(+1);
    } else {
        for (const QString* field : { &StateField, &EditorField, &VerifierField })
            FreeColumn(*field);
        ChangeFrozenCols(-1);
    }
    acVerify->SetVisible(stored);
    acUndo->SetVisible(stored && FVerifyModes.Contains(vmUndo));
    acUnVerify->SetVisible(stored && FVerifyModes.Contains(vmUnVerify));
}

void TBaseListFrame::SetVerifyModes(TVerifyModes value)
{
    // Modes are only taken while verification is on: a form streams
    // VerifyEnabled first, so modes other than the default follow it.
    if (!FVerifyEnabled || value == FVerifyModes)
        return;
    FVerifyModes = value;
    if (value.IsEmpty()) {
        SetVerifyEnabled(false);
        return;
    }
    acUndo->SetVisible(value.Contains(vmUndo));
    acUnVerify->SetVisible(value.Contains(vmUnVerify));
}
