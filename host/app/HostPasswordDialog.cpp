/*
 * Asks for a new password twice, and for the old one unless the kind is Reset, then passes them to
 * the function given by the caller. After construction edOld alone tells the kinds apart: it is
 * null for Reset, and showEvent() and Accept() go by that. The dialog ends with mrOk only when the
 * function returned without an error.
 */
#include "host/app/HostPasswordDialog.h"

#include "platform/core/Errors.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Screen.h"

namespace {

// There is no default case, so a compiler can warn of a kind added without a caption; the empty
// return serves only a value outside the enum.
QString captionOf(HostPasswordDialog::Kind kind, const QString& who)
{
    switch (kind) {
    case HostPasswordDialog::Kind::ChangeOwn:
        return QStringLiteral("修改密码 - %1").arg(who);
    case HostPasswordDialog::Kind::ChangeRequired:
        return QStringLiteral("设置新密码 - %1").arg(who);
    case HostPasswordDialog::Kind::Reset:
        return QStringLiteral("重设密码 - %1").arg(who);
    }
    return {};
}

QString noticeOf(HostPasswordDialog::Kind kind)
{
    switch (kind) {
    case HostPasswordDialog::Kind::ChangeOwn:
        return {};
    case HostPasswordDialog::Kind::ChangeRequired:
        return QStringLiteral("您的密码是管理员设置的，请先设置一个只有您自己知道的新密码。");
    case HostPasswordDialog::Kind::Reset:
        return QStringLiteral("此人下次登录时须设置新密码。");
    }
    return {};
}

} // namespace

HostPasswordDialog::HostPasswordDialog(Kind kind, const QString& who, SetFunction set, QWidget* owner)
    : HostEntryForm(owner), edOld(nullptr), m_set(std::move(set))
{
    setObjectName(QStringLiteral("HostPasswordDialog"));
    SetCaption(captionOf(kind, who));

    lblNotice = new TLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->SetAutoSize(false);
    lblNotice->SetWordWrap(true);
    lblNotice->SetBounds(kMargin, 14, kFieldLeft + kFieldWidth - kMargin, 32);
    lblNotice->SetCaption(noticeOf(kind));

    int top = 52;
    // Makes one labelled row and moves `top` down by 36. With the old password the rows start at
    // 52, 88 and 124 and the buttons get 160; for Reset it is 52, 88 and 124.
    const auto field = [this, &top](const char* name, const QString& caption) {
        auto* label = new TLabel(this);
        label->SetBounds(kMargin, top + 5, 96, 14);
        label->SetCaption(caption);
        auto* edit = new TEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->SetBounds(kFieldLeft, top, kFieldWidth, 24);
        edit->setEchoMode(QLineEdit::Password);
        // Lets the access key in the caption move the focus to the edit.
        label->setBuddy(edit);
        top += 36;
        return edit;
    };
    if (kind != Kind::Reset)
        edOld = field("edOld", QStringLiteral("原密码(&O)："));
    edNew = field("edNew", QStringLiteral("新密码(&N)："));
    edAgain = field("edAgain", QStringLiteral("再次输入(&A)："));
    PlaceButtons(top, edAgain);
}

void HostPasswordDialog::showEvent(QShowEvent* event)
{
    HostEntryForm::showEvent(event);
    activateWindow();
    (edOld ? edOld : edNew)->setFocus(Qt::OtherFocusReason);
}

void HostPasswordDialog::Accept()
{
    if (edNew->Text().isEmpty()) {
        SetMessage(QStringLiteral("请输入新密码。"));
        edNew->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Compared exactly, blanks and case included. Only the repetition is cleared, so the first
    // entry need not be typed again.
    if (edNew->Text() != edAgain->Text()) {
        SetMessage(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        edAgain->SetText({});
        edAgain->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        // Ends with the block, also when m_set throws, and so before the message is set.
        const HourGlassCursor busy;
        // The old password is empty for Reset. Only a QlError keeps the dialog open with its
        // message; other exceptions pass on to the caller.
        m_set(edOld ? edOld->Text() : QString(), edNew->Text());
    } catch (const QlError& error) {
        SetMessage(error.message());
        return;
    }
    SetModalResult(mrOk);
}
