#pragma once

#include "host/service/SignIn.h"
#include "platform/widgets/Form.h"

#include <chrono>
#include <functional>

class HostLedgers;
class QTimer;
class TBitBtn;
class TComboBox;
class TEdit;
class TLabel;

// The log-in at the host's start: the ledger (a list of those used on this
// computer, by the names their users gave them, where the selected one is
// shown below it, and 添加… for another), a user name and a password (hidden
// as it is typed), 登录 and 取消. Each try goes to the sign-in function it is
// given with the selected ledger's setting. A wrong pair says
// "用户名或密码错误" without telling which of the two was wrong; from the
// third wrong try in a row on, the next try waits a few seconds, counted
// down in the window, which stays usable meanwhile (typing, cancel). A
// password typed for a user who has none is refused with the user's name.
// Enter signs in (or cancels from the 取消 button), Escape cancels; the
// focus starts in the password when the name is given.
class HostLoginDialog : public TForm
{
    Q_OBJECT
public:
    using SignInFunction
        = std::function<SignInResult(const QString& database, const QString& user, const QString& password)>;

    static constexpr int kWrongTriesBeforeWait = 3;
    static constexpr std::chrono::seconds kDefaultWait { 5 };

    // The ledgers are the caller's: the window selects in them and adds to
    // them. A fixed list (--db) shows its one ledger, which cannot change.
    HostLoginDialog(SignInFunction signIn, const QString& user, HostLedgers& ledgers,
        std::chrono::seconds wait = kDefaultWait, QWidget* owner = nullptr);

    // A message to show below the fields until the next try.
    void SetMessage(const QString& text);
    // What the person should know of the connection before typing a
    // password ("连接未加密"), beside the buttons; none when empty.
    void SetConnectionNotice(const QString& text);
    // What the window says of a try by `user` that did not sign in: a
    // password typed for a user without one names the user, so that a name
    // left from the last log-in is seen.
    static QString messageFor(const SignInResult& result, const QString& user);
    // The signed-in result, once the dialog ended with mrOk.
    SignInResult TakeResult() { return std::move(m_result); }

    // Called with the setting of each ledger the person selects.
    std::function<void(const QString& database)> OnLedgerChange;

    TLabel* lblLedger;
    TComboBox* cbbLedger;
    TBitBtn* btnAddLedger;
    TLabel* lblPlace; // where the selected ledger is; the whole text in its tip
    TLabel* lblUser;
    TEdit* edUser;
    TLabel* lblPassword;
    TEdit* edPassword;
    TLabel* lblMessage;
    TLabel* lblConnection;
    TBitBtn* btnOk;
    TBitBtn* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillLedgers();
    void LedgerChanged(int index);
    void BtnAddLedgerClick(QObject* sender);
    void BtnOkClick(QObject* sender);
    void TrySignIn();
    void StartWait();
    void CountDown();
    void ShowWaitMessage();

    SignInFunction m_signIn;
    HostLedgers& m_ledgers;
    std::chrono::seconds m_wait;
    int m_wrongInARow = 0;
    int m_secondsLeft = 0;
    QTimer* m_waitTimer;
    SignInResult m_result;
};
