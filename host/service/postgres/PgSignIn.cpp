/*
 * Connects, builds the service over that connection and turns the errors caught on the way into an
 * outcome and a message, using the `failure` the connection filled in to tell a refused log-in
 * from the rest.
 */
#include "host/service/postgres/PgSignIn.h"

#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgConnection.h"

SignInResult signInPostgres(const SignInRequest& request)
{
    SignInResult result;
    // Stays Other when an error comes before the connection has set it.
    PgConnectFailure failure = PgConnectFailure::Other;
    try {
        auto connection
            = std::make_unique<PgConnection>(request.database, request.user, request.password, &failure);
        auto service = std::make_unique<PgBusinessService>(std::move(connection));
        // Read before the move below empties `service`.
        result.userCode = service->currentUser();
        result.service = std::move(service);
        result.outcome = SignInResult::Outcome::SignedIn;
    } catch (const StorageError& error) {
        result.outcome = failure == PgConnectFailure::WrongCredentials
            ? SignInResult::Outcome::WrongCredentials
            : SignInResult::Outcome::Failed;
        // A role outside ql_view connects, then gets NoRight when the schema check reads
        // ql_schema_version; `failure` is None by then, so the outcome is Failed.
        if (result.outcome == SignInResult::Outcome::WrongCredentials)
            result.message = QStringLiteral("用户名或密码错误");
        else if (error.kind() == StorageError::Kind::NoRight)
            result.message
                = QStringLiteral("用户「%1」没有查看本数据库的权限（不在 ql_view 组中），请联系管理员")
                      .arg(request.user);
        else
            result.message = error.message();
    } catch (const QlError& error) {
        if (failure == PgConnectFailure::WrongCredentials) {
            result.outcome = SignInResult::Outcome::WrongCredentials;
            result.message = QStringLiteral("用户名或密码错误");
        } else {
            result.outcome = SignInResult::Outcome::Failed;
            result.message = error.message();
        }
    }
    return result;
}
