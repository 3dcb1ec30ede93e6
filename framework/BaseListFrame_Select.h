#pragma once

#include "framework/Base_DlgForm.h"

#include <QString>
#include <QStringList>

#include <array>

class QObject;
class TBitBtn;
class TCurrencyEdit;
class TEdit;
class TPanel;
class TqlComboBoxValue;
class TqlfDateTimePicker;

// The filter condition dialog "筛选条件设置" of the list frame's find: up to
// ten rows, each a field (by its column title), an operator and a value in
// an editor that suits the field's kind ("string": a text box, "number": a
// number box, "date": a date picker).
//
// It filters nothing itself. The opener appends one item per offered field
// (column title, field name) to every field selector, sets FieldKinds (one
// kind per item), runs zd1Change to set up row 1 and shows it modally; on OK
// it reads rows 1 to RowCount.
//
// The conditions of the last confirmed find are kept in section "LastSelect"
// of the ini file named by IniFilename, shared by every list: showing the
// dialog restores those whose field the list still offers, OK saves the rows.
// Without that file nothing is restored or saved.
class TSelectForm : public TBaseDialogForm
{
    Q_OBJECT
public:
    static constexpr int MaxRows = 10;

    explicit TSelectForm(QWidget* owner = nullptr);

    // Components of the form, beyond the base's, in its order.
    TPanel* PanelMiddle;
    TBitBtn* ToolButton1;
    TqlComboBoxValue *zd1, *zd2, *zd3, *zd4, *zd5, *zd6, *zd7, *zd8, *zd9, *zd10;
    TqlComboBoxValue *tj1, *tj2, *tj3, *tj4, *tj5, *tj6, *tj7, *tj8, *tj9, *tj10;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10;
    TCurrencyEdit *cEdit1, *cEdit2, *cEdit3, *cEdit4, *cEdit5, *cEdit6, *cEdit7, *cEdit8, *cEdit9, *cEdit10;
    TqlfDateTimePicker *dEdit1, *dEdit2, *dEdit3, *dEdit4, *dEdit5, *dEdit6, *dEdit7, *dEdit8, *dEdit9,
        *dEdit10;

    // The components of row n (1 to 10): zd n, tj n, Edit n, cEdit n, dEdit n.
    TqlComboBoxValue* FieldBox(int n) const { return m_rows.at(size_t(n - 1)).field; }
    TqlComboBoxValue* OperatorBox(int n) const { return m_rows.at(size_t(n - 1)).op; }
    TEdit* TextEdit(int n) const { return m_rows.at(size_t(n - 1)).text; }
    TCurrencyEdit* NumberEdit(int n) const { return m_rows.at(size_t(n - 1)).number; }
    TqlfDateTimePicker* DateEdit(int n) const { return m_rows.at(size_t(n - 1)).date; }

    // The rows shown; rows 1 to RowCount are the conditions.
    int RowCount() const { return m_rowCount; }
    // One field kind per item of the field selectors, by item index.
    const QStringList& FieldKinds() const { return m_fieldKinds; }
    void SetFieldKinds(const QStringList& kinds) { m_fieldKinds = kinds; }

    // Sets up row n (given as text, "1" to "10") for the field its selector
    // shows: the operators of the field's kind with "等于" chosen, and the
    // editor of the kind; a date starts at the account date, ticked.
    void InitConditionRow(const QString& n);

    // Published handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void BBtnOKClick(QObject* Sender);
    void ToolButton1Click(QObject* Sender);
    void zd1Change(QObject*) { InitConditionRow(QStringLiteral("1")); }
    void zd2Change(QObject*) { InitConditionRow(QStringLiteral("2")); }
    void zd3Change(QObject*) { InitConditionRow(QStringLiteral("3")); }
    void zd4Change(QObject*) { InitConditionRow(QStringLiteral("4")); }
    void zd5Change(QObject*) { InitConditionRow(QStringLiteral("5")); }
    void zd6Change(QObject*) { InitConditionRow(QStringLiteral("6")); }
    void zd7Change(QObject*) { InitConditionRow(QStringLiteral("7")); }
    void zd8Change(QObject*) { InitConditionRow(QStringLiteral("8")); }
    void zd9Change(QObject*) { InitConditionRow(QStringLiteral("9")); }
    void zd10Change(QObject*) { InitConditionRow(QStringLiteral("10")); }

private:
    struct Row
    {
        TqlComboBoxValue* field;
        TqlComboBoxValue* op;
        TEdit* text;
        TCurrencyEdit* number;
        TqlfDateTimePicker* date;
    };

    void ShowRow(int n);
    // Grows the form by a row's height and moves it up by half of it, so
    // that it stays where it was centred.
    void GrowByRow();
    void RestoreLastConditions();
    void SaveConditions();

    std::array<Row, MaxRows> m_rows;
    int m_rowCount = 1;
    QStringList m_fieldKinds;
};
