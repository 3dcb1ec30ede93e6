#pragma once

#include "platform/widgets/Form.h"

class HostLedgers;
class TBitBtn;
class TComboBox;
class TEdit;
class TLabel;

// 添加账套, from the log-in window: a name for the ledger and where it is,
// a file of this computer or a server's address and database. 确定 adds it
// to the ledgers (kept in the user's settings, selected) and closes; what
// the ledgers refuse, and a file that is not there, is said in the window,
// which stays open with everything typed. Enter confirms, Escape cancels.
class HostLedgerDialog : public TForm
{
    Q_OBJECT
public:
    // The kinds in cbbKind, in their order.
    enum Kind { File, Server };

    explicit HostLedgerDialog(HostLedgers& ledgers, QWidget* owner = nullptr);

    TLabel* lblName;
    TEdit* edName;
    TLabel* lblKind;
    TComboBox* cbbKind;
    TLabel* lblFile;
    TEdit* edFile;
    TBitBtn* btnBrowse;
    TLabel* lblAddress;
    TEdit* edAddress;
    TLabel* lblDatabase;
    TEdit* edDatabase;
    TLabel* lblMessage;
    TBitBtn* btnOk;
    TBitBtn* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void KindChanged();
    void BtnBrowseClick(QObject* sender);
    void BtnOkClick(QObject* sender);
    void Confirm();

    HostLedgers& m_ledgers;
};
