#include "host/app/HostSignIn.h"

#include "host/app/HostLoginDialog.h"
#include "host/app/HostOptions.h"
#include "host/app/HostSession.h"
#include "host/service/SignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/Errors.h"

namespace HostSignIn {

std::optional<SignInResult> run(const SignInRequest& request, bool canAsk, const QString& lastUser,
    std::unique_ptr<SqliteBusinessService> opened)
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
        SignInResult result = signIn({ database, who, password, request.transport }, opened);
        if (result.outcome == Outcome::SignedIn)
            return result;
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
        [&request, &opened](const QString& name, const QString& typed) {
            return signIn({ request.database, name, typed, request.transport }, opened);
        },
        user.isEmpty() ? lastUser : user);
    if (isPostgresSetting(database) && !request.transport.encrypted())
        dialog.SetConnectionNotice(HostSession::kUnencryptedNotice);
    if (!firstMessage.isEmpty())
        dialog.SetMessage(firstMessage);
    if (dialog.ShowModal() != mrOk)
        return std::nullopt;
    return dialog.TakeResult();
}

} // namespace HostSignIn
