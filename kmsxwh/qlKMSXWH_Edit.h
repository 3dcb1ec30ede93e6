#pragma once

#include "framework/Base_DlgForm.h"
#include "platform/core/Variant.h"

#include <QString>

class TEdit;
class TLabel;
class TqlComboBoxValue;

// The modal dialog in which one filter record is viewed, entered or changed:
// business category, direction and account code. It loads the record with
// "KMSXWH_Item" and saves it with "KMSXWH_Add_cg" or "KMSXWH_Edit_cg"; a
// failed save keeps it open with the user's input. The record list opens it
// through ShowNewDialog, ShowEditDialog and ShowViewDialog below.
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

    quint8 FMode = View;
    // The category of the record to load; after an add, the number the add
    // method answered, as text.
    QString FYwlb;
    // The direction and account code of the record as opened (old_jdfx,
    // old_km); empty for a new record.
    QString FJdfx;
    QString FKm;

    // Published handlers.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void BBtnOKClick(QObject* Sender);

    // Title, caption and read-only state of a mode.
    void SetMode(quint8 Mode);
    // Loads the record FYwlb, FJdfx, FKm into the controls; false when there
    // is nothing to load or the load failed.
    bool LoadRecord();
    // Saves in the current mode: the method's answer, negative on failure.
    // An edit that changes neither direction nor account code answers 1 and
    // sends nothing.
    int SaveRecord();
    // The save document: Params (or "<param/>" when empty) with the chosen
    // values and the record's old direction and account code.
    bool BuildSaveParams(QString& Params);
    // Fills the category box, category "0" left out.
    void LoadCategories();
};

// The record dialog's openings, as the record list uses them. Each makes a
// fresh dialog owned by the application object, shows it modally and frees
// it before returning; true tells the list to reload. A NodeID of the list
// is an array (category, direction code, account code).

// New mode, preselecting category Ywlb unless it is "0". After a save NodeID
// holds the number the add method answered, as text; true when it is above 0.
bool ShowNewDialog(const QString& Ywlb, Variant& NodeID);
// Edit mode on the record NodeID; true when it closed with OK.
bool ShowEditDialog(const Variant& NodeID);
// View mode on the record NodeID; it closes only with cancel, so false.
bool ShowViewDialog(const Variant& NodeID);
