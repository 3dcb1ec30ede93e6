#include "host/app/HostSignIn.h"

#include "host/app/HostLedgers.h"
#include "host/app/HostLoginDialog.h"
#include "host/app/HostOptions.h"
#include "host/app/HostSession.h"
#include "host/service/SignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/Errors.h"

namespace HostSignIn {

std::optional<SignInResult> run(HostLedgers& ledgers, const Request& request)
{
    using Outcome = SignInResult::Outcome;
    const auto attempt = [&request](const QString& database, const QString& user, const QString& password) {
        if (request.prepare)
            request.prepare(database);
        return signIn({ database, user, password, request.transport });
    };
    const QString& user = request.user;
    const QString& password = request.password;
    QString firstMessage;
    if (!user.isEmpty() || !request.canAsk) {
        const QString database = ledgers.selected().setting;
        // libpq has a default user of its own; SQLite has the host's.
        const QString who
            = user.isEmpty() && !isPostgresSetting(database) ? SqliteBusinessService::kDefaultUser : user;
        // Where the person can pick another ledger, a ledger that fails is
        // said in the dialog.
        const bool canChoose = request.canAsk && !ledgers.fixed();
        SignInResult result;
        try {
            result = attempt(database, who, password);
        } catch (const QlError& error) {
            if (!canChoose)
                throw;
            result.outcome = Outcome::Failed;
            result.message = error.message();
        }
        if (result.outcome == Outcome::SignedIn)
            return result;
        if (result.outcome == Outcome::Failed && !canChoose)
            throw QlError(result.message);
        if (!request.canAsk) {
            const QString variable = QString::fromLatin1(HostOptions::kPasswordVariable);
            throw QlError(password.isEmpty()
                    ? QStringLiteral(
                        "以用户“%1”登录失败：%2。无法显示登录窗口时，请在环境变量 %3 中给出密码。")
                          .arg(who, result.message, variable)
                    : QStringLiteral("以用户“%1”登录失败：%2（密码取自环境变量 %3）。")
                          .arg(who, result.message, variable));
        }
        if (!password.isEmpty() || result.outcome == Outcome::Failed)
            firstMessage = HostLoginDialog::messageFor(result, who);
    }

    HostLoginDialog dialog(
        [&attempt](const QString& database, const QString& name, const QString& typed) {
            try {
                return attempt(database, name, typed);
            } catch (const QlError& error) {
                SignInResult failed;
                failed.outcome = Outcome::Failed;
                failed.message = error.message();
                return failed;
            }
        },
        user.isEmpty() ? request.lastUser : user, ledgers);
    const auto noticeFor = [&request](const QString& database) {
        return isPostgresSetting(database) && !request.transport.encrypted() ? HostSession::kUnencryptedNotice
                                                                             : QString();
    };
    dialog.SetConnectionNotice(noticeFor(ledgers.selected().setting));
    dialog.OnLedgerChange
        = [&dialog, &noticeFor](const QString& database) { dialog.SetConnectionNotice(noticeFor(database)); };
    if (!firstMessage.isEmpty())
        dialog.SetMessage(firstMessage);
    if (dialog.ShowModal() != mrOk)
        return std::nullopt;
    return dialog.TakeResult();
}

} // namespace HostSignIn
