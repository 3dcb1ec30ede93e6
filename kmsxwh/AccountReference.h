#pragma once

#include "framework/Base_DlgForm.h"

#include <QSet>
#include <QString>

class AccountChart;
class AccountTreeModel;
class QTreeView;
class TEdit;
class TLabel;

// 科目参照: the chart of accounts as a tree to choose an account code from,
// opened from the record dialog's code box (F7 or the button beside it).
// The search box finds accounts as the code box's drop-down does (code,
// name, pinyin) and narrows the tree to them and their levels; leaf accounts
// are marked, accounts used already greyed. Enter or a double-click takes
// the current account; Escape leaves without one.
class TFrmAccountReference : public TBaseDialogForm
{
    Q_OBJECT
public:
    // The chart stays the caller's and must outlive the dialog.
    TFrmAccountReference(const AccountChart& chart, QWidget* owner = nullptr);

    TLabel* lblSearch;
    TEdit* edtSearch;
    TLabel* lblFound;
    QTreeView* tvAccounts;

    // Greys these codes.
    void SetUsed(const QSet<QString>& codes);
    // Opens the tree on this account, when the chart has it.
    void ShowAccount(const QString& code);
    // The code of the current account; empty when none.
    QString CurrentCode() const;

    void edtSearchChange(const QString& text);
    void BBtnOKClick(QObject* Sender);

    // Shows the reference modally on `code`; true with `code` replaced by the
    // account taken, false when the user left without one.
    static bool Choose(const AccountChart& chart, const QSet<QString>& used, QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectAccount(int account);

    const AccountChart& FChart;
    AccountTreeModel* FModel;
};
