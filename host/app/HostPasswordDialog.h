#pragma once

#include "host/app/HostEntryForm.h"

#include <functional>

class TEdit;

// A new password, typed twice and never shown: 修改密码 (a person's own,
// with the old one first), the change a person must make at sign-in after
// an administrator gave the password, and an administrator's 重设密码 of
// someone else's (no old one). 确定 hands the passwords to the function it
// is given, which raises a QlError with what to mend (a wrong old password,
// the database's refusal); the window then stays open and says it.
class HostPasswordDialog : public HostEntryForm
{
    Q_OBJECT
public:
    enum class Kind { ChangeOwn, ChangeRequired, Reset };
    using SetFunction = std::function<void(const QString& oldPassword, const QString& newPassword)>;

    // `who` names the person whose password it is.
    HostPasswordDialog(Kind kind, const QString& who, SetFunction set, QWidget* owner = nullptr);

    TLabel* lblNotice;
    TEdit* edOld; // none for Reset
    TEdit* edNew;
    TEdit* edAgain;

protected:
    void showEvent(QShowEvent* event) override;
    void Accept() override;

private:
    SetFunction m_set;
};
