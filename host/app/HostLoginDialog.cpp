#include "host/app/HostLoginDialog.h"

#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Screen.h"

#include <QKeyEvent>
#include <QTimer>

HostLoginDialog::HostLoginDialog(
    SignInFunction signIn, const QString& user, std::chrono::seconds wait, QWidget* owner)
    : TForm(owner), m_signIn(std::move(signIn)), m_wait(wait), m_waitTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("HostLoginDialog"));
    SetCaption(QStringLiteral("用户登录 - 财务核算系统"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(340);
    SetClientHeight(192);

    lblUser = new TLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblUser->SetBounds(24, 27, 70, 14);
    lblUser->SetCaption(QStringLiteral("用户名(&U)："));

    edUser = new TEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->SetBounds(104, 22, 212, 24);
    edUser->SetTabOrder(0);
    edUser->SetText(user);
    lblUser->setBuddy(edUser);

    lblPassword = new TLabel(this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    lblPassword->SetBounds(24, 63, 70, 14);
    lblPassword->SetCaption(QStringLiteral("密码(&P)："));

    edPassword = new TEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->SetBounds(104, 58, 212, 24);
    edPassword->SetTabOrder(1);
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);

    lblMessage = new TLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->SetAutoSize(false);
    lblMessage->SetWordWrap(true);
    lblMessage->SetBounds(24, 92, 292, 48);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblMessage->setPalette(red);

    lblConnection = new TLabel(this);
    lblConnection->setObjectName(QStringLiteral("lblConnection"));
    lblConnection->SetAutoSize(false);
    lblConnection->SetBounds(24, 155, 110, 14);
    lblConnection->setPalette(red);

    btnOk = new TBitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetBounds(144, 148, 80, 28);
    btnOk->SetCaption(QStringLiteral("登录"));
    btnOk->SetTabOrder(2);
    btnOk->OnClick = TNotifyEvent::of<&HostLoginDialog::BtnOkClick>(this);

    btnCancel = new TBitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetBounds(236, 148, 80, 28);
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->SetTabOrder(3);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);

    m_waitTimer->setInterval(1000);
    connect(m_waitTimer, &QTimer::timeout, this, &HostLoginDialog::CountDown);
}

void HostLoginDialog::SetMessage(const QString& text)
{
    lblMessage->SetCaption(text);
}

void HostLoginDialog::SetConnectionNotice(const QString& text)
{
    lblConnection->SetCaption(text);
}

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
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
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
    if (m_waitTimer->isActive())
        return;
    const QString user = edUser->Text().trimmed();
    if (user.isEmpty()) {
        SetMessage(QStringLiteral("请输入用户名。"));
        edUser->setFocus(Qt::OtherFocusReason);
        return;
    }
    SetMessage(QStringLiteral("正在登录…"));
    lblMessage->repaint();
    SignInResult result = [&] {
        const HourGlassCursor busy;
        return m_signIn(user, edPassword->Text());
    }();

    switch (result.outcome) {
    case SignInResult::Outcome::SignedIn:
        m_result = std::move(result);
        SetMessage({});
        SetModalResult(mrOk);
        return;
    case SignInResult::Outcome::WrongCredentials:
        ++m_wrongInARow;
        edPassword->SetText({});
        edPassword->setFocus(Qt::OtherFocusReason);
        SetMessage(QStringLiteral("用户名或密码错误"));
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
    case SignInResult::Outcome::Failed:
        SetMessage(result.message);
        return;
    }
}

QString HostLoginDialog::messageFor(const SignInResult& result, const QString& user)
{
    if (result.outcome == SignInResult::Outcome::NoPassword)
        return QStringLiteral("%1（用户名：%2）").arg(result.message, user);
    return result.message;
}

void HostLoginDialog::StartWait()
{
    m_secondsLeft = int(m_wait.count());
    btnOk->SetEnabled(false);
    ShowWaitMessage();
    m_waitTimer->start();
}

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
