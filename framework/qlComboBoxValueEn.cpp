#include "framework/qlComboBoxValueEn.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>

void TComboValues::SetStrings(int index, const QString& value)
{
    m_list[index] = value;
    Changed();
}

int TComboValues::Add(const QString& value)
{
    m_list.append(value);
    Changed();
    return Count() - 1;
}

void TComboValues::Insert(int index, const QString& value)
{
    m_list.insert(index, value);
    Changed();
}

void TComboValues::Delete(int index)
{
    m_list.removeAt(index);
    Changed();
}

void TComboValues::Clear()
{
    if (m_list.isEmpty())
        return;
    m_list.clear();
    Changed();
}

int TComboValues::IndexOf(const QString& value) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_list.at(i).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TComboValues::Assign(const QStringList& values)
{
    m_list = values;
    Changed();
}

void TComboValues::EndUpdate()
{
    if (m_updates == 0 || --m_updates > 0 || !m_changedInUpdate)
        return;
    m_changedInUpdate = false;
    m_owner->ValuesChanged();
}

void TComboValues::Changed()
{
    if (m_updates > 0)
        m_changedInUpdate = true;
    else
        m_owner->ValuesChanged();
}

TqlComboBoxValueW::TqlComboBoxValueW(QWidget* owner) : TCustomComboBox(owner), m_values(this)
{
    SetDropDownCount(16);
}

bool TqlComboBoxValueW::LoadItems(const QString&)
{
    return true;
}

QString TqlComboBoxValueW::GetItemValue(int Index) const
{
    if (Index >= 0 && Index < m_values.Count() && !m_values[Index].isEmpty())
        return m_values[Index];
    if (Index >= 0 && Index < Items().Count())
        return Items()[Index];
    return QString();
}

QString TqlComboBoxValueW::Value() const
{
    int index = ItemIndex();
    if (HasEditPart()) {
        // The text decides: the selected item when its caption is the text
        // exactly, else the first item with that caption in any case.
        const QString text = Text();
        if (text.isEmpty())
            index = -1;
        else if (index < 0 || Items()[index] != text)
            index = Items().IndexOf(text);
    }
    // The entry itself, without falling back to the caption; an item with
    // no entry at all (fewer values than items) reads as empty too.
    return index >= 0 && index < m_values.Count() ? m_values[index] : QString();
}

void TqlComboBoxValueW::SetValue(const QString& value)
{
    QScopedValueRollback<bool> setting(FSettingValue, true);
    // Always the first item with the value, so that among items sharing a
    // value the selection settles on the first of them.
    int index = -1;
    for (int i = 0; i < Items().Count(); ++i) {
        if (GetItemValue(i) == value) {
            index = i;
            break;
        }
    }
    if (index == ItemIndex())
        return;
    SetItemIndex(index);
    if (OnChange.assigned())
        OnChange(this);
}

void TqlComboBoxValueW::ValuesChanged()
{
    if (FSynchronizing)
        return;
    QScopedValueRollback<bool> synchronizing(FSynchronizing, true);
    SetValue(Value());
}

void TqlComboBoxValueW::Clear()
{
    TCustomComboBox::Clear();
    m_values.Clear();
}

void TqlComboBoxValueW::SetReadOnly(bool value)
{
    if (value == m_readOnly)
        return;
    m_readOnly = value;
    // The edit part itself refuses changes too (paste and delete included).
    if (HasEditPart() && EditPart())
        EditPart()->setReadOnly(value);
    update();
}

void TqlComboBoxValueW::Change()
{
    if (FSettingValue || FSynchronizing)
        return;
    TCustomComboBox::Change();
    if (ItemIndex() >= 0)
        SetValue(GetItemValue(ItemIndex()));
}

void TqlComboBoxValueW::Click()
{
    if (FSettingValue)
        return;
    TCustomComboBox::Click();
    if (ItemIndex() >= 0)
        SetValue(GetItemValue(ItemIndex()));
}

void TqlComboBoxValueW::DropDown()
{
    if (FReloadPending && Items().Count() == 0) {
        LoadItems(QString());
        FReloadPending = false;
    }
    TCustomComboBox::DropDown();
    if (m_dropDownAutoWidth) {
        const QFontMetrics metrics(font());
        int w = width();
        for (int i = 0; i < Items().Count(); ++i)
            w = std::max(w, metrics.horizontalAdvance(Items()[i]) + 10);
        SetDroppedWidth(w);
    }
}

namespace {

bool IsDialogKey(int key)
{
    // Left to the form as the platform's dialog keys: moving between fields,
    // the default and the cancel button.
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape;
}

} // namespace

// The keys a read-only box refuses in its edit or list part: characters but
// the copy key (Ctrl+C), the keys that move the selection or open the list,
// and Alt combinations but Alt+F4. Keys without a character (the caret keys,
// Ctrl+Insert) pass; the edit part's own read-only state stops deleting and
// pasting.
bool TqlComboBoxValueW::RefusedKey(const QKeyEvent* event) const
{
    const int key = event->key();
    if (IsDialogKey(key))
        return false;
    if (event->modifiers() & Qt::AltModifier)
        return key != Qt::Key_F4;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_F4:
        return true;
    default:
        break;
    }
    if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key != Qt::Key_C;
    return key == Qt::Key_Backspace || !event->text().isEmpty();
}

bool TqlComboBoxValueW::PartEvent(TComboPart part, QEvent* event)
{
    if (!m_readOnly)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click on the box or its arrow would open the list; clicks in the
        // edit part only place the caret.
        return part == cpControl && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::Wheel:
        // Turning the wheel over the box would step through the items.
        return part == cpControl;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt hands the keys of the edit part to the box itself, so with an
        // edit part the box's keys are the edit part's; without one, the box
        // takes no key but the dialog keys.
        if (part == cpControl && !HasEditPart())
            return !IsDialogKey(key->key());
        return RefusedKey(key);
    }
    default:
        return false;
    }
}
