/*
 * Turns a sign-in request into a service on a connection of its own, or into a refusal with an
 * outcome and a message for the user. Connecting comes first, then the service takes the
 * connection over. A QlError from either step goes to `refused`, together with the failure kind
 * passed out through a pointer; exceptions of other types reach the caller.
 */
#include "host/service/postgres/PgSignIn.h"

#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgConnection.h"

namespace {

SignInResult refused(PgConnectFailure failure, const QlError& error, const QString& user)
{
    SignInResult result;
    switch (failure) {
    case PgConnectFailure::WrongCredentials:
        result.outcome = SignInResult::Outcome::WrongCredentials;
        result.message = QStringLiteral("用户名或密码错误");
        return result;
    case PgConnectFailure::NoPassword:
        result.outcome = SignInResult::Outcome::NoPassword;
        result.message = kNoPasswordMessage;
        return result;
    case PgConnectFailure::None:
    case PgConnectFailure::Other:
        break;
    }
    result.outcome = SignInResult::Outcome::Failed;
    // The server tells a role without LOGIN only after its password passed.
    if (failure == PgConnectFailure::Other
        && error.message().contains(QLatin1String("is not permitted to log in"))) {
        result.message = disabledMessage(user);
        return result;
    }
    // Only an error of kind NoRight names the ql_view group; any other keeps its own message.
    const auto* storage = dynamic_cast<const StorageError*>(&error);
    result.message = storage && storage->kind() == StorageError::Kind::NoRight
        ? QStringLiteral("用户「%1」没有查看本数据库的权限（不在 ql_view 组中），请联系管理员").arg(user)
        : error.message();
    return result;
}

} // namespace

SignInResult signInPostgres(const SignInRequest& request)
{
    // Declared outside the try so that the handler can read it. As Other, an error raised before
    // it is set takes the general path of `refused`.
    PgConnectFailure failure = PgConnectFailure::Other;
    try {
        auto connection = std::make_unique<PgConnection>(
            request.database, foldedUserName(request.user), request.password, &failure, request.transport);
        auto service = std::make_unique<PgBusinessService>(std::move(connection));
        SignInResult result;
        // Read before the move below, which leaves `service` null.
        result.userCode = service->currentUser();
        result.service = std::move(service);
        result.outcome = SignInResult::Outcome::SignedIn;
        return result;
    } catch (const QlError& error) {
        return refused(failure, error, request.user);
    }
}
