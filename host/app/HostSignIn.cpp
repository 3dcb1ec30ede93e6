#include "host/app/HostSignIn.h"

#include "host/app/HostLoginDialog.h"
#include "host/app/HostOptions.h"
#include "host/app/HostPasswordDialog.h"
#include "host/app/HostSession.h"
#include "host/service/SignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/Errors.h"

namespace {

// A person whose password an administrator gave sets their own before
// anything else. False when they did not.
bool ownPasswordSet(SignInResult& result, bool canAsk)
{
    StoredBusinessService& service = *result.service;
    if (!service.mustChangePassword())
        return true;
    if (!canAsk)
        throw QlError(QStringLiteral("用户“%1”的密码是管理员设置的，须先在登录窗口中设置新密码才能使用。")
                          .arg(result.userCode));
    HostPasswordDialog dialog(HostPasswordDialog::Kind::ChangeRequired, result.userCode,
        [&service](const QString& oldPassword, const QString& newPassword) {
            service.changePassword(oldPassword, newPassword);
        });
    return dialog.ShowModal() == mrOk;
}

} // namespace

namespace HostSignIn {

std::optional<SignInResult> run(const SignInRequest& request, bool canAsk, const QString& lastUser)
{
    using Outcome = SignInResult::Outcome;
    const QString& database = request.database;
    const QString& user = request.user;
    const QString& password = request.password;
    QString firstMessage;
    if (!user.isEmpty() || !canAsk) {
        // libpq has a default user of its own; SQLite has the host's.
        const QString who
            = user.isEmpty() && !isPostgresSetting(database) ? SqliteBusinessService::kDefaultUser : user;
        SignInResult result = signIn({ database, who, password, request.transport });
        if (result.outcome == Outcome::SignedIn) {
            if (!ownPasswordSet(result, canAsk))
                return std::nullopt;
            return result;
        }
        if (result.outcome == Outcome::Failed)
            throw QlError(result.message);
        if (!canAsk) {
            const QString variable = QString::fromLatin1(HostOptions::kPasswordVariable);
            throw QlError(password.isEmpty()
                    ? QStringLiteral(
                        "以用户“%1”登录失败：%2。无法显示登录窗口时，请在环境变量 %3 中给出密码。")
                          .arg(who, result.message, variable)
                    : QStringLiteral("以用户“%1”登录失败：%2（密码取自环境变量 %3）。")
                          .arg(who, result.message, variable));
        }
        if (!password.isEmpty())
            firstMessage = HostLoginDialog::messageFor(result, who);
    }

    HostLoginDialog dialog(
        [&request](const QString& name, const QString& typed) {
            return signIn({ request.database, name, typed, request.transport });
        },
        user.isEmpty() ? lastUser : user);
    if (isPostgresSetting(database) && !request.transport.encrypted())
        dialog.SetConnectionNotice(HostSession::kUnencryptedNotice);
    if (!firstMessage.isEmpty())
        dialog.SetMessage(firstMessage);
    if (dialog.ShowModal() != mrOk)
        return std::nullopt;
    SignInResult result = dialog.TakeResult();
    if (!ownPasswordSet(result, canAsk))
        return std::nullopt;
    return result;
}

} // namespace HostSignIn
