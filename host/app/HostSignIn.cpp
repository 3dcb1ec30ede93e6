/*
 * Signs a person in, first directly with the given user and password, then through the log-in
 * dialog if that does not succeed and someone can answer. Both ways use the same attempt function
 * and end in the check for a password the person must replace. An empty result means the person
 * cancelled; a QlError means that signing in cannot go on.
 */
#include "host/app/HostSignIn.h"

#include "host/app/HostLedgers.h"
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
    // The dialog's callback uses this reference; result keeps owning the service until the modal
    // dialog has closed.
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

std::optional<SignInResult> run(HostLedgers& ledgers, const Request& request)
{
    using Outcome = SignInResult::Outcome;
    // prepare, when given, answers the caller's slot for an SQLite file, or null for a server.
    // signIn gets that slot itself, so a file already opened need not be opened again; in the
    // other cases it gets an empty pointer.
    const auto attempt = [&request](const QString& database, const QString& user, const QString& password) {
        std::unique_ptr<SqliteBusinessService> none;
        std::unique_ptr<SqliteBusinessService>* opened
            = request.prepare ? request.prepare(database) : nullptr;
        return signIn({ database, user, password, request.transport }, opened ? *opened : none);
    };
    const QString& user = request.user;
    const QString& password = request.password;
    QString firstMessage;
    // Without anyone to ask, the direct attempt is made even with no user named, since it is the
    // only one.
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
            // An exception becomes a Failed result here, so both kinds of failure take the same
            // path into the dialog.
            result.outcome = Outcome::Failed;
            result.message = error.message();
        }
        if (result.outcome == Outcome::SignedIn) {
            if (!ownPasswordSet(result, request.canAsk))
                return std::nullopt;
            return result;
        }
        if (result.outcome == Outcome::Failed && !canChoose)
            throw QlError(result.message);
        // A Failed outcome has already been thrown by now, as canChoose is false without canAsk;
        // what remains is a refused log-in.
        if (!request.canAsk) {
            const QString variable = QString::fromLatin1(HostOptions::kPasswordVariable);
            throw QlError(password.isEmpty()
                    ? QStringLiteral(
                        "以用户“%1”登录失败：%2。无法显示登录窗口时，请在环境变量 %3 中给出密码。")
                          .arg(who, result.message, variable)
                    : QStringLiteral("以用户“%1”登录失败：%2（密码取自环境变量 %3）。")
                          .arg(who, result.message, variable));
        }
        // A user named without a password is no mistake to report: the dialog then opens with the
        // name filled in and no message.
        if (!password.isEmpty() || result.outcome == Outcome::Failed)
            firstMessage = HostLoginDialog::messageFor(result, who);
    }

    HostLoginDialog dialog(
        [&attempt](const QString& database, const QString& name, const QString& typed) {
            // The dialog receives errors as a Failed result, because an exception must not pass
            // through Qt's event loop.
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
    // Judged from the transport settings, as no connection exists yet; an SQLite ledger gives an
    // empty notice.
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
    SignInResult result = dialog.TakeResult();
    if (!ownPasswordSet(result, request.canAsk))
        return std::nullopt;
    return result;
}

} // namespace HostSignIn
