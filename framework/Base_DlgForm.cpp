/*
 * Builds the header and footer that modal dialogs share and runs operations on controls handed
 * over as untyped lists. The constructor creates the components and installs the create and show
 * handlers; the create handler then loads the default picture, orders the tabs and applies the
 * skin, so it covers the controls that exist when it runs. CheckRequired and FillControls walk a
 * list and look each control up in a table of kinds, where the first matching row decides. The
 * read-only operations all end in SetControlReadOnly, which goes by published properties, so
 * unrelated control classes can be treated alike.
 */
#include "framework/Base_DlgForm.h"

#include "framework/qlComboBoxValueEn.h"
#include "framework/qlPubUtils.h"
#include "module/host/Psadodb.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qlobjutils.h"
#include "module/host/Qlstrutils.h"
#include "module/host/Qlwinutils.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Bevel.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/DateTimePicker.h"
#include "platform/widgets/GroupBox.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Memo.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"

#include <QMetaObject>
#include <QPixmap>

#include <exception>

// The pictures live in a static library: their initialiser is only linked
// in when something names it.
static void InitDialogResources()
{
    // The macro declares a function at the place it is used, so it must stay outside any
    // namespace; inside the unnamed one below it would refer to a symbol that does not exist and
    // fail to link.
    Q_INIT_RESOURCE(dialog);
}

namespace {

const QString ResourceFolder = QStringLiteral(":/framework/dialog/");

// A dynamic_cast rather than qobject_cast, so T needs no Q_OBJECT macro of its own. A null object
// gives null.
template<typename T> T* As(QObject* object)
{
    return dynamic_cast<T*>(object);
}

// A plain function, so that its address can fill the Belongs column of the two tables below.
template<typename T> bool Is(QObject* object)
{
    return As<T>(object) != nullptr;
}

// Finds only properties declared in the class, by their exact, case-sensitive name. Asking first
// matters: setProperty on an undeclared name would quietly add a dynamic property that has no
// effect on the control.
bool HasProperty(const QObject* object, const char* name)
{
    return object->metaObject()->indexOfProperty(name) >= 0;
}

// How CheckRequired tells that a required control is empty: the first row
// whose kind the control belongs to decides; a control of no listed kind is
// never empty. The order matters: the host's value combo boxes before other
// combo boxes, the currency edit before the other edits.
struct RequiredKind
{
    // Must be asked before Empty: the Empty functions use the result of their cast without testing
    // it for null.
    bool (*Belongs)(QObject* control);
    bool (*Empty)(QObject* control);
};

// An amount of 0 counts as empty, so a required currency edit cannot be left at zero. Text is not
// trimmed: a single blank counts as filled.
const RequiredKind RequiredKinds[] = {
    { Is<TqlComboBoxValue>, [](QObject* c) { return As<TqlComboBoxValue>(c)->Value().isEmpty(); } },
    { Is<TqlCustomComboBox>, [](QObject* c) { return As<TqlCustomComboBox>(c)->Value().isEmpty(); } },
    { Is<TqlComboBoxValueEn>, [](QObject* c) { return As<TqlComboBoxValueEn>(c)->Value().isEmpty(); } },
    { Is<TCurrencyEdit>, [](QObject* c) { return As<TCurrencyEdit>(c)->Value() == 0; } },
    { Is<TCustomEdit>, [](QObject* c) { return As<TCustomEdit>(c)->Text().isEmpty(); } },
    { Is<TDateTimePicker>,
        [](QObject* c) {
            auto* picker = As<TDateTimePicker>(c);
            // Without a check box the picker counts as filled, whatever date it shows; with one,
            // the tick alone decides.
            return picker->ShowCheckbox() && !picker->Checked();
        } },
    { Is<TqlfDateTimePicker>, [](QObject* c) { return As<TqlfDateTimePicker>(c)->DateValue().isNull(); } },
};

bool IsEmptyControl(QObject* control)
{
    for (const RequiredKind& kind : RequiredKinds) {
        if (kind.Belongs(control))
            return kind.Empty(control);
    }
    return false;
}

// How FillControls puts a field value into a control: the first row whose
// kind the control belongs to acts; a control of no listed kind is left
// alone.
struct FillKind
{
    // The same contract as in RequiredKind: Fill relies on Belongs having returned true for the
    // control.
    bool (*Belongs)(QObject* control);
    void (*Fill)(TBaseDialogForm* form, QObject* control, const Variant& value);
};

// On Null the picker keeps its old date internally and merely hides it: the box, if there is one,
// is unticked and the blank format set. On a date the box is ticked and the format emptied, which
// brings the text back after an earlier Null.
void FillDatePicker(TBaseDialogForm* form, QObject* control, const Variant& value)
{
    auto* picker = As<TDateTimePicker>(control);
    if (!value.isNull())
        picker->SetDateTime(value.toDateTime());
    if (picker->ShowCheckbox())
        picker->SetChecked(!value.isNull());
    // The lone apostrophe is the format that shows no text.
    picker->SetFormat(value.isNull() ? QStringLiteral("'") : QString());
    // Without a handler the blank format would stay when the user ticks the box, and the chosen
    // date would not show. A handler set earlier is kept and has to look after the format itself.
    // Filling the same picker again finds this one in place.
    if (!picker->OnChange.assigned())
        picker->OnChange = TNotifyEvent::of<&TBaseDialogForm::DatePickerChange>(form);
}

// The currency edit stands before TCustomEdit here too, so that it receives a number and not text.
// Calendars have rows in this table but none in RequiredKinds: they can be filled but never count
// as empty.
const FillKind FillKinds[] = {
    { Is<TqlComboBoxValue>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) {
            As<TqlComboBoxValue>(c)->SetValue(v.toString());
        } },
    { Is<TqlComboBoxValueEn>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) {
            As<TqlComboBoxValueEn>(c)->SetValue(v.toString());
        } },
    { Is<TqlCustomComboBox>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) {
            As<TqlCustomComboBox>(c)->SetValue(v.toString());
        } },
    { Is<TCurrencyEdit>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) {
            As<TCurrencyEdit>(c)->SetValue(TBaseDialogForm::VariantToFloat(v));
        } },
    { Is<TCustomEdit>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) { As<TCustomEdit>(c)->SetText(v.toString()); } },
    { Is<TDateTimePicker>, FillDatePicker },
    { Is<TCommonCalendar>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) {
            // On Null the calendar keeps the date it had, so a record without a date does not
            // clear what the previous fill left there.
            if (!v.isNull())
                As<TCommonCalendar>(c)->SetDateTime(v.toDateTime());
        } },
    { Is<TqlfDateTimePicker>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) { As<TqlfDateTimePicker>(c)->SetDateValue(v); } },
    { Is<TqlfMonthCalendar>,
        [](TBaseDialogForm*, QObject* c, const Variant& v) { As<TqlfMonthCalendar>(c)->SetDateValue(v); } },
};

// The control a list element stands for, when it is a windowed control.
TWinControl* WindowedControl(const TVarRec& element)
{
    return element.isObject() ? Role<TWinControl>(element.object()) : nullptr;
}

// The control that has the focus, as the dialog sees it: the focused widget
// or the control it is a part of (the date edit inside a host picker).
QWidget* ActiveControlOf(const TForm* form)
{
    // The form itself is never the result. Null comes back when nothing has the focus or no
    // control lies between the focused widget and the form; callers pass it to qobject_cast, which
    // accepts null.
    for (QWidget* w = form->ActiveControl(); w && w != form; w = w->parentWidget()) {
        if (Role<TControl>(w))
            return w;
    }
    return nullptr;
}

// The caption a prompt names a control by: the text of the nearest label to
// its left on the same row (overlapping it vertically), else its hint; without
// the required-field mark.
QString CaptionOf(TWinControl* control)
{
    QString caption = control->Hint();
    TLabel* nearest = nullptr;
    if (QWidget* parent = control->Parent()) {
        for (QObject* child : parent->children()) {
            auto* label = qobject_cast<TLabel*>(child);
            if (!label || label->Left() >= control->Left())
                continue;
            // For a control with Top 40 and Height 20, a label with Top 44 and Height 12 is on its
            // row. The edges differ: a label ending exactly at 40 still counts, one starting at 60
            // does not.
            if (label->Top() + label->Height() < control->Top()
                || label->Top() >= control->Top() + control->Height())
                continue;
            // On equal Left the first in child order stays.
            if (!nearest || label->Left() > nearest->Left())
                nearest = label;
        }
    }
    // A label that was found replaces the hint even when its caption is empty.
    if (nearest)
        caption = nearest->Caption();
    return Trim(caption).remove(QStringLiteral("＊"));
}

// Goes through the tree depth first, setting a control before its contents. It only ever sets
// read-only, never lifts it.
void WalkReadOnly(TBaseDialogForm* form, TWinControl* container)
{
    for (TControl* child : container->Controls()) {
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (!windowed)
            continue;
        // SetControlReadOnly spares panels its grey but not group boxes, so these are left out
        // here; their contents are still visited below.
        if (!dynamic_cast<TCustomGroupBox*>(child))
            form->SetControlReadOnly(child->widget(), true);
        // The two strips are themselves set, but not entered. Entering the footer would disable
        // the buttons that close the dialog.
        if (child->widget() != form->PanelHead && child->widget() != form->PanelFoot)
            WalkReadOnly(form, windowed);
    }
}

} // namespace

TBaseDialogForm::TBaseDialogForm(QWidget* owner) : TForm(owner)
{
    InitDialogResources();
    auto name = [](QObject* component, const char* componentName) {
        component->setObjectName(QLatin1String(componentName));
    };
    auto glyph = [](const char* file) {
        QPixmap picture(ResourceFolder + QLatin1String(file));
        // Checked in debug builds only; a release build goes on with an empty picture.
        Q_ASSERT(!picture.isNull());
        return picture;
    };

    // The form.
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(429);
    SetClientHeight(322);
    SetColor(clBtnFace());
    // 宋体 9 pt; Qt picks the Chinese glyphs without a character set.
    setFont(MakeFont(QStringLiteral("宋体"), -12));
    SetCaption(QStringLiteral("BaseDialogForm"));
    // An OnCreate or OnShow set by a descendant replaces these connections, which is why its
    // handlers have to call the base's themselves.
    OnCreate = TNotifyEvent::of<&TBaseDialogForm::FormCreate>(this);
    OnShow = TNotifyEvent::of<&TBaseDialogForm::FormShow>(this);

    PanelHead = new TPanel(this);
    name(PanelHead, "PanelHead");
    PanelHead->SetBounds(0, 0, 429, 25);
    PanelHead->SetAlign(alTop);
    PanelHead->SetBevelOuter(bvNone);

    LabelDesc = new TLabel(PanelHead);
    name(LabelDesc, "LabelDesc");
    LabelDesc->SetLeft(56);
    LabelDesc->SetTop(6);
    LabelDesc->SetTransparent(true);
    LabelDesc->SetCaption(QStringLiteral("LabelDesc"));

    LabelTitle = new TLabel(PanelHead);
    name(LabelTitle, "LabelTitle");
    LabelTitle->SetLeft(72);
    LabelTitle->SetTop(96);
    // Copied from the form's font, so setFont must have run before; otherwise the title would get
    // another family and size.
    QFont bold = font();
    bold.setBold(true);
    LabelTitle->SetFont(bold);
    LabelTitle->SetTransparent(true);
    LabelTitle->SetVisible(false);

    lblSubTitleBottomLine = new TLabel(PanelHead);
    name(lblSubTitleBottomLine, "lblSubTitleBottomLine");
    lblSubTitleBottomLine->SetAutoSize(false);
    lblSubTitleBottomLine->SetBounds(0, 24, 429, 1);
    lblSubTitleBottomLine->SetAlign(alBottom);
    lblSubTitleBottomLine->SetColor(clMedGray());
    lblSubTitleBottomLine->SetParentColor(false);

    imgbg = new TImage(PanelHead);
    name(imgbg, "imgbg");
    imgbg->SetBounds(192, 80, 105, 105);

    ImageTool = new TImage(PanelHead);
    name(ImageTool, "ImageTool");
    ImageTool->SetBounds(18, 89, 32, 40);
    ImageTool->SetVisible(false);

    Bevel1 = new TBevel(this);
    name(Bevel1, "Bevel1");
    Bevel1->SetBounds(0, 25, 429, 1);
    Bevel1->SetAlign(alTop);
    Bevel1->SetVisible(false);

    Bevel2 = new TBevel(this);
    name(Bevel2, "Bevel2");
    Bevel2->SetBounds(0, 280, 429, 1);
    Bevel2->SetAlign(alBottom);
    Bevel2->SetVisible(false);

    PanelFoot = new TPanel(this);
    name(PanelFoot, "PanelFoot");
    PanelFoot->SetBounds(0, 281, 429, 41);
    PanelFoot->SetAlign(alBottom);
    PanelFoot->SetBevelOuter(bvNone);

    BBtnOK = new TBitBtn(PanelFoot);
    name(BBtnOK, "BBtnOK");
    BBtnOK->SetCaption(QStringLiteral("确定"));
    // Anchored to the right, the button keeps its distance from the edge when the dialog is
    // widened: 429 - (222 + 85) = 122 pixels, and 18 for the cancel button.
    BBtnOK->SetBounds(222, 8, 85, 25);
    BBtnOK->SetAnchors(akTop | akRight);
    // With mrNone a click does not end the modal loop, so a descendant's handler can run
    // CheckRequired and leave the dialog open when it fails.
    BBtnOK->SetModalResult(mrNone);
    BBtnOK->SetGlyph(glyph("BBtnOK.png"));
    BBtnOK->SetNumGlyphs(2);

    BBtnCancel = new TBitBtn(PanelFoot);
    name(BBtnCancel, "BBtnCancel");
    BBtnCancel->SetCaption(QStringLiteral("取消"));
    BBtnCancel->SetBounds(326, 8, 85, 25);
    BBtnCancel->SetAnchors(akTop | akRight);
    BBtnCancel->SetCancel(true);
    BBtnCancel->SetModalResult(mrCancel);
    BBtnCancel->SetGlyph(glyph("BBtnCancel.png"));
    BBtnCancel->SetNumGlyphs(2);

    // Starting values only: SortTabOrder, run by FormCreate, renumbers both panels by position,
    // which puts the header before the footer.
    PanelFoot->SetTabOrder(0);
    PanelHead->SetTabOrder(1);
}

void TBaseDialogForm::FormCreate(QObject*)
{
    // A descendant whose form gives ImageTool a picture of its own keeps it
    // where it put it.
    if (!ImageTool->HasPicture()) {
        ImageTool->SetBounds(10, 3, 32, 40);
        ImageTool->LoadPicture(ResourceFolder + QStringLiteral("MAP_TOOLS.png"));
        ImageTool->SetStretch(true);
        ImageTool->SetTransparent(true);
    }
    // Done here and not in the constructor, because a descendant's controls do not exist yet while
    // the base constructor runs.
    SortTabOrder();
    ApplyDialogSkin(this, 0);
}

void TBaseDialogForm::FormShow(QObject*)
{
    // The header shows its description only. (Qt recomputes the window frame
    // by itself when the form's flags change; there is nothing to refresh.)
    LabelTitle->SetVisible(false);
    ImageTool->SetVisible(false);
    Bevel1->SetVisible(false);
    Bevel2->SetVisible(false);
}

// Key is a reference: setting it to the null character swallows the key, returning early leaves it
// to the focused control.
void TBaseDialogForm::FormKeyPress(QObject*, QChar& Key)
{
    QWidget* active = ActiveControlOf(this);
    if (Key == QChar(13)) {
        if (FormStyle() != fsNormal || BorderStyle() != bsDialog)
            return;
        if (auto* memo = qobject_cast<TMemo*>(active); memo && memo->WantReturns())
            return;
        Key = QChar();
        SelectNext(true);
        return;
    }
    static const QString Refused = QStringLiteral("\"&'<>");
    if (Refused.contains(Key) && qobject_cast<TEdit*>(active))
        Key = QChar();
}

void TBaseDialogForm::DatePickerChange(QObject* Sender)
{
    if (auto* picker = As<TDateTimePicker>(Sender))
        picker->SetFormat(picker->Checked() ? QString() : QStringLiteral("'"));
}

void TBaseDialogForm::SortTabOrder()
{
    QList<TControl*> windowed;
    for (TControl* child : Controls()) {
        if (dynamic_cast<TWinControl*>(child))
            windowed << child;
    }
    // Sorted by CompareControlPos. Controls at Top 0, at Top 40 Left 10 and at Top 40 Left 200 get
    // the tab orders 0, 1 and 2; children without a window were left out, so the numbers have no
    // gaps.
    if (windowed.size() >= 2)
        doListSort(windowed, &TBaseDialogForm::CompareControlPos);
    for (int i = 0; i < windowed.size(); ++i)
        dynamic_cast<TWinControl*>(windowed.at(i))->SetTabOrder(i);
}

int TBaseDialogForm::CompareControlPos(TControl* A, TControl* B)
{
    if (!A || !B || A == B)
        return 0;
    // A row means exactly the same Top. A control at Top 40, Left 200 comes before one at Top 41,
    // Left 10, so a single pixel of misalignment changes the tab order.
    if (A->Top() != B->Top())
        return A->Top() - B->Top();
    return A->Left() - B->Left();
}

// The earlier state is not remembered: False gives a tab stop and the window colour whatever the
// control had before.
void TBaseDialogForm::SetControlReadOnly(QObject* Control, bool ReadOnly)
{
    if (!Control)
        return;
    if (auto* windowed = Role<TWinControl>(Control))
        windowed->SetTabStop(!ReadOnly);
    if (HasProperty(Control, "ReadOnly"))
        Control->setProperty("ReadOnly", ReadOnly);
    if (!Is<TPanel>(Control) && HasProperty(Control, "Color"))
        Control->setProperty("Color", ReadOnly ? QColor(240, 240, 240) : clWindow());
    // Buttons are disabled because a read-only flag would not stop a click. The speed button is
    // tested separately, as it is no TButton.
    if (Is<TSpeedButton>(Control) || Is<TButton>(Control))
        Role<TControl>(Control)->SetEnabled(!ReadOnly);
}

void TBaseDialogForm::SetControlsReadOnly(const TConstArray& Controls, bool ReadOnly)
{
    for (const TVarRec& element : Controls) {
        // Any control will do here, windowed or not, so a speed button in the list is handled;
        // CheckRequired and FillControls pass over it.
        if (element.isObject() && Role<TControl>(element.object()))
            SetControlReadOnly(element.object(), ReadOnly);
    }
}

void TBaseDialogForm::SetFormReadOnly()
{
    WalkReadOnly(this, this);
}

bool TBaseDialogForm::CheckRequired(const TConstArray& Controls)
{
    for (const TVarRec& element : Controls) {
        TWinControl* control = WindowedControl(element);
        if (!control)
            continue;
        QObject* object = element.object();
        // A published ReadOnly decides alone; Enabled is asked only where there is none, and the
        // CanFocus answer stands where both are missing.
        bool editable = control->CanFocus();
        if (HasProperty(object, "ReadOnly"))
            editable = !object->property("ReadOnly").toBool();
        else if (HasProperty(object, "Enabled"))
            editable = object->property("Enabled").toBool();
        if (!editable || !IsEmptyControl(object))
            continue;
        // An empty control the user cannot reach (hidden, on a hidden page)
        // is passed over without a word.
        if (!control->CanFocus())
            continue;
        // The focus moves before the message is shown, so the user is back in the empty field once
        // the box closes.
        control->SetFocus();
        qlMsgBox(QStringLiteral("请输入『") + CaptionOf(control) + QStringLiteral("』"),
            QStringLiteral("提示"), MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void TBaseDialogForm::FillControls(
    const RecordsetPtr& Recordset, const TConstArray& Controls, const TConstArray& FieldNames)
{
    const qsizetype pairs = std::min(Controls.size(), FieldNames.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        // Skipping uses up the pair: name i is dropped along with control i, so the remaining
        // names still match their controls.
        if (!WindowedControl(Controls.at(i)))
            continue;
        QObject* control = Controls.at(i).object();
        const Variant key = GetVarValue(FieldNames.at(i));
        // Declared outside the try block, so that after a failed lookup the loop goes on with an
        // empty field and the remaining pairs are still filled.
        ADOField field;
        try {
            field = RecordsetField(Recordset, key);
        } catch (const std::exception&) {
            qlMsgBox(QStringLiteral("未找到字段『") + key.toString() + QStringLiteral("』"),
                QStringLiteral("错误"), MB_ICONHAND);
        }
        const Variant value = TpsADOData::GetFieldValue(field);
        for (const FillKind& kind : FillKinds) {
            if (kind.Belongs(control)) {
                kind.Fill(this, control, value);
                // Needed because kinds overlap: a later, more general row would otherwise fill the
                // control a second time, as text.
                break;
            }
        }
    }
}

double TBaseDialogForm::VariantToFloat(const Variant& V)
{
    // Goes by the type held, not by what could be converted: the text "12.5" gives 0, just as Null
    // does.
    switch (V.type()) {
    case Variant::Type::Int:
    case Variant::Type::Double:
    case Variant::Type::Decimal:
        return V.toDouble();
    default:
        return 0;
    }
}
