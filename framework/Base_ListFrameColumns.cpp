// The list frame's grid layout: columns found by field name, column
// specifications, the key-field list, title-click sorting and the column
// sub-menu "显示" of the grid's pop-up menu.

#include "framework/Base_ListFrame.h"

#include "framework/ColumnSpec.h"
#include "module/host/Qlstrutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QHeaderView>
#include <QMenu>
namespace {

// Both captions double as lookup keys: MenuItemByPath finds the menu items by this text, and
// SetColVisibility, ColumnMenuPopup and ColumnTitleMenu must agree on it to reach the same
// sub-menu. Neither may contain "|", which separates the levels of a path.
const QString ShowMenuCaption = QStringLiteral("显示");
const QString ResetLayoutCaption = QStringLiteral("恢复默认列设置");

// Holds the mouse on the frame while a click is handled.
class MouseCaptureGuard
{
public:
    // The capture lasts as long as the guard's scope, so the early returns of a handler release it
    // too. The control must outlive the guard; copying is deleted because a second guard would
    // release the capture a second time.
    explicit MouseCaptureGuard(TControl* control) : m_control(control) { m_control->SetMouseCapture(true); }
    ~MouseCaptureGuard() { m_control->SetMouseCapture(false); }
    MouseCaptureGuard(const MouseCaptureGuard&) = delete;
    MouseCaptureGuard& operator=(const MouseCaptureGuard&) = delete;

private:
    TControl* m_control;
};

TAlignment ToAlignment(ColumnSpec::Align align)
{
    switch (align) {
    case ColumnSpec::Align::Left:
        return taLeftJustify;
    case ColumnSpec::Align::Right:
        return taRightJustify;
    case ColumnSpec::Align::Center:
        // Center shares the return below, which also answers for a value outside the enumeration.
        break;
    }
    return taCenter;
}

} // namespace

TColumnEh* TBaseListFrame::FindColumn(const QString& fieldName, bool create)
{
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    if (!create)
        return nullptr;
    TColumnEh* column = columns->Add();
    column->SetFieldName(fieldName);
    column->Title().SetAlignment(taCenter);
    return column;
}

// Settings take effect one by one in the order Parse yields them, and whatever the specification
// does not name keeps its present value.
void TBaseListFrame::ApplyColumnSpec(TColumnEh* column, const QString& specification)
{
    if (!column || specification.isEmpty())
        return;
    for (const ColumnSpec::Setting& setting : ColumnSpec::Parse(specification)) {
        switch (setting.key) {
        case ColumnSpec::Key::Width:
            column->SetWidth(setting.number);
            break;
        case ColumnSpec::Key::Title:
            column->Title().SetCaption(setting.text);
            break;
        case ColumnSpec::Key::Alignment:
            column->SetAlignment(ToAlignment(setting.align));
            break;
        case ColumnSpec::Key::WordWrap:
            column->SetWordWrap(setting.flag);
            break;
        case ColumnSpec::Key::CheckBoxes:
            column->SetCheckboxes(setting.flag);
            break;
        case ColumnSpec::Key::AutoWidth:
            column->SetAutoFitColWidth(setting.flag);
            break;
        case ColumnSpec::Key::Index:
            // With 5 columns, positions 0 to 4 are accepted and 5 is ignored. A move shifts the
            // columns in between, so indexes read before it may then mean other columns.
            if (column->Collection() && setting.number >= 0 && setting.number < column->Collection()->Count())
                column->SetIndex(setting.number);
            break;
        }
    }
}

void TBaseListFrame::SetLookField(const QString& value)
{
    // The comparison is with the normalised text: "l_ywlb,l_jdfx" given a second time differs from
    // the stored "l_ywlb;l_jdfx", passes this test and is simply normalised to the same result
    // again.
    if (value == FLookField)
        return;
    // Stored in the form of its name list, so that what is stored and what
    // is located on always name the same fields.
    FLookField = ColumnSpec::NormaliseKeyFields(value);
    FKeyFields = ColumnSpec::KeyFieldNames(FLookField);
}

// Sorting by title.

void TBaseListFrame::SetTitleSorting(bool on)
{
    DBGridEh1->SetTitleButtons(on);
    // Switching off clears the handler along with the buttons, and switching on replaces whatever
    // handler the grid had for title clicks.
    DBGridEh1->OnTitleBtnClick = on ? TGridTitleBtnClickEvent::of<&TBaseListFrame::GridTitleBtnClick>(this)
                                    : TGridTitleBtnClickEvent();
}

void TBaseListFrame::SetSortEnabled(bool value)
{
    if (value == FSortEnabled)
        return;
    FSortEnabled = value;
    SetTitleSorting(value);
}

void TBaseListFrame::GridTitleBtnClick(QObject*, int, TColumnEh* Column)
{
    MouseCaptureGuard capture(this);
    if (!Column || !Column->Field())
        return;
    // The key must be read before the sort, while the cursor still stands on the user's record;
    // afterwards the same record is looked up in the new order.
    const Variant nodeID = GetCurrentNodeID();
    SortByField(Column->Grid(), Column->FieldName());
    if (!nodeID.isNullOrEmpty()) {
        // With several key fields nodeID is an array in LookField order, which matches the order
        // of the names in FLookField.
        if (TADODataSet* dataSet = OpenDataSet())
            dataSet->Locate(FLookField, nodeID, loCaseInsensitive);
    }
}

// Being static, it works from the grid alone: the data set comes through the grid's DataSource
// property, and the sorted column and its direction are read back from the title markers, not from
// a field of the frame.
void TBaseListFrame::SortByField(QObject* grid, const QString& fieldName)
{
    auto* gridEh = qobject_cast<TDBGridEh*>(grid);
    if (fieldName.isEmpty() || !gridEh)
        return;
    auto* source = qobject_cast<TDataSource*>(grid->property("DataSource").value<QObject*>());
    TADODataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    // The nearest enclosing list frame has to finish loading before the order is set. A grid
    // outside such a frame is sorted with the rows it has.
    for (QObject* owner = grid->parent(); owner; owner = owner->parent()) {
        if (auto* frame = qobject_cast<TBaseListFrame*>(owner)) {
            frame->CompleteLoad(); // a sort orders every row
            break;
        }
    }

    TDBGridColumnsEh* columns = gridEh->Columns();
    // With no marker set the sort is ascending. A marker on the clicked field is flipped, so
    // ascending gives "DESC"; a marker on another field is taken over as it is, so clicking B
    // while A is descending sorts B descending too.
    bool descending = false;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        TSortMarkerEh marker = column->Title().SortMarker();
        if (marker == smNoneEh)
            continue;
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            marker = marker == smAscendingEh ? smDescendingEh : smAscendingEh;
        descending = marker == smDescendingEh;
    }
    dataSet->setSort(fieldName + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
    // Markers are rewritten only now because the loop above needed the old ones. Columns of other
    // fields lose theirs, which lets the next click find the direction again.
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        const bool sorted = column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0;
        column->Title().SetSortMarker(!sorted ? smNoneEh : (descending ? smDescendingEh : smAscendingEh));
    }
}

// The column sub-menu.

void TBaseListFrame::SetColVisibility(bool value)
{
    if (value == FColVisibility)
        return;
    FColVisibility = value;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    const TNotifyEvent ours = TNotifyEvent::of<&TBaseListFrame::ColumnMenuPopup>(this);
    QHeaderView* titles = DBGridEh1->horizontalHeader();
    if (value) {
        // Saving our own handler as the previous one would make ColumnMenuPopup call itself
        // without end, hence the comparison.
        if (menu && !(menu->OnPopup == ours)) {
            FSavedOnPopup = menu->OnPopup;
            menu->OnPopup = ours;
        }
        // The header emits customContextMenuRequested only under this policy.
        titles->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(titles, &QHeaderView::customContextMenuRequested, this, &TBaseListFrame::ColumnTitleMenu,
            Qt::UniqueConnection);
        return;
    }
    titles->setContextMenuPolicy(Qt::DefaultContextMenu);
    disconnect(titles, &QHeaderView::customContextMenuRequested, this, &TBaseListFrame::ColumnTitleMenu);
    // The earlier handler is put back only if ours is still in place; one assigned by other code
    // in the meantime stays.
    if (menu && menu->OnPopup == ours) {
        menu->OnPopup = FSavedOnPopup;
        FSavedOnPopup = TNotifyEvent();
    }
    if (TMenuItem* show = MenuItemByPath(menu, ShowMenuCaption, false)) {
        // The sub-menu is hidden, not deleted, so that ColumnMenuPopup can find it and show it
        // again. A line directly above goes with it, as it would otherwise separate nothing.
        show->SetVisible(false);
        const int index = show->MenuIndex();
        if (index > 0) {
            TMenuItem* above = show->Parent()->Items(index - 1);
            if (above->IsLine())
                above->SetVisible(false);
        }
    }
}

void TBaseListFrame::ColumnMenuPopup(QObject* Sender)
{
    // The handler that was there before runs first, and does so even when the column sub-menu is
    // switched off.
    if (FSavedOnPopup.assigned())
        FSavedOnPopup(Sender);
    if (!FColVisibility)
        return;
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    TMenuItem* show = MenuItemByPath(menu, ShowMenuCaption, true);
    if (!show)
        return;
    show->SetVisible(true);
    const int index = show->MenuIndex();
    if (index > 0) {
        TMenuItem* above = show->Parent()->Items(index - 1);
        if (above->IsLine()) {
            above->SetVisible(true);
        } else {
            // Inserting at the sub-menu's own index pushes it down by one: from position 9 the
            // line takes 9 and the sub-menu 10. The next popup finds that line above and adds no
            // other.
            auto* separator = new TMenuItem(menu);
            separator->SetCaption(QStringLiteral("-"));
            show->Parent()->Insert(index, separator);
        }
    }
    // The items are made anew from the columns as they are now: an item left
    // from a column that is gone would act on whichever column took its
    // place.
    while (show->Count() > 0) {
        TMenuItem* stale = show->Items(show->Count() - 1);
        // Removing the item at once is what lets the loop end, since deleteLater frees it only
        // when control is back in the event loop.
        show->Remove(stale);
        stale->deleteLater();
    }
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    const TNotifyEvent click = TNotifyEvent::of<&TBaseListFrame::ColumnMenuItemClick>(this);
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        TMenuItem* item
            = MenuItemByPath(menu, ShowMenuCaption + u'|' + column->Title().Caption(), true, click);
        if (!item)
            continue;
        // The tag carries the column's index to ColumnMenuItemClick. It holds only for the columns
        // as they stand now, which is why each popup renews it.
        item->SetTag(i);
        item->SetChecked(column->Visible());
    }
    if (FLayout) {
        // Last in the sub-menu, below a line, whatever columns came since.
        TMenuItem* reset = MenuItemByPath(menu, ShowMenuCaption + u'|' + ResetLayoutCaption, true,
            TNotifyEvent::of<&TBaseListFrame::ResetLayout>(this));
        // MenuItemByPath has appended the item already; it is taken out so that the line can go in
        // before it, then added back at the end.
        show->Remove(reset);
        if (show->Count() == 0 || !show->Items(show->Count() - 1)->IsLine()) {
            auto* separator = new TMenuItem(menu);
            separator->SetCaption(QStringLiteral("-"));
            show->Add(separator);
        }
        show->Add(reset);
    }
}

void TBaseListFrame::ColumnTitleMenu(const QPoint& at)
{
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    if (!menu || !FColVisibility)
        return;
    // The grid's pop-up menu does not open here, so its popup handler is called directly to bring
    // the items up to date.
    ColumnMenuPopup(menu);
    TMenuItem* show = MenuItemByPath(menu, ShowMenuCaption, false);
    if (!show)
        return;
    // ColumnMenuItemClick learns which grid to act on from the popup component, so it must be set
    // before an item is clicked.
    menu->SetPopupComponent(DBGridEh1);
    // The sub-menu alone, as its items stand: a click is the item's click.
    QMenu titles(DBGridEh1);
    titles.setObjectName(QStringLiteral("ColumnTitleMenu"));
    for (int i = 0; i < show->Count(); ++i) {
        TMenuItem* item = show->Items(i);
        if (!item->Visible())
            continue;
        if (item->IsLine()) {
            titles.addSeparator();
            continue;
        }
        QAction* action = titles.addAction(item->Caption());
        // The order matters: QAction ignores setChecked while it is not checkable.
        action->setCheckable(item->Checked());
        action->setChecked(item->Checked());
        action->setEnabled(item->Enabled());
        // Naming the item as context drops the connection should the item be destroyed first.
        connect(action, &QAction::triggered, item, [item] { item->Click(); });
    }
    // exec returns only once the menu has closed, so the local QMenu lives long enough. The
    // header, being a scroll area, reports the position relative to its viewport, hence the
    // mapping from there.
    titles.exec(DBGridEh1->horizontalHeader()->viewport()->mapToGlobal(at));
}

void TBaseListFrame::ColumnMenuItemClick(QObject* Sender)
{
    MouseCaptureGuard capture(this);
    auto* item = qobject_cast<TMenuItem*>(Sender);
    TPopupMenu* menu = DBGridEh1->PopupMenu();
    auto* grid = menu ? qobject_cast<TDBGridEh*>(menu->PopupComponent()) : nullptr;
    // The tag may be negative or lie past the last column if columns were removed since the menu
    // was filled; such clicks do nothing.
    if (!item || item->Tag() < 0 || !grid || item->Tag() >= grid->Columns()->Count())
        return;
    TDBGridColumnsEh* columns = grid->Columns();
    // A checked item asks to hide its column. With three columns of which only column 1 is
    // visible, a click on tag 1 finds no other visible one and changes nothing.
    if (item->Checked()) {
        bool otherVisible = false;
        for (int i = 0; i < columns->Count() && !otherVisible; ++i)
            otherVisible = i != item->Tag() && columns->Items(i)->Visible();
        if (!otherVisible)
            return; // the last visible column stays
    }
    columns->Items(item->Tag())->SetVisible(!item->Checked());
}

// Walks down from the root one caption at a time: for "显示|科目代码" it finds or creates "显示", then
// "科目代码" inside it. An empty part ends the walk with null, though levels created before it remain.
TMenuItem* TBaseListFrame::MenuItemByPath(
    TPopupMenu* menu, const QString& path, bool create, TNotifyEvent onClick)
{
    const QString trimmed = path.trimmed();
    if (!menu || trimmed.isEmpty())
        return nullptr;
    TMenuItem* item = menu->Items();
    for (const QString& part : StrToArray(trimmed, QStringLiteral("|"))) {
        if (part.isEmpty())
            return nullptr;
        TMenuItem* child = item->Find(part);
        if (!child) {
            if (!create)
                return nullptr;
            child = new TMenuItem(menu);
            child->SetCaption(part);
            item->Add(child);
        }
        item = child;
    }
    // Only the last item on the path gets the handler, and it does so on each call: a plain lookup
    // without onClick clears the one it had. Levels passed on the way keep theirs.
    item->OnClick = onClick;
    return item;
}
