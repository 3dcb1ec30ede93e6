#pragma once

#include "framework/Base_DlgForm.h"
#include "kmsxwh/AccountChart.h"
#include "kmsxwh/UsedAccounts.h"
#include "platform/core/Variant.h"

#include <QSet>
#include <QString>

#include <memory>

class AccountCompleter;
class FieldFocusMark;
class TEdit;
class TLabel;
class TqlComboBoxValue;
class TSpeedButton;

// The modal dialog in which one filter record is viewed, entered or changed:
// business category, direction and account code. It loads the record with
// "KMSXWH_Item" and saves it with "KMSXWH_Add_cg" or "KMSXWH_Edit_cg"; a
// failed save keeps it open with the user's input. The record list opens it
// through ShowNewDialog, ShowEditDialog and ShowViewDialog below.
//
// For daily use by keyboard: it opens with the focus in the first empty
// field, Enter moves on and on the account code is OK, Escape asks before it
// throws typed changes away. The account code offers the chart of accounts
// as the user types (by code, name or the name's pinyin initials) and shows
// the account's name beside the box, or that the chart has no such code.
class TFrmKMSXWH_Edit : public TBaseDialogForm
{
    Q_OBJECT
public:
    enum Mode : quint8 { View = 0, New = 1, Edit = 2 };

    explicit TFrmKMSXWH_Edit(QWidget* owner = nullptr);

    // Components the form adds, in its order.
    TLabel* lbl1;
    TqlComboBoxValue* cbbYwlb;
    TLabel* lbl2;
    TqlComboBoxValue* cbbJdfx;
    TLabel* lbl3;
    TEdit* edtKm;
    // The frame around the field that has the keyboard.
    FieldFocusMark* FFocusMark;
    // Opens the chart of accounts as a tree (科目参照), as F7 in edtKm does.
    TSpeedButton* btnKmck;
    // The name of the account edtKm holds, or that the chart has none.
    TLabel* lblKmmc;
    // The host's chart of accounts, loaded when the dialog is shown (empty
    // when the host has none to give; shared with the dialogs opened before
    // while the chart has not changed), and the drop-down it gives edtKm
    // where the code can be typed.
    std::shared_ptr<const AccountChart> FChart = std::make_shared<const AccountChart>();
    AccountCompleter* FAccounts = nullptr;
    // The accounts other records use already (given by the list, completed
    // for a category it did not hold), and of them the codes of the chosen
    // category and direction, which the drop-down and the name beside the
    // code mark 已用. The record being edited does not count.
    UsedAccounts FUsed;
    QSet<QString> FUsedCodes;

    quint8 FMode = View;
    // The category of the record to load; after an add, the number the add
    // method answered, as text.
    QString FYwlb;
    // The direction and account code of the record as opened (old_jdfx,
    // old_km); empty for a new record.
    QString FJdfx;
    QString FKm;
    // Where the focus goes when the dialog is shown: the first empty field,
    // or with this set edtKm with its text selected (复制新增).
    bool FFocusCode = false;
    // The version of the record as loaded (l_bb), which the edit sends;
    // empty when not known. FStale: the save was refused because someone
    // else changed or deleted the record since.
    QString FVersion;
    bool FStale = false;

    // Published handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void BBtnOKClick(QObject* Sender);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void edtKmChange(QObject* Sender);
    // The category or direction changed: the codes used under them.
    void UpdateUsedCodes();
    // 科目参照 on the code in edtKm; the account taken goes into edtKm.
    void btnKmckClick(QObject* Sender);

    // Title, caption and read-only state of a mode.
    void SetMode(quint8 Mode);
    // Loads the record FYwlb, FJdfx, FKm into the controls; false when there
    // is nothing to load or the load failed.
    bool LoadRecord();
    // Saves in the current mode: the method's answer, negative on failure.
    // An edit that changes neither direction nor account code answers 1 and
    // sends nothing.
    qint64 SaveRecord();
    // The save document: Params (or "<param/>" when empty) with the chosen
    // values and the record's old direction and account code.
    bool BuildSaveParams(QString& Params);
    // Fills the category box, category "0" left out.
    void LoadCategories();

    // The record the controls show: category, direction, account code and
    // name, as the status bar and the questions name it.
    QString RecordDescription() const;
    // The key the controls hold (category, direction code, trimmed account
    // code), as the list locates a record.
    Variant ControlsNodeID() const;
    // Whether the user changed a field since the dialog was shown.
    bool Modified() const;

protected:
    // Keys typed while the account list is open reach the edit through the
    // list; they pass the form's key preview on the way, as typed keys do.
    // Leaving the account code updates its mark. A code typed on a drop-down
    // list goes to the account code, which it replaces.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList ControlValues() const;
    void FocusFirstEmptyField();

    QStringList FShownValues;
    QSet<QString> FAskedCategories;
};

// The record dialog's openings, as the record list uses them. Each makes a
// fresh dialog owned by the application object, shows it modally and frees
// it before returning; true tells the list to reload. A NodeID of the list
// is an array (category, direction code, account code).

// New mode, preselecting category Ywlb unless it is "0". True when the add
// method answered a number above 0; NodeID is then the new record's key, so
// that the list can put its cursor on it. Saved, when given, gets the
// record's description; Used, when given, names the accounts in use.
bool ShowNewDialog(
    const QString& Ywlb, Variant& NodeID, QString* Saved = nullptr, const UsedAccounts* Used = nullptr);
// Edit mode on the record NodeID; true when it closed with OK. SavedNodeID,
// when given, gets the record's key as saved (direction and account code
// may have changed), Saved its description; Used as for a new record; Stale
// whether the save was refused because someone else changed or deleted the
// record since it was shown.
bool ShowEditDialog(const Variant& NodeID, Variant* SavedNodeID = nullptr, QString* Saved = nullptr,
    const UsedAccounts* Used = nullptr, bool* Stale = nullptr);
// 复制新增: new mode prefilled with the category, direction and account code
// of the record Source, the cursor in the account code; otherwise as
// ShowNewDialog (NodeID the new record's key).
bool ShowCopyDialog(
    const Variant& Source, Variant& NodeID, QString* Saved = nullptr, const UsedAccounts* Used = nullptr);
// View mode on the record NodeID; it closes only with cancel, so false.
bool ShowViewDialog(const Variant& NodeID);
