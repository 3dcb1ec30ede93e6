#include "module/host/Qlcombo.h"
#include "module/host/Qlctrls.h"

#include <QKeyEvent>
#include <QLineEdit>

TqlCustomComboBox::TqlCustomComboBox(QWidget* owner) : TCustomComboBox(owner)
{
}

void TqlCustomComboBox::SetReadOnly(bool value)
{
    m_readOnly = value;
    if (QLineEdit* edit = EditPart())
        edit->setReadOnly(value);
    if (value)
        hidePopup();
    update();
}

void TqlCustomComboBox::showPopup()
{
    if (!m_readOnly)
        TCustomComboBox::showPopup();
}

bool TqlCustomComboBox::event(QEvent* event)
{
    if (m_readOnly) {
        switch (event->type()) {
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            // Keys that move the focus pass; every other key would choose.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape && key != Qt::Key_Return
                && key != Qt::Key_Enter)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return TCustomComboBox::event(event);
}

QString TqlCustomComboBox::Value() const
{
    const int index = ItemIndex();
    if (index < 0)
        return QString();
    if (HasEditPart() && Text() != Items().Strings(index))
        return QString();
    return ItemValue(index);
}

void TqlCustomComboBox::SetValue(const QString& value)
{
    SetItemIndex(static_cast<int>(m_values.indexOf(value)));
    // An index past the items (a value without its caption) selects nothing.
    if (ItemIndex() < 0 && HasEditPart())
        SetText(QString());
}

QString TqlCustomComboBox::ItemValue(int index) const
{
    return index >= 0 && index < m_values.size() ? m_values.at(index) : QString();
}

void TqlCustomComboBox::AddItemValue(const QString& caption, const QString& value)
{
    // Values line up with the items first, so that the new item's value lands
    // at its index even when items were added without values before.
    m_values.resize(Items().Count());
    // Adding never selects: a list box that had no item chosen still has
    // none (Qt would choose the first item added to an empty list).
    const int selected = ItemIndex();
    Items().Add(caption);
    m_values.append(value);
    if (selected < 0)
        SetItemIndex(-1);
}

void TqlCustomComboBox::Clear()
{
    TCustomComboBox::Clear();
    m_values.clear();
}

TqlComboBoxValue::TqlComboBoxValue(QWidget* owner) : TqlCustomComboBox(owner)
{
    SetStyle(csDropDownList);
}
