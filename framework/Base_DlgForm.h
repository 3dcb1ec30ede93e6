#pragma once

#include "module/host/Qlxmloperate.h"
#include "platform/core/data/Recordset.h"
#include "platform/widgets/Form.h"

class QObject;
class TBevel;
class TBitBtn;
class TImage;
class TLabel;
class TPanel;

// The base of the module's modal dialogs. It builds the frame they share (a
// header strip with a description and a grey line under it, a footer with
// "确定" and "取消") and does their common start-up: the header picture, tab
// order by position, the host's dialog skin.
//
// Descendants call its operations on lists of their own controls: make them
// read-only or editable again, put the whole dialog into view mode, check
// that required fields are filled, and fill controls from the current record
// of a record set. A list is an ordered list of any values; an element that
// is not a (windowed, where the operation says so) control is skipped.
//
// The base neither closes the dialog on OK (each descendant decides) nor
// connects FormKeyPress: a descendant that wants Enter to move between
// fields sets it as OnKeyPress and turns KeyPreview on.
class TBaseDialogForm : public TForm
{
    Q_OBJECT
public:
    explicit TBaseDialogForm(QWidget* owner = nullptr);

    // Components of the form, in its order.
    TPanel* PanelHead;
    TLabel* LabelDesc;
    TLabel* LabelTitle;
    TLabel* lblSubTitleBottomLine;
    TImage* imgbg;
    TImage* ImageTool;
    TBevel* Bevel1;
    TBevel* Bevel2;
    TPanel* PanelFoot;
    TBitBtn* BBtnOK;
    TBitBtn* BBtnCancel;

    // Published handlers. A descendant's own create and show handlers call
    // these first.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    // Enter moves to the next field (but in a memo that wants returns); the
    // characters " & ' < > are refused by single-line edits.
    void FormKeyPress(QObject* Sender, QChar& Key);
    // Shows a date-time picker's date while its box is ticked, nothing while
    // it is not.
    void DatePickerChange(QObject* Sender);

    // Gives the form's own windowed children tab orders by position: top to
    // bottom, left to right within a row. Nested controls keep theirs.
    void SortTabOrder();
    // Negative when A comes before B in that order, 0 when either is missing
    // or both are the same control.
    static int CompareControlPos(TControl* A, TControl* B);

    // Takes a control out of the tab order, sets its ReadOnly and greys its
    // Color (where it publishes them), and disables it when it is a button.
    // False undoes each of these.
    void SetControlReadOnly(QObject* Control, bool ReadOnly);
    void SetControlsReadOnly(const TConstArray& Controls, bool ReadOnly);
    // View mode: every windowed control of the form becomes read-only, except
    // that group boxes keep their look and the header and footer keep their
    // contents, so "确定" and "取消" stay usable.
    void SetFormReadOnly();

    // The listed controls are the required ones, in the order they are
    // tested. The first editable, focusable one that is empty gets the focus
    // and the prompt "请输入『caption』"; the result is then false.
    bool CheckRequired(const TConstArray& Controls);
    // Puts the current record's field FieldNames[i] into Controls[i], for as
    // many pairs as the shorter list has. A field that is not there is
    // reported ("未找到字段『key』") and its control gets Null.
    void FillControls(
        const RecordsetPtr& Recordset, const TConstArray& Controls, const TConstArray& FieldNames);
    // Numbers (integers, floats, decimals) as they are; anything else 0.
    static double VariantToFloat(const Variant& V);
};
