// The list frame's cell painting: row colours from the frame's Colors (odd,
// even and selected rows, the font of records not verified), the serial
// numbers, and tick boxes drawn disabled for rows OnCanSelect refuses.

#include "framework/Base_ListFrame.h"

#include "module/host/Qlobjutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Types.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QPainter>

namespace {

// States 0, 2, 3, 4 and 5 (not verified, new, changed, deleted, void) are
// painted in the host's colour; 1 (verified) in black.
bool IsUnverifiedState(const Variant& state)
{
    if (state.isNullOrEmpty())
        return false;
    bool ok = false;
    const qint64 code = state.toInt(&ok);
    return ok && code >= 0 && code <= 5 && code != 1;
}

bool IsSerialNoColumn(const TColumnEh* column)
{
    return column->FieldName().compare(QLatin1String("_SerialNO"), Qt::CaseInsensitive) == 0;
}

} // namespace

void TBaseListFrame::DBGridEh1GetCellParams(QObject*, TColumnEh* Column, QFont& AFont, QColor& FontColor,
    QColor& Background, const TGridDrawState& State)
{
    TADODataSet* dataSet = OpenDataSet();
    bool selected = false;
    if (FSelects)
        selected = FSelects->Count() > 0 && FSelects->IndexOf(NodeIDAt(State.Row)) >= 0;
    else
        selected = State.Selected && dataSet && !dataSet->IsEmpty();

    if (selected && Column && IsSerialNoColumn(Column))
        AFont.setBold(true);
    // Without colours (a frame outside the host, or a host without its
    // block) the grid's own colours stay.
    if (!FColors)
        return;

    Background = FColors->OddRow;
    if (selected)
        Background = FColors->SelectedRow;
    else if (dataSet && State.RecNo() % 2 == 0)
        Background = FColors->EvenRow;
    // With tick boxes the ticks say which rows are selected; the current row
    // keeps a lighter mark of its own, whether the grid has the focus or not.
    if (FSelects && !selected && State.Selected && dataSet && !dataSet->IsEmpty()) {
        const QColor mark = FColors->SelectedRow;
        Background = QColor((mark.red() + Background.red()) / 2, (mark.green() + Background.green()) / 2,
            (mark.blue() + Background.blue()) / 2);
    }

    FontColor = Qt::black;
    if (FVerifyEnabled && dataSet) {
        if (const TField* state = dataSet->FindField(QStringLiteral("state"));
            state && IsUnverifiedState(dataSet->ValueAt(State.Row, state->Index())))
            FontColor = FColors->StateFont;
    }
}

void TBaseListFrame::SetColors(const std::optional<TListColors>& value)
{
    if (FColors == value)
        return;
    FColors = value;
    DBGridEh1->viewport()->update();
}

// Runs after the grid's own drawing of the cell and draws it over: the
// serial number that the column has no field for, and the tick box of a
// refused row disabled and empty.
void TBaseListFrame::DBGridEh1DrawColumnCell(
    QObject*, const QRect& Rect, int, TColumnEh* Column, const TGridDrawState& State)
{
    QPainter* canvas = DBGridEh1->Canvas();
    if (!canvas || !Column)
        return;
    FCellParams = TColCellParamsEh();
    FCellParams.State = State;
    Column->GetColCellParams(false, FCellParams);

    if (!Column->Checkboxes()) {
        if (IsSerialNoColumn(Column))
            FCellParams.Text = State.Row >= 0 ? QString::number(State.RecNo()) : QString();
        DBGridEh1->DefaultDrawColumnCell(Rect, Column, FCellParams);
        return;
    }

    canvas->fillRect(Rect, FCellParams.Background);
    const QRect box = TDBGridEh::CheckBoxRect(Rect);
    bool allowed = true;
    if (FSelects && FOnCanSelect.assigned() && Column->FieldName() == QLatin1String("_Select"))
        FOnCanSelect(NodeIDAt(State.Row), allowed);
    if (allowed)
        TDBGridEh::DrawCheckBox(
            canvas, box, FCellParams.CheckState, true, DBGridEh1->Flat(), FCellParams.Background);
    else
        TDBGridEh::DrawCheckBox(canvas, box, cbUnchecked, false, DBGridEh1->Flat(), FCellParams.Background);
}
