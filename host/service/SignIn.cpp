/*
 * Picks the PostgreSQL or the SQLite sign-in by the form of the database setting. On SQLite a
 * service is opened on the file, or taken from the caller, and authenticates the name and
 * password; only after that is it given its current user and moved into the result. A QlError
 * raised on this path becomes a Failed result with its message.
 */
#include "host/service/SignIn.h"

#include "host/service/postgres/PgSignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// Stays outside the unnamed namespace: the extern declaration in the header gives this constant
// external linkage.
const QString kNoPasswordMessage = QStringLiteral("此用户未设置密码，请留空");

namespace {

const QString kWrongCredentials = QStringLiteral("用户名或密码错误");

SignInResult wrongCredentials()
{
    SignInResult result;
    result.outcome = SignInResult::Outcome::WrongCredentials;
    result.message = kWrongCredentials;
    return result;
}

SignInResult noPassword()
{
    SignInResult result;
    result.outcome = SignInResult::Outcome::NoPassword;
    result.message = kNoPasswordMessage;
    return result;
}

SignInResult failed(const QString& message)
{
    SignInResult result;
    result.outcome = SignInResult::Outcome::Failed;
    result.message = message;
    return result;
}

// Signs the user in on a service open on the file; a signed-in result takes
// the service.
SignInResult signInOn(std::unique_ptr<SqliteBusinessService>& service, const SignInRequest& request)
{
    // An empty name gets the same answer as a wrong password, without asking the service.
    if (request.user.isEmpty())
        return wrongCredentials();
    try {
        using Answer = SqliteBusinessService::Authentication::Answer;
        const auto [answer, code] = service->authenticate(request.user, request.password);
        if (answer == Answer::NoPassword)
            return noPassword();
        if (answer == Answer::Refused)
            return wrongCredentials();
        // This answer and the next are Failed, not WrongCredentials, so that the message can give
        // the reason.
        if (answer == Answer::Disabled)
            return failed(disabledMessage(request.user));
        if (answer == Answer::NoView)
            return failed(noViewMessage(request.user));
        // Uses the code that authenticate returned, not the name as typed. It must come before the
        // move below, which leaves `service` null.
        service->setCurrentUser(code);
        SignInResult result;
        result.outcome = SignInResult::Outcome::SignedIn;
        result.userCode = code;
        result.service = std::move(service);
        return result;
    } catch (const QlError& error) {
        // The service has not been moved yet, so the caller still holds it for another try.
        return failed(error.message());
    }
}

SignInResult signInSqlite(const SignInRequest& request)
{
    // Opening a missing file would make an empty database in its place.
    if (!QFileInfo(request.database).isFile())
        return failed(
            QStringLiteral("数据库文件 %1 不存在。").arg(QDir::toNativeSeparators(request.database)));
    std::unique_ptr<SqliteBusinessService> service;
    try {
        service = std::make_unique<SqliteBusinessService>(request.database, request.user);
    } catch (const QlError& error) {
        return failed(error.message());
    }
    // Unless the result took the service, it is destroyed on return and the next try opens the
    // file again.
    return signInOn(service, request);
}

} // namespace

QString disabledMessage(const QString& user)
{
    return QStringLiteral("用户「%1」已停用，请联系管理员").arg(user);
}

QString noViewMessage(const QString& user)
{
    return QStringLiteral("用户「%1」没有查看本数据库的权限，请联系管理员").arg(user);
}

QString foldedUserName(const QString& user)
{
    QString folded = user;
    // Changes A to Z alone, so "Émile" keeps its "É"; a general lower-casing would fold that too.
    for (QChar& c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

bool isPostgresSetting(const QString& database)
{
    // Only letters and underscores may stand before the "=": "host=db" matches, while "./a=b.db"
    // and "C:/a=b.db" fail at the dot and the colon and count as files.
    static const QRegularExpression keyValue(QStringLiteral("^\\s*[A-Za-z_]+\\s*="));
    return database.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || database.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive)
        || keyValue.match(database).hasMatch();
}

SignInResult signIn(const SignInRequest& request)
{
    return isPostgresSetting(request.database) ? signInPostgres(request) : signInSqlite(request);
}

SignInResult signIn(const SignInRequest& request, std::unique_ptr<SqliteBusinessService>& opened)
{
    // With an opened service the request's database setting is not looked at, so the service must
    // belong to that same file. After a success `opened` is null, and a further call goes by the
    // setting.
    return opened ? signInOn(opened, request) : signIn(request);
}
