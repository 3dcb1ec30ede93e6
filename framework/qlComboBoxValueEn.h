#pragma once

#include "platform/widgets/CustomComboBox.h"

#include <QString>
#include <QStringList>

class QKeyEvent;
class TqlComboBoxValueW;

// The values of a value combo box's items, by index parallel to its Items.
// Every change tells the box, which then re-synchronises its selection;
// changes between BeginUpdate and EndUpdate tell it once, at the end.
class TComboValues
{
public:
    explicit TComboValues(TqlComboBoxValueW* owner) : m_owner(owner) { }

    int Count() const { return int(m_list.size()); }
    QString Strings(int index) const { return m_list.at(index); }
    QString operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& value);
    int Add(const QString& value);
    void Insert(int index, const QString& value);
    void Delete(int index);
    void Clear();
    // The first entry equal to value, ignoring case; -1 when none.
    int IndexOf(const QString& value) const;
    const QStringList& ToStringList() const { return m_list; }
    void Assign(const QStringList& values);
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();

private:
    void Changed();

    TqlComboBoxValueW* m_owner;
    QStringList m_list;
    int m_updates = 0;
    bool m_changedInUpdate = false;
};

// The framework's value combo box: each item carries a value string, in
// Values beside the captions in Items. Value reads the value of the item that
// the text (or, without an edit part, the selection) stands for, and writing
// it selects the first item with that value, raising OnChange when the
// selection moved. An item without a value has its caption as its value when
// searched for (GetItemValue), but reads as the empty value.
//
// ReadOnly keeps the box's look and its place in the tab order but refuses
// the user's clicks and the keys that would change it; copying still works.
// DropDownAutoWidth opens the list at least as wide as its longest caption.
//
// For the searching box built on it: LoadItems refills the list for a search
// text, and the reload-pending and synchronising flags are kept here.
class TqlComboBoxValueW : public TCustomComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE SetValue)
    Q_PROPERTY(QStringList Values READ ValueList WRITE SetValues)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool DropDownAutoWidth READ DropDownAutoWidth WRITE SetDropDownAutoWidth)
public:
    explicit TqlComboBoxValueW(QWidget* owner = nullptr);

    TComboValues& Values() { return m_values; }
    const TComboValues& Values() const { return m_values; }
    QStringList ValueList() const { return m_values.ToStringList(); }
    // Copies the list, then re-synchronises the selection.
    void SetValues(const QStringList& values) { m_values.Assign(values); }

    // Refills the list for a search text; here there is nothing to load.
    virtual bool LoadItems(const QString& Filter);
    // Values[Index] when it is there and not empty, else the caption, else "".
    virtual QString GetItemValue(int Index) const;
    virtual QString Value() const;
    virtual void SetValue(const QString& value);

    // Empties Items and Values.
    void Clear() override;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool DropDownAutoWidth() const { return m_dropDownAutoWidth; }
    void SetDropDownAutoWidth(bool value) { m_dropDownAutoWidth = value; }

protected:
    void Change() override;
    void Click() override;
    void DropDown() override;
    bool PartEvent(TComboPart part, QEvent* event) override;

    // True while the Value setter runs.
    bool FSettingValue = false;
    // Set by the incremental search after each refill: the next drop-down
    // reloads the full list when the search left it empty.
    bool FReloadPending = false;
    // True while the lists are rebuilt or the selection re-synchronised.
    bool FSynchronizing = false;

private:
    friend class TComboValues;
    void ValuesChanged();
    bool RefusedKey(const QKeyEvent* event) const;

    TComboValues m_values;
    bool m_readOnly = false;
    bool m_dropDownAutoWidth = false;
};
