#pragma once

#include "platform/core/Event.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/CustomComboBox.h"

#include <QString>
#include <QStringList>

class QKeyEvent;
class TADODataSet;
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
// ReadOnly keeps the box's place in the tab order but refuses the user's
// clicks and the keys that would change it; copying still works. A read-only
// list-style box looks it: its face in its Color (grey where the dialog made
// it read-only) and no drop-down arrow.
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
    bool LooksReadOnly() const override { return m_readOnly; }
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

// Supplies the record set for a search text (Mode 0) or for a value to
// locate (Mode 1); an empty record set when nothing matches.
using TComboQueryEvent = Event<void(const QString& Text, int Mode, RecordsetPtr& Recordset)>;

// The value combo box with incremental search over long code lists. As the
// user types, the list is refilled with the records that match the text,
// at most ViewRecordCount of them, and the first is highlighted while the
// typed text and the caret stay.
//
// The records come from SearchDataSet. In query mode (ConnecttDBQuery, the
// default) the owner's OnQuery supplies a record set for each text, and the
// box shows it as it comes. In local mode the owner loads SearchDataSet once
// with every candidate and the box filters it: a record matches when one of
// CaptionFields contains the text. ValueField gives an item's value, the
// CaptionFields joined by blanks its caption.
//
// Writing Value finds the record with that value (through OnQuery with
// Mode 1 in query mode, among all the records in local mode, whatever the
// last search kept) and puts it at the top of the list when it is not
// there; an empty or unknown value changes nothing. Apostrophes and double
// quotes cannot be typed; pasted text is searched for as it stands.
class TqlComboBoxValueEn : public TqlComboBoxValueW
{
    Q_OBJECT
    Q_PROPERTY(bool ConnecttDBQuery READ ConnecttDBQuery WRITE SetConnecttDBQuery)
    Q_PROPERTY(int ViewRecordCount READ ViewRecordCount WRITE SetViewRecordCount)
public:
    explicit TqlComboBoxValueEn(QWidget* owner = nullptr);
    ~TqlComboBoxValueEn() override;

    // The candidate records; owned by the box.
    TADODataSet* SearchDataSet() const { return m_searchDataSet; }
    QString ValueField;
    QStringList CaptionFields;
    // Local mode writes Value only when the owner has named its source.
    QString LocalSource;
    TComboQueryEvent OnQuery;

    bool ConnecttDBQuery() const { return m_connecttDBQuery; }
    void SetConnecttDBQuery(bool value) { m_connecttDBQuery = value; }
    int ViewRecordCount() const { return m_viewRecordCount; }
    void SetViewRecordCount(int value) { m_viewRecordCount = value; }

    // Refills the list for a search text (filtering first in local mode).
    bool LoadItems(const QString& Filter) override;
    // Rebuilds Items and Values from SearchDataSet, at most ViewRecordCount
    // records but at least the first; the data set stays on the last one.
    void FillItems();
    // Puts the record with this value into the list when SearchDataSet has
    // it, and selects it.
    void LocateValue(const QString& value);
    void SetValue(const QString& value) override;

    // The local-mode filter for a search text: every caption field that
    // contains it, with an apostrophe in the text doubled so that the text
    // stays one literal whatever it holds.
    static QString SearchFilter(const QStringList& captionFields, const QString& text);

protected:
    void Change() override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    void EditPasted() override { Refilter(true); }
    void EditCut() override { Refilter(false); }

private:
    QString CaptionOfCurrent() const;
    void Query(const QString& text, int mode);
    void InsertTyped(QChar key);
    void Backspace();
    void Search(bool query, int caret, int selLength);
    void Refilter(bool paste);

    TADODataSet* m_searchDataSet;
    bool m_connecttDBQuery = true;
    int m_viewRecordCount = 100;
};
