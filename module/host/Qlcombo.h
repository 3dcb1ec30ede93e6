#pragma once

#include "platform/widgets/CustomComboBox.h"

#include <QString>
#include <QStringList>

// The host's combo-box kind with a string Value: each item carries a value
// (the parallel list `Values`), and `Value` is the chosen item's value, empty
// when nothing is chosen. In the styles with typing, a text that is not the
// selected item's caption counts as nothing chosen.
//
// Writing Value selects the first item with that value (none: no item) and
// raises no event; OnChange fires on the user's choice.
//
// AddItemValue and Clear keep the two lists parallel; an item added through
// Items() alone has the value "".
//
// ReadOnly keeps the user from changing the choice (no list opens, keys and
// the wheel choose nothing, typing is refused); code still sets it, and Tab
// still moves on.
class TqlCustomComboBox : public TCustomComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(QStringList Values READ Values WRITE SetValues)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TqlCustomComboBox(QWidget* owner = nullptr);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    void showPopup() override;

    virtual QString Value() const;
    virtual void SetValue(const QString& value);

    const QStringList& Values() const { return m_values; }
    void SetValues(const QStringList& values) { m_values = values; }
    // The value of item index; "" outside the list.
    QString ItemValue(int index) const;

    void AddItemValue(const QString& caption, const QString& value);
    void Clear() override;

protected:
    bool event(QEvent* event) override;
    bool LooksReadOnly() const override { return m_readOnly; }

private:
    QStringList m_values;
    bool m_readOnly = false;
};
