/*
 * Runs the dialog in which the user sets up to ten filter conditions, one to a row. Each row in
 * m_rows has a field selector, an operator selector and three value editors lying on the same
 * spot, of which InitConditionRow shows the one for the field's kind. m_rowCount is the number of
 * rows in use: FormCreate starts it at 1, and ToolButton1Click and RestoreLastConditions move it
 * on. Saving and restoring tell a row's kind by which editor is visible, so the editor has to be
 * chosen before a value is read or set.
 */
#include "framework/BaseListFrame_Select.h"

#include "framework/qlPubUtils.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qldateutils.h"
#include "module/host/Qliniutils.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"

#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("LastSelect");
constexpr int RowTop = 40;
constexpr int RowHeight = 30;

// The code is the selector's value and what the ini file keeps; the caption is only shown. A code
// means the same in both tables: "0" is "等于" for texts and numbers alike.
struct OperatorItem
{
    const char* code;
    const char* caption;
};

// The operators offered for a kind, in list order; "99" is no condition.
const OperatorItem StringOperators[] = {
    { "99", "" },
    { "0", "等于" },
    { "1", "不等于" },
    { "2", "开头是" },
    { "3", "结尾是" },
    { "4", "包含" },
    { "5", "不包含" },
};
// Used for each kind but "string", so numbers and dates share it. "等于" has to stay second, where
// FillOperators picks it.
const OperatorItem OrderedOperators[] = {
    { "99", "" },
    { "0", "等于" },
    { "1", "不等于" },
    { "6", "大于" },
    { "7", "小于" },
};

// Replaces the list and picks item 1, "等于", since item 0 is the empty "no condition". An operator
// chosen before is lost.
template<typename Items> void FillOperators(TqlComboBoxValue* box, const Items& items)
{
    box->Clear();
    for (const OperatorItem& item : items)
        box->AddItemValue(QString::fromUtf8(item.caption), QString::fromLatin1(item.code));
    box->SetItemIndex(1);
}

// With an empty name, or one that is no existing file, the form neither restores nor saves, so OK
// does not create the file.
bool IniFileExists()
{
    return !IniFilename.isEmpty() && QFileInfo(IniFilename).isFile();
}

// Conditions count from 1: the third one's field is kept under "FieldName3".
QString Numbered(const char* key, int n)
{
    return QLatin1String(key) + QString::number(n);
}

} // namespace

TSelectForm::TSelectForm(QWidget* owner) : TBaseDialogForm(owner)
{
    auto name
        = [](QObject* component, const QString& componentName) { component->setObjectName(componentName); };
    const QFont font = MakeFont(QStringLiteral("宋体"), -12);

    // The form.
    SetCaption(QStringLiteral("筛选条件设置"));
    SetClientWidth(397);
    SetClientHeight(223);
    SetPosition(poScreenCenter);
    OnCreate = TNotifyEvent::of<&TSelectForm::FormCreate>(this);
    OnShow = TNotifyEvent::of<&TSelectForm::FormShow>(this);
    LabelDesc->SetCaption(QString());
    BBtnOK->SetLeft(186);
    BBtnOK->SetModalResult(mrOk);
    BBtnOK->OnClick = TNotifyEvent::of<&TSelectForm::BBtnOKClick>(this);
    BBtnCancel->SetLeft(290);

    PanelMiddle = new TPanel(this);
    name(PanelMiddle, QStringLiteral("PanelMiddle"));
    PanelMiddle->SetAlign(alClient);
    PanelMiddle->SetBevelOuter(bvNone);

    ToolButton1 = new TBitBtn(PanelMiddle);
    name(ToolButton1, QStringLiteral("ToolButton1"));
    ToolButton1->SetCaption(QStringLiteral("新增筛选项"));
    ToolButton1->SetBounds(302, 5, 75, 25);
    ToolButton1->OnClick = TNotifyEvent::of<&TSelectForm::ToolButton1Click>(this);

    // One handler for each row, in row order: the loop takes changes[n - 1], so an entry out of
    // place would tie a selector to another row's handler.
    const TNotifyEvent changes[MaxRows] = {
        TNotifyEvent::of<&TSelectForm::zd1Change>(this),
        TNotifyEvent::of<&TSelectForm::zd2Change>(this),
        TNotifyEvent::of<&TSelectForm::zd3Change>(this),
        TNotifyEvent::of<&TSelectForm::zd4Change>(this),
        TNotifyEvent::of<&TSelectForm::zd5Change>(this),
        TNotifyEvent::of<&TSelectForm::zd6Change>(this),
        TNotifyEvent::of<&TSelectForm::zd7Change>(this),
        TNotifyEvent::of<&TSelectForm::zd8Change>(this),
        TNotifyEvent::of<&TSelectForm::zd9Change>(this),
        TNotifyEvent::of<&TSelectForm::zd10Change>(this),
    };
    for (int n = 1; n <= MaxRows; ++n) {
        // Rows stand 30 apart from 40 down: row 1 at 40, row 3 at 100, row 10 at 310.
        const int top = RowTop + RowHeight * (n - 1);
        const QString number = QString::number(n);
        // At design time only row 1's field, operator and text box show.
        const bool shown = n == 1;
        Row& row = m_rows[size_t(n - 1)];

        row.field = new TqlComboBoxValue(PanelMiddle);
        name(row.field, QStringLiteral("zd") + number);
        row.field->SetBounds(22, top, 114, row.field->Height());
        row.field->SetDropDownCount(16);
        row.field->OnChange = changes[n - 1];

        row.op = new TqlComboBoxValue(PanelMiddle);
        name(row.op, QStringLiteral("tj") + number);
        row.op->SetBounds(150, top, 73, row.op->Height());

        row.text = new TEdit(PanelMiddle);
        name(row.text, QStringLiteral("Edit") + number);
        row.text->SetBounds(237, top, 129, row.text->Height());

        row.number = new TCurrencyEdit(PanelMiddle);
        name(row.number, QStringLiteral("cEdit") + number);
        row.number->SetBounds(237, top, 129, row.number->Height());
        row.number->SetDisplayFormat(QStringLiteral(",0.00;-,0.00"));
        row.number->SetFormatOnEditing(true);
        row.number->SetMaxLength(21);

        row.date = new TqlfDateTimePicker(PanelMiddle);
        name(row.date, QStringLiteral("dEdit") + number);
        row.date->SetBounds(237, top, 129, row.date->Height());

        for (QWidget* control : { static_cast<QWidget*>(row.field), static_cast<QWidget*>(row.op),
                 static_cast<QWidget*>(row.text), static_cast<QWidget*>(row.number),
                 static_cast<QWidget*>(row.date) })
            control->setFont(font);
        row.field->SetVisible(shown);
        row.op->SetVisible(shown);
        row.text->SetVisible(shown);
        row.number->SetVisible(false);
        row.date->SetVisible(false);
    }

    // The single members and m_rows name the same controls. Each table needs its MaxRows entries
    // in row order, as the loop below pairs them by index.
    TqlComboBoxValue** fields[] = { &zd1, &zd2, &zd3, &zd4, &zd5, &zd6, &zd7, &zd8, &zd9, &zd10 };
    TqlComboBoxValue** ops[] = { &tj1, &tj2, &tj3, &tj4, &tj5, &tj6, &tj7, &tj8, &tj9, &tj10 };
    TEdit** texts[] = { &Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9, &Edit10 };
    TCurrencyEdit** numbers[]
        = { &cEdit1, &cEdit2, &cEdit3, &cEdit4, &cEdit5, &cEdit6, &cEdit7, &cEdit8, &cEdit9, &cEdit10 };
    TqlfDateTimePicker** dates[]
        = { &dEdit1, &dEdit2, &dEdit3, &dEdit4, &dEdit5, &dEdit6, &dEdit7, &dEdit8, &dEdit9, &dEdit10 };
    for (size_t i = 0; i < size_t(MaxRows); ++i) {
        *fields[i] = m_rows[i].field;
        *ops[i] = m_rows[i].op;
        *texts[i] = m_rows[i].text;
        *numbers[i] = m_rows[i].number;
        *dates[i] = m_rows[i].date;
    }
}

void TSelectForm::FormCreate(QObject* Sender)
{
    // The base's step goes first, so the settings here have the last word; the height of 150
    // replaces what the constructor's client height gave.
    TBaseDialogForm::FormCreate(Sender);
    PanelHead->SetVisible(false);
    m_rowCount = 1;
    SetHeight(150);
}

// Sets a row up for the field chosen in it; `n` is the row's number as text, and anything but 1 to
// 10 changes nothing. A date goes back to the account date, while entries in the text and number
// editors stay, shown or hidden.
void TSelectForm::InitConditionRow(const QString& n)
{
    bool ok = false;
    const int number = n.toInt(&ok);
    if (!ok || number < 1 || number > MaxRows)
        return;
    const Row& row = m_rows[size_t(number - 1)];
    const int item = row.field->ItemIndex();
    // A selector with no item chosen (no field offered) sets up a text row.
    const QString kind
        = item >= 0 && item < m_fieldKinds.size() ? m_fieldKinds.at(item) : QStringLiteral("string");

    if (kind == QLatin1String("string")) {
        FillOperators(row.op, StringOperators);
        row.text->SetVisible(true);
        row.number->SetVisible(false);
        row.date->SetVisible(false);
        return;
    }
    FillOperators(row.op, OrderedOperators);
    row.text->SetVisible(false);
    if (kind == QLatin1String("number")) {
        row.number->SetVisible(true);
        row.date->SetVisible(false);
        return;
    }
    // A kind that is neither "string" nor "number" is treated as a date.
    row.number->SetVisible(false);
    row.date->SetVisible(true);
    row.date->SetDateTime(GetAccountDate());
    row.date->SetShowCheckbox(true);
    row.date->SetChecked(true);
}

// Shows the text editor for a start; InitConditionRow must follow to swap it where the field needs
// another, and does not itself show the two selectors. `n` runs from 1 and is not checked.
void TSelectForm::ShowRow(int n)
{
    const Row& row = m_rows[size_t(n - 1)];
    row.field->SetVisible(true);
    row.op->SetVisible(true);
    row.text->SetVisible(true);
}

// Moving up by half the added height, 15 of 30, keeps the form's middle where it was.
void TSelectForm::GrowByRow()
{
    SetHeight(Height() + RowHeight);
    SetTop(Top() - RowHeight / 2);
}

void TSelectForm::ToolButton1Click(QObject*)
{
    if (m_rowCount >= MaxRows)
        return;
    // Counted up first, as the new count is also the new row's number.
    ++m_rowCount;
    ShowRow(m_rowCount);
    InitConditionRow(QString::number(m_rowCount));
    GrowByRow();
    if (m_rowCount == MaxRows)
        ToolButton1->SetEnabled(false);
}

void TSelectForm::FormShow(QObject* Sender)
{
    TBaseDialogForm::FormShow(Sender);
    if (IniFileExists())
        RestoreLastConditions();
}

void TSelectForm::RestoreLastConditions()
{
    const TqlIniFile ini(IniFilename);
    // Saving writes at most MaxRows conditions, so a larger count is not
    // ours: reading its conditions could only take time.
    const int count = std::min(ini.ReadInteger(Section, QStringLiteral("iCount"), 0), MaxRows);
    if (count <= 0)
        return;
    // The first selector's list stands for those of all rows.
    const QStringList offered = zd1->Values();
    int next = 1;
    // `q` counts saved conditions and `next` counts rows: with three saved and the second's field
    // no longer offered, the third goes to row 2.
    for (int q = 1; q <= count; ++q) {
        const QString fieldName = ini.ReadString(Section, Numbered("FieldName", q), QString());
        // A field the list no longer offers is skipped; the next ones move up.
        if (fieldName.isEmpty() || !offered.contains(fieldName))
            continue;
        if (next > MaxRows)
            break;
        const int n = next++;
        m_rowCount = n;
        const Row& row = m_rows[size_t(n - 1)];
        ShowRow(n);
        // The field comes first, as InitConditionRow reads the kind from it; operator and value
        // come after, as that call resets the operators and picks the editor.
        row.field->SetValue(fieldName);
        InitConditionRow(QString::number(n));
        // A code the field's kind does not offer leaves the row's "等于".
        const QString code = ini.ReadString(Section, Numbered("FieldTJ", q), QStringLiteral("0"));
        if (row.op->Values().contains(code))
            row.op->SetValue(code);
        const QString value = ini.ReadString(Section, Numbered("FieldValue", q), QString());
        if (row.text->Visible()) {
            row.text->SetText(value);
        } else if (row.number->Visible()) {
            row.number->SetValue(Variant(value).toDouble());
        } else {
            // qlStrToDateTime works in OLE dates, days counted from 30 December 1899, so that 1.5
            // is noon on the 31st; the account date is turned into one and the result back.
            const double accountDate = Variant::oleDateFromDateTime(GetAccountDate());
            row.date->SetDateTime(Variant::dateTimeFromOleDate(qlStrToDateTime(value, accountDate)));
        }
        GrowByRow();
    }
    if (m_rowCount == MaxRows)
        ToolButton1->SetEnabled(false);
}

void TSelectForm::BBtnOKClick(QObject*)
{
    if (IniFileExists())
        SaveConditions();
}

// Writes the rows in use, those with operator "99" too. Nothing here removes entries left by an
// earlier, longer save; iCount keeps a restore from reading them.
void TSelectForm::SaveConditions()
{
    TqlIniFile ini(IniFilename);
    ini.WriteInteger(Section, QStringLiteral("iCount"), m_rowCount);
    for (int n = 1; n <= m_rowCount; ++n) {
        const Row& row = m_rows[size_t(n - 1)];
        ini.WriteString(Section, Numbered("FieldName", n), row.field->Value());
        ini.WriteString(Section, Numbered("FieldTJ", n), row.op->Value());
        // Only the visible editor counts; the hidden two may still hold entries from a field
        // chosen earlier.
        QString value;
        if (row.text->Visible())
            value = row.text->Text();
        else if (row.number->Visible())
            value = Variant(row.number->Value()).toString();
        else
            value = qlDateToStr(row.date->DateTime());
        ini.WriteString(Section, Numbered("FieldValue", n), value);
    }
    ini.UpdateFile();
}
