/*
 * Runs one modal dialog per call. The Show functions at the end create it, hand over the accounts
 * already in use, put the record's key into the controls and set the mode, all before ShowModal,
 * because FormShow builds on that state. FormShow then fetches the account chart, works out the
 * used codes and remembers the control values as the basis for asking about unsaved changes. OK
 * goes through SaveRecord, whose answer decides whether the dialog closes. The opener reads key
 * and description from the controls afterwards, while the dialog still exists.
 */
#include "kmsxwh/qlKMSXWH_Edit.h"

#include "kmsxwh/AccountCompleter.h"
#include "kmsxwh/AccountReference.h"
#include "kmsxwh/FieldFocusMark.h"
#include "kmsxwh/KmsxwhMethods.h"
#include "kmsxwh/RecordVersions.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qlstrutils.h"
#include "module/host/Qlwinutils.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Bevel.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

#include <memory>

namespace {

// The second button, No, is the default, so a stray Enter on the question keeps the input.
constexpr int kAskDiscard = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

std::unique_ptr<TFrmKMSXWH_Edit> CreateDialog()
{
    // The dialog lives as long as this pointer: an opener must take what it needs from the
    // controls before it returns.
    return std::unique_ptr<TFrmKMSXWH_Edit>(TForm::Create<TFrmKMSXWH_Edit>(Application()));
}

} // namespace

TFrmKMSXWH_Edit::TFrmKMSXWH_Edit(QWidget* owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("FrmKMSXWH_Edit"));
    auto name = [](QObject* component, const char* componentName) {
        component->setObjectName(QLatin1String(componentName));
    };

    // The inherited form, changed.
    SetCaption(QStringLiteral("科目筛选维护"));
    SetClientWidth(632);
    SetClientHeight(184);
    setFont(MakeFont(QStringLiteral("宋体"), -13));
    OnCreate = TNotifyEvent::of<&TFrmKMSXWH_Edit::FormCreate>(this);
    OnShow = TNotifyEvent::of<&TFrmKMSXWH_Edit::FormShow>(this);
    OnCloseQuery = TCloseQueryEvent::of<&TFrmKMSXWH_Edit::FormCloseQuery>(this);
    OnKeyPress = TKeyPressEvent::of<&TFrmKMSXWH_Edit::FormKeyPress>(this);
    // FormKeyPress depends on the preview: the form has to see Enter before edtKm does.
    SetKeyPreview(true);
    PanelHead->SetHeight(27);
    LabelDesc->SetLeft(34);
    LabelDesc->SetTop(7);
    Bevel1->SetTop(27);
    Bevel2->SetTop(141);
    Bevel2->SetHeight(2);
    PanelFoot->SetTop(143);
    BBtnOK->SetLeft(428);
    BBtnOK->OnClick = TNotifyEvent::of<&TFrmKMSXWH_Edit::BBtnOKClick>(this);
    BBtnCancel->SetLeft(521);

    // What it adds. A right-justified label keeps its right edge, so the
    // required-field marks line up.
    auto label = [&](const char* componentName, const QString& caption, int left, int top) {
        auto* l = new TLabel(this);
        name(l, componentName);
        l->SetAlignment(taRightJustify);
        l->SetCaption(caption);
        // With a fixed width of 65 the right edges fall at 24 + 65 = 89 and 336 + 65 = 401, in
        // both columns 7 pixels before the boxes at 96 and 408.
        l->SetBounds(left, top, 65, l->Height());
        return l;
    };
    auto valueBox = [&](const char* componentName, int left, int top) {
        auto* box = new TqlComboBoxValue(this);
        name(box, componentName);
        box->SetBounds(left, top, 200, box->Height());
        box->SetStyle(csDropDownList);
        box->SetDropDownCount(16);
        return box;
    };
    lbl1 = label("lbl1", QStringLiteral("＊业务类别"), 24, 52);
    // The category is a field like the others: Tab reaches it where it can
    // be changed (edit and view mode take it out).
    cbbYwlb = valueBox("cbbYwlb", 96, 48);
    lbl2 = label("lbl2", QStringLiteral("＊借贷方向"), 336, 52);
    cbbJdfx = valueBox("cbbJdfx", 408, 48);
    const QStringList& directions = KmsxwhMethods::directionNames();
    // The names are indexed by code, and each item carries its code as text for its value, so an
    // item's position equals its code. FormCreate keeps this up when it appends 4 and 5.
    for (int code = 0; code <= 3; ++code)
        cbbJdfx->AddItemValue(directions.at(code), QString::number(code));
    // A new record thus starts with direction 0 instead of an empty box, and the focus search
    // passes over this field.
    cbbJdfx->SetItemIndex(0);
    lbl3 = label("lbl3", QStringLiteral("＊科目代码"), 24, 84);
    edtKm = new TEdit(this);
    name(edtKm, "edtKm");
    edtKm->SetBounds(96, 80, 200, edtKm->Height());
    // The limit counts characters as typed, blanks included; the code is trimmed only where it is
    // read.
    edtKm->SetMaxLength(15);
    edtKm->OnChange = TNotifyEvent::of<&TFrmKMSXWH_Edit::edtKmChange>(this);
    btnKmck = new TSpeedButton(this);
    name(btnKmck, "btnKmck");
    btnKmck->SetCaption(QStringLiteral("…"));
    btnKmck->SetHint(QStringLiteral("科目参照 (F7)"));
    btnKmck->SetBounds(298, 80, 22, edtKm->Height());
    btnKmck->OnClick = TNotifyEvent::of<&TFrmKMSXWH_Edit::btnKmckClick>(this);
    // Stays hidden until FormShow has a chart to offer and the code can be typed.
    btnKmck->SetVisible(false);
    lblKmmc = new TLabel(this);
    name(lblKmmc, "lblKmmc");
    lblKmmc->SetAutoSize(false);
    // The caption changes while the user types, so the width is fixed: 326 + 296 = 622 stays
    // inside the client width of 632.
    lblKmmc->SetBounds(326, 84, 296, lblKmmc->Height());

    FFocusMark = new FieldFocusMark(this, { cbbYwlb, cbbJdfx, edtKm });
    // These two need the filter at once, to pass typed characters on. edtKm gets its own in
    // FormShow, only when there is a chart.
    cbbYwlb->installEventFilter(this);
    cbbJdfx->installEventFilter(this);

    PanelHead->SetTabOrder(0);
    cbbYwlb->SetTabOrder(1);
    cbbJdfx->SetTabOrder(2);
    edtKm->SetTabOrder(3);
    PanelFoot->SetTabOrder(4);
}

void TFrmKMSXWH_Edit::FormCreate(QObject* Sender)
{
    TBaseDialogForm::FormCreate(Sender);
    LoadCategories();
    // The form holds directions 0 to 3; the other two come here.
    const QStringList& directions = KmsxwhMethods::directionNames();
    cbbJdfx->AddItemValue(directions.at(4), QStringLiteral("4"));
    cbbJdfx->AddItemValue(directions.at(5), QStringLiteral("5"));
}

void TFrmKMSXWH_Edit::FormShow(QObject* Sender)
{
    TBaseDialogForm::FormShow(Sender);
    Bevel2->SetVisible(true);
    // Once a chart is held, showing the dialog again skips this block, so that no second completer
    // or second pair of connections is made.
    if (FChart->isEmpty()) {
        // A null answer leaves the empty chart from the declaration in place. FChart is therefore
        // never null, and the other methods call it without checking.
        if (auto chart = KmsxwhMethods::KeptAccounts())
            FChart = std::move(chart);
        if (!FChart->isEmpty() && !edtKm->ReadOnly()) {
            FAccounts = new AccountCompleter(edtKm, *FChart);
            // While the list is open the keys go to the popup and not to edtKm, so the popup has
            // to be watched as well.
            FAccounts->popup()->installEventFilter(this);
            edtKm->installEventFilter(this);
            btnKmck->SetVisible(true);
        }
        // Connected only now, after the openers have filled the boxes: their SetValue calls start
        // no lookup, and the one call below covers the starting values.
        if (FMode != View) {
            connect(cbbYwlb, &QComboBox::currentIndexChanged, this, &TFrmKMSXWH_Edit::UpdateUsedCodes);
            connect(cbbJdfx, &QComboBox::currentIndexChanged, this, &TFrmKMSXWH_Edit::UpdateUsedCodes);
        }
    }
    UpdateUsedCodes();
    // Taken after the record has been loaded, so loaded values do not count as the user's changes.
    FShownValues = ControlValues();
    if (FFocusCode) {
        edtKm->setFocus();
        edtKm->selectAll();
    } else {
        FocusFirstEmptyField();
    }
}

void TFrmKMSXWH_Edit::UpdateUsedCodes()
{
    if (FMode == View)
        return;
    const QString category = cbbYwlb->Value();
    // A lookup is made only for a category that FUsed does not cover. The category is noted before
    // the lookup, so one that fails is not repeated each time the user switches direction or comes
    // back.
    if (!category.isEmpty() && !FUsed.Covers(category) && !FAskedCategories.contains(category)) {
        FAskedCategories.insert(category);
        if (const std::optional<UsedAccounts> used = KmsxwhMethods::LoadUsedAccounts(category))
            FUsed.Merge(*used);
    }
    FUsedCodes = FUsed.Codes(category, cbbJdfx->Value());
    // The record's own code is free only under its original direction. Opened as direction 1 with
    // code 1001, it does not mark 1001 under direction 1; under direction 2 the mark stays if
    // another record holds 1001 there.
    if (FMode == Edit && cbbJdfx->Value() == FJdfx)
        FUsedCodes.remove(FKm);
    if (FAccounts)
        FAccounts->SetUsed(FUsedCodes);
    // The text has not changed, but whether its code is used may have, so the label is worked out
    // anew.
    edtKmChange(edtKm);
}

void TFrmKMSXWH_Edit::edtKmChange(QObject*)
{
    const QString code = Trim(edtKm->Text());
    const AccountChart::Account* account = FChart->find(code);
    // This is only a mark: neither BBtnOKClick nor SaveRecord consults it, and a used code is
    // still sent.
    const bool used = account && FUsedCodes.contains(code);
    QPalette palette = lblKmmc->palette();
    // The normal colour is for an account that is known and unused; a used or unknown code turns
    // red. An unknown code's message stays blank while the text still works as a search.
    palette.setColor(QPalette::WindowText, account && !used ? clWindowText() : QColor(192, 0, 0));
    lblKmmc->setPalette(palette);
    // Without a chart nothing can be told about the code; while the user is
    // still typing a text that finds accounts to choose from, it is a search,
    // not a code.
    const bool searching = edtKm->hasFocus() && !FChart->search(code, 1).empty();
    if (code.isEmpty() || FChart->isEmpty() || (!account && searching))
        lblKmmc->SetCaption(QString());
    else
        lblKmmc->SetCaption(!account ? QStringLiteral("会计科目表中没有此科目代码")
                : used ? account->name + QStringLiteral("（已用：已有此借贷方向的记录）")
                       : account->name);
}

void TFrmKMSXWH_Edit::btnKmckClick(QObject*)
{
    if (FChart->isEmpty() || edtKm->ReadOnly())
        return;
    // The drop-down would otherwise stay open beside the modal chart window.
    if (FAccounts)
        FAccounts->popup()->hide();
    // Goes in as the starting point and comes back as the account taken; on cancel edtKm keeps its
    // text.
    QString code = Trim(edtKm->Text());
    if (TFrmAccountReference::Choose(*FChart, FUsedCodes, code))
        edtKm->SetText(code);
    edtKm->setFocus();
    // Called even when nothing was chosen: losing the focus to the chart window may have marked a
    // half-typed code, and with the focus back it may be a search again.
    edtKmChange(edtKm);
}

QStringList TFrmKMSXWH_Edit::ControlValues() const
{
    // Category, direction, code: ControlsNodeID relies on this order, and the list expects its
    // keys in it.
    return { cbbYwlb->Value(), cbbJdfx->Value(), Trim(edtKm->Text()) };
}

bool TFrmKMSXWH_Edit::Modified() const
{
    // Compares values and not keystrokes: a change typed and taken back, or blanks around the
    // code, does not count.
    return FMode != View && ControlValues() != FShownValues;
}

QString TFrmKMSXWH_Edit::RecordDescription() const
{
    const QString code = Trim(edtKm->Text());
    const AccountChart::Account* account = FChart->find(code);
    return KmsxwhMethods::describeRecord(
        cbbYwlb->Text(), cbbJdfx->Value().toInt(), code, account ? account->name : QString());
}

Variant TFrmKMSXWH_Edit::ControlsNodeID() const
{
    const QStringList values = ControlValues();
    return Variant(VariantArray { Variant(values.at(0)), Variant(values.at(1)), Variant(values.at(2)) });
}

void TFrmKMSXWH_Edit::FocusFirstEmptyField()
{
    TWinControl* first = nullptr;
    for (TWinControl* field : std::initializer_list<TWinControl*> { cbbYwlb, cbbJdfx, edtKm }) {
        // Skips what the user cannot fill in, such as the category of a record being edited.
        if (!field->TabStop() || !field->CanFocus())
            continue;
        if (!first)
            first = field;
        // Example: a new record with its category preselected has direction 0 from the
        // constructor, so the code is the first empty field. Without a category the focus goes to
        // cbbYwlb. If nothing is empty, the first usable field keeps it.
        const bool empty = field == edtKm ? Trim(edtKm->Text()).isEmpty()
                                          : field->widget()->property("Value").toString().isEmpty();
        if (empty) {
            first = field;
            break;
        }
    }
    if (first)
        first->SetFocus();
}

bool TFrmKMSXWH_Edit::eventFilter(QObject* watched, QEvent* event)
{
    // Enter and Escape belong to the list (take, close); the characters go
    // through the preview, which refuses those a single-line edit refuses.
    // Leaving the code with a text that is no account marks it.
    if (watched == edtKm && event->type() == QEvent::FocusOut)
        edtKmChange(edtKm);
    if (watched == edtKm && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F7) {
        btnKmckClick(edtKm);
        return true;
    }
    if ((watched == cbbYwlb || watched == cbbJdfx) && event->type() == QEvent::KeyPress
        && !edtKm->ReadOnly()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Exactly one ASCII letter or digit. Arrows, Enter, Tab and input of several characters
        // stay with the drop-down box.
        if (text.size() == 1 && text.at(0).unicode() < 0x80 && text.at(0).isLetterOrNumber()) {
            edtKm->setFocus();
            edtKm->selectAll();
            // A fresh event, because the original belongs to the box. sendEvent delivers it before
            // returning, so it can live on the stack. With the old text selected, typing 1 leaves
            // just 1 in edtKm.
            QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text);
            QApplication::sendEvent(edtKm, &typed);
            // Stops the box from also using the character to jump to one of its own items.
            return true;
        }
    }
    if (FAccounts && watched == FAccounts->popup() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint() && PreviewKey(edtKm, key))
            return true;
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

void TFrmKMSXWH_Edit::FormKeyPress(QObject* Sender, QChar& Key)
{
    // Enter on the last field is OK, as it is in the other fields "next".
    if (Key == QChar(13) && ActiveControl() == edtKm && BBtnOK->isVisible()) {
        // Cleared before the click, so that the Enter is used up whether or not the save closes
        // the dialog.
        Key = QChar();
        BBtnOK->click();
        return;
    }
    TBaseDialogForm::FormKeyPress(Sender, Key);
}

void TFrmKMSXWH_Edit::FormCloseQuery(QObject*, bool& CanClose)
{
    // A refused save of a record changed meanwhile has said why already:
    // the input cannot be saved over it.
    if (ModalResult() == mrOk || FStale || !Modified())
        return;
    // Answering No sets CanClose to false, and the dialog stays open with the input untouched.
    CanClose = qlMsgBox(QStringLiteral("输入的内容尚未保存，确定要放弃吗？"), QStringLiteral("放弃修改"),
                   kAskDiscard)
        == IDYES;
}

void TFrmKMSXWH_Edit::LoadCategories()
{
    KmsxwhMethods::LoadCategories(cbbYwlb, KmsxwhMethods::CategoryListing::WithoutZero);
}

// Must run before ShowModal: FormShow looks at FMode and at the read-only state of edtKm to decide
// on the completer, the button and the connections.
void TFrmKMSXWH_Edit::SetMode(quint8 Mode)
{
    FMode = Mode;
    switch (Mode) {
    case View:
        LabelTitle->SetCaption(QStringLiteral("科目筛选维护－查看"));
        BBtnOK->SetVisible(false);
        BBtnCancel->SetCaption(QStringLiteral("关闭"));
        SetFormReadOnly();
        LabelDesc->SetCaption(QStringLiteral("科目筛选维护记录"));
        break;
    case New:
        LabelTitle->SetCaption(QStringLiteral("科目筛选维护－新建"));
        LabelDesc->SetCaption(QStringLiteral("维护科目筛选"));
        break;
    case Edit:
        LabelTitle->SetCaption(QStringLiteral("科目筛选维护－编辑"));
        // The category is part of the key: it cannot be changed.
        SetControlsReadOnly({ cbbYwlb }, true);
        LabelDesc->SetCaption(QStringLiteral("维护科目筛选"));
        break;
    default:
        break;
    }
    SetCaption(LabelTitle->Caption());
}

bool TFrmKMSXWH_Edit::LoadRecord()
{
    // This is the normal path for a new record: FYwlb is empty, and the values an opener has put
    // into the controls stay as they are.
    if (FYwlb.isEmpty())
        return false;
    RecordsetPtr record;
    if (!KmsxwhMethods::LoadItem({ FYwlb, FJdfx, FKm }, record) || !record)
        return false;
    // No rows still counts as loaded; the controls then keep the key that ShowRecordDialog put
    // there.
    if (record->recordCount() > 0) {
        // Controls and field names are matched by position, so both lists must keep the same
        // order.
        FillControls(record, { cbbYwlb, cbbJdfx, edtKm },
            { QStringLiteral("l_ywlb"), QStringLiteral("l_jdfx"), QStringLiteral("vc_km") });
        // The version column is optional: without it the index is negative and FVersion stays
        // empty.
        if (const int version = record->fieldIndex(QStringLiteral("l_bb")); version >= 0)
            FVersion = record->valueAt(0, version).toString();
    }
    return true;
}

bool TFrmKMSXWH_Edit::BuildSaveParams(QString& Params)
{
    const auto method = FMode == Edit ? KmsxwhMethods::Method::Edit : KmsxwhMethods::Method::Add;
    // The first three values are the new ones, the last two find the record as it was opened. For
    // a new record the old pair is empty.
    Params = KmsxwhMethods::buildParams(
        method, { cbbYwlb->Value(), cbbJdfx->Value(), Trim(edtKm->Text()), FJdfx, FKm }, Params);
    if (FMode == Edit)
        Params = RecordVersions::withVersion(Params, FVersion);
    return true;
}

qint64 TFrmKMSXWH_Edit::SaveRecord()
{
    qint64 result = -1;
    QString params;
    if (FMode == New) {
        BuildSaveParams(params);
        result = KmsxwhMethods::Save(KmsxwhMethods::Method::Add, params);
        // Keeps the answer for RunNewDialog, which reads it back as a number after the dialog has
        // closed.
        if (result >= 0)
            FYwlb = QString::number(result);
    } else if (FMode == Edit) {
        // The category is read-only here, so direction and code are all that can differ. The 1
        // counts as success, and OK closes the dialog as after a real save.
        if (cbbJdfx->Value() == FJdfx && Trim(edtKm->Text()) == FKm)
            return 1;
        BuildSaveParams(params);
        result = KmsxwhMethods::Save(KmsxwhMethods::Method::Edit, params);
    }
    return result;
}

void TFrmKMSXWH_Edit::BBtnOKClick(QObject*)
{
    if (!CheckRequired({ cbbYwlb, cbbJdfx, edtKm }))
        return;
    const qint64 saved = SaveRecord();
    if (saved >= 0) {
        SetModalResult(mrOk);
    } else if (FMode == Edit && RecordVersions::isStale(saved)) {
        // What the dialog holds can no longer be saved over the record: the
        // list shows the record as it is now.
        FStale = true;
        // FStale has to be set before this: FormCloseQuery tests it, and would otherwise ask about
        // discarding input that can no longer be saved.
        SetModalResult(mrCancel);
    }
}

namespace {

bool RunNewDialog(TFrmKMSXWH_Edit* dialog, Variant& NodeID, QString* Saved)
{
    dialog->LoadRecord();
    if (dialog->ShowModal() != mrOk)
        return false;
    // The add method answers a number, not the record's key: the list finds
    // its rows by category, direction and account code.
    NodeID = dialog->ControlsNodeID();
    if (Saved)
        *Saved = dialog->RecordDescription();
    // An answer of 0 closes the dialog with OK as well, yet is not reported as a new record.
    return dialog->FYwlb.toLongLong() > 0;
}

} // namespace

bool ShowCopyDialog(const Variant& Source, Variant& NodeID, QString* Saved, const UsedAccounts* Used)
{
    const auto dialog = CreateDialog();
    if (Used)
        dialog->FUsed = *Used;
    dialog->SetMode(TFrmKMSXWH_Edit::New);
    const QStringList key = KmsxwhMethods::keyTexts(Source);
    // Only the controls are filled. FYwlb, FJdfx and FKm stay empty, so LoadRecord does nothing,
    // and the source record's own code still counts as used until the user picks another.
    dialog->cbbYwlb->SetValue(key.at(0));
    dialog->cbbJdfx->SetValue(key.at(1));
    dialog->edtKm->SetText(key.at(2));
    dialog->FFocusCode = true;
    return RunNewDialog(dialog.get(), NodeID, Saved);
}

bool ShowNewDialog(const QString& Ywlb, Variant& NodeID, QString* Saved, const UsedAccounts* Used)
{
    const auto dialog = CreateDialog();
    if (Used)
        dialog->FUsed = *Used;
    dialog->SetMode(TFrmKMSXWH_Edit::New);
    // LoadCategories leaves "0" out of the box, so there would be no item to select.
    if (Ywlb != QStringLiteral("0"))
        dialog->cbbYwlb->SetValue(Ywlb);
    return RunNewDialog(dialog.get(), NodeID, Saved);
}

namespace {

bool ShowRecordDialog(const Variant& NodeID, TFrmKMSXWH_Edit::Mode mode, Variant* SavedNodeID, QString* Saved,
    const UsedAccounts* Used, bool* Stale)
{
    const auto dialog = CreateDialog();
    if (Used)
        dialog->FUsed = *Used;
    const QStringList key = KmsxwhMethods::keyTexts(NodeID);
    dialog->FYwlb = key.at(0);
    dialog->FJdfx = key.at(1);
    dialog->FKm = key.at(2);
    // The record as the list shows it, until the load replaces it: a load
    // that fails or finds nothing must not leave other values in place,
    // which an OK would then save over the record.
    dialog->cbbYwlb->SetValue(dialog->FYwlb);
    dialog->cbbJdfx->SetValue(dialog->FJdfx);
    dialog->edtKm->SetText(dialog->FKm);
    // Follows the SetValue calls, so the key is in the controls before any of them turns
    // read-only.
    dialog->SetMode(mode);
    dialog->LoadRecord();
    // What was loaded is read-only too.
    if (mode == TFrmKMSXWH_Edit::View)
        dialog->SetFormReadOnly();
    if (dialog->ShowModal() != mrOk) {
        if (Stale)
            *Stale = dialog->FStale;
        return false;
    }
    if (SavedNodeID)
        *SavedNodeID = dialog->ControlsNodeID();
    if (Saved)
        *Saved = dialog->RecordDescription();
    return true;
}

} // namespace

bool ShowEditDialog(
    const Variant& NodeID, Variant* SavedNodeID, QString* Saved, const UsedAccounts* Used, bool* Stale)
{
    return ShowRecordDialog(NodeID, TFrmKMSXWH_Edit::Edit, SavedNodeID, Saved, Used, Stale);
}

bool ShowViewDialog(const Variant& NodeID)
{
    // No used accounts are needed: in view mode UpdateUsedCodes returns at once.
    return ShowRecordDialog(NodeID, TFrmKMSXWH_Edit::View, nullptr, nullptr, nullptr, nullptr);
}
