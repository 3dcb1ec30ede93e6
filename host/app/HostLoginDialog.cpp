/*
 * Asks for a ledger, user name and password and passes them to the sign-in function it was given,
 * staying open until that succeeds or the user cancels. 登录 and Enter both lead to TrySignIn, which
 * sorts the outcome into closing, a message, or a timed wait after repeated wrong passwords. The
 * wait timer is also the lock: while it runs, TrySignIn does nothing. The chosen ledger lives in
 * the shared HostLedgers, from which FillLedgers redraws the box after each change.
 */
#include "host/app/HostLoginDialog.h"

#include "host/app/HostLedgerDialog.h"
#include "host/app/HostLedgers.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CustomComboBox.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Screen.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

// The ledgers are held by reference and must outlive the window. `user` only fills in the name;
// `wait` is how long signing in is blocked after too many wrong tries.
HostLoginDialog::HostLoginDialog(SignInFunction signIn, const QString& user, HostLedgers& ledgers,
    std::chrono::seconds wait, QWidget* owner)
    : TForm(owner)
    , m_signIn(std::move(signIn))
    , m_ledgers(ledgers)
    , m_wait(wait)
    , m_waitTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("HostLoginDialog"));
    SetCaption(QStringLiteral("用户登录 - 财务核算系统"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(340);
    SetClientHeight(244);

    lblLedger = new TLabel(this);
    lblLedger->setObjectName(QStringLiteral("lblLedger"));
    lblLedger->SetBounds(24, 27, 70, 14);
    lblLedger->SetCaption(QStringLiteral("账套(&L)："));

    cbbLedger = new TComboBox(this);
    cbbLedger->setObjectName(QStringLiteral("cbbLedger"));
    cbbLedger->SetStyle(csDropDownList);
    cbbLedger->SetBounds(104, 22, 130, 24);
    cbbLedger->SetTabOrder(0);
    lblLedger->setBuddy(cbbLedger);

    btnAddLedger = new TBitBtn(this);
    btnAddLedger->setObjectName(QStringLiteral("btnAddLedger"));
    btnAddLedger->SetBounds(240, 20, 76, 28);
    btnAddLedger->SetCaption(QStringLiteral("添加(&A)…"));
    btnAddLedger->SetTabOrder(1);
    btnAddLedger->OnClick = TNotifyEvent::of<&HostLoginDialog::BtnAddLedgerClick>(this);

    lblPlace = new TLabel(this);
    lblPlace->setObjectName(QStringLiteral("lblPlace"));
    // The width has to stay fixed, because FillLedgers shortens the text to fit it.
    lblPlace->SetAutoSize(false);
    lblPlace->SetBounds(104, 52, 212, 14);
    QPalette grey = lblPlace->palette();
    grey.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    lblPlace->setPalette(grey);

    lblUser = new TLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblUser->SetBounds(24, 79, 70, 14);
    lblUser->SetCaption(QStringLiteral("用户名(&U)："));

    edUser = new TEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->SetBounds(104, 74, 212, 24);
    edUser->SetTabOrder(2);
    edUser->SetText(user);
    lblUser->setBuddy(edUser);

    lblPassword = new TLabel(this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->SetBounds(24, 115, 70, 14);
    lblPassword->SetCaption(QStringLiteral("密码(&P)："));

    edPassword = new TEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->SetBounds(104, 110, 212, 24);
    edPassword->SetTabOrder(3);
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);

    lblMessage = new TLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->SetAutoSize(false);
    lblMessage->SetWordWrap(true);
    lblMessage->SetBounds(24, 144, 292, 48);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblMessage->setPalette(red);

    lblConnection = new TLabel(this);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblConnection->SetAutoSize(false);
    lblConnection->SetBounds(24, 207, 110, 14);
    lblConnection->setPalette(red);

    btnOk = new TBitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetBounds(144, 200, 80, 28);
    btnOk->SetCaption(QStringLiteral("登录"));
    btnOk->SetTabOrder(4);
    // No modal result here: the window may close only once TrySignIn has succeeded.
    btnOk->OnClick = TNotifyEvent::of<&HostLoginDialog::BtnOkClick>(this);

    btnCancel = new TBitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetBounds(236, 200, 80, 28);
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->SetTabOrder(5);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);

    // Runs once lblPlace exists, as it fills that too. OnLedgerChange is not called for this first
    // selection, only for later changes.
    FillLedgers();
    // A list given by --db offers nothing else.
    cbbLedger->SetEnabled(!m_ledgers.fixed());
    btnAddLedger->SetEnabled(!m_ledgers.fixed());
    connect(cbbLedger, &QComboBox::currentIndexChanged, this, &HostLoginDialog::LedgerChanged);

    // One tick a second, the unit in which CountDown counts.
    m_waitTimer->setInterval(1000);
    connect(m_waitTimer, &QTimer::timeout, this, &HostLoginDialog::CountDown);
}

void HostLoginDialog::FillLedgers()
{
    // Clearing and refilling the box changes its index; unblocked, that would call LedgerChanged,
    // which calls this method again and would select the wrong ledger on the way.
    const QSignalBlocker quiet(cbbLedger);
    cbbLedger->Items().Clear();
    // The ledger made by HostLedgers::only has no name, so a fixed text stands in for it.
    for (const HostLedger& ledger : m_ledgers.list())
        cbbLedger->Items().Add(ledger.name.isEmpty() ? QStringLiteral("命令行指定的账套") : ledger.name);
    cbbLedger->SetItemIndex(m_ledgers.selectedIndex());
    // A long path keeps its start and its file name; the whole of it is in
    // the tip.
    const QString place = HostLedgers::placeOf(m_ledgers.selected().setting);
    lblPlace->SetCaption(lblPlace->fontMetrics().elidedText(place, Qt::ElideMiddle, lblPlace->width()));
    lblPlace->setToolTip(place);
}

void HostLoginDialog::LedgerChanged(int index)
{
    // An index outside the list, such as -1, is ignored by select, and FillLedgers then puts the
    // box back on the ledger still selected.
    m_ledgers.select(index);
    FillLedgers();
    // What was said about the previous ledger does not hold for this one. During a wait the
    // countdown text returns with the next tick.
    SetMessage({});
    if (OnLedgerChange)
        OnLedgerChange(m_ledgers.selected().setting);
}

void HostLoginDialog::BtnAddLedgerClick(QObject*)
{
    HostLedgerDialog add(m_ledgers, this);
    if (add.ShowModal() != mrOk)
        return;
    // add has selected the new ledger already; this call brings the box up to date and tells
    // OnLedgerChange, which the blocked signals would not.
    LedgerChanged(m_ledgers.selectedIndex());
    (edUser->Text().isEmpty() ? edUser : edPassword)->setFocus(Qt::OtherFocusReason);
}

void HostLoginDialog::SetMessage(const QString& text)
{
    lblMessage->SetCaption(text);
}

void HostLoginDialog::SetConnectionNotice(const QString& text)
{
    lblConnection->SetCaption(text);
}

// With a name filled in from the last log-in, only the password is left to type, so the focus
// starts there; otherwise it starts at the name. This is done on showing, once the window can be
// made active.
void HostLoginDialog::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    activateWindow();
    (edUser->Text().isEmpty() ? edUser : edPassword)->setFocus(Qt::OtherFocusReason);
}

void HostLoginDialog::keyPressEvent(QKeyEvent* event)
{
    // The edits leave Enter to the window; a push button outside a dialog
    // box does too.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which must not count as a modifier here.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Without this, Enter on a focused 取消 would sign in instead of cancelling.
        if (focusWidget() == btnCancel)
            btnCancel->Click();
        else
            TrySignIn();
        return;
    }
    TForm::keyPressEvent(event);
}

void HostLoginDialog::BtnOkClick(QObject*)
{
    TrySignIn();
}

void HostLoginDialog::TrySignIn()
{
    // Disabling 登录 does not stop Enter, which comes here directly, so the wait is enforced here.
    if (m_waitTimer->isActive())
        return;
    // Only the name is trimmed; blanks in a password may belong to it and are passed on as typed.
    const QString user = edUser->Text().trimmed();
    if (user.isEmpty()) {
        SetMessage(QStringLiteral("请输入用户名。"));
        edUser->setFocus(Qt::OtherFocusReason);
        return;
    }
    SetMessage(QStringLiteral("正在登录…"));
    // Signing in runs inside this call and no paint event is handled until it returns, so the text
    // has to be drawn at once.
    lblMessage->repaint();
    // The lambda limits the busy cursor to the sign-in itself; it is gone before the outcome is
    // handled.
    SignInResult result = [&] {
        const HourGlassCursor busy;
        return m_signIn(m_ledgers.selected().setting, user, edPassword->Text());
    }();

    switch (result.outcome) {
    case SignInResult::Outcome::SignedIn:
        // Stored before the modal result is set, so that it is complete when ShowModal returns.
        m_result = std::move(result);
        SetMessage({});
        SetModalResult(mrOk);
        return;
    case SignInResult::Outcome::WrongCredentials:
        ++m_wrongInARow;
        edPassword->SetText({});
        edPassword->setFocus(Qt::OtherFocusReason);
        SetMessage(QStringLiteral("用户名或密码错误"));
        // The count is kept through a wait, so after one the next wrong password brings another at
        // once. StartWait comes last because its text replaces the one just set.
        if (m_wrongInARow >= kWrongTriesBeforeWait)
            StartWait();
        return;
    case SignInResult::Outcome::NoPassword:
        // Most often the name of the last log-in is still in the window and
        // the password is someone else's: the name is the field to mend.
        edPassword->SetText({});
        edUser->setFocus(Qt::OtherFocusReason);
        edUser->selectAll();
        SetMessage(messageFor(result, user));
        return;
    // The attempt failed for another reason than the password, so the password stays for another
    // try and the count of wrong tries does not rise.
    case SignInResult::Outcome::Failed:
        SetMessage(result.message);
        return;
    }
}

QString HostLoginDialog::messageFor(const SignInResult& result, const QString& user)
{
    // Both texts go in with one arg call, so a "%2" inside the message is not replaced by the user
    // name.
    if (result.outcome == SignInResult::Outcome::NoPassword)
        return QStringLiteral("%1（用户名：%2）").arg(result.message, user);
    return result.message;
}

// The text is shown before the timer starts, as the first tick comes only after a full second.
void HostLoginDialog::StartWait()
{
    m_secondsLeft = int(m_wait.count());
    btnOk->SetEnabled(false);
    ShowWaitMessage();
    m_waitTimer->start();
}

// With a wait of 30 the text starts at 30, the ticks show 29 down to 1, and the thirtieth ends the
// wait. Stopping the timer is what lets TrySignIn work again.
void HostLoginDialog::CountDown()
{
    if (--m_secondsLeft > 0) {
        ShowWaitMessage();
        return;
    }
    m_waitTimer->stop();
    btnOk->SetEnabled(true);
    SetMessage(QStringLiteral("请重新输入用户名和密码。"));
}

void HostLoginDialog::ShowWaitMessage()
{
    SetMessage(QStringLiteral("已连续 %1 次用户名或密码错误，请等待 %2 秒后再试。")
                   .arg(m_wrongInARow)
                   .arg(m_secondsLeft));
}
