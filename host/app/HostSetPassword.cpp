/*
 * Sets one SQLite user's password from the command line and reports through the exit code, 0 when
 * it was set and 1 for a refusal or failure told on stderr. The database is resolved as at the
 * host's start, prepared, and only then is the password read, so a file that cannot be opened is
 * reported before anyone types.
 */
#include "host/app/HostSetPassword.h"

#include "host/app/HostOptions.h"
#include "host/app/HostSession.h"
#include "host/service/SignIn.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/Errors.h"
#include "platform/core/Terminal.h"

#include <cstdio>
#include <optional>

namespace {

// The new password, or nothing (and the user told why).
std::optional<QString> readNewPassword()
{
    // A variable that is set but empty still counts as given: the terminal is not asked.
    if (qEnvironmentVariableIsSet(HostOptions::kNewPasswordVariable))
        return qEnvironmentVariable(HostOptions::kNewPasswordVariable);
    QString first;
    QString second;
    if (!ReadHiddenLine(QStringLiteral("新密码："), first)
        || !ReadHiddenLine(QStringLiteral("再次输入新密码："), second)) {
        std::fprintf(stderr, "qlhost: 请在终端中输入新密码，或在环境变量 %s 中给出。\n",
            HostOptions::kNewPasswordVariable);
        return std::nullopt;
    }
    if (first != second) {
        std::fputs("qlhost: 两次输入的密码不一致，密码未改变。\n", stderr);
        return std::nullopt;
    }
    return first;
}

} // namespace

int runSetPassword(const HostOptions& options)
{
    const QString database = HostSession::databaseSetting(options);
    if (isPostgresSetting(database)) {
        std::fputs(
            "qlhost: PostgreSQL 数据库的密码由服务器保管：请在程序中用“系统 → 修改密码”修改自己的密码，"
            "或由管理员在“系统 → 操作员与权限”中重设。\n",
            stderr);
        return 1;
    }
    try {
        const std::unique_ptr<SqliteBusinessService> service = HostSession::prepareSqliteDatabase(database);
        // Giving up here leaves a database that was just created in place, with its demo data.
        const std::optional<QString> password = readNewPassword();
        if (!password)
            return 1;
        service->setPassword(options.setPasswordUser, *password);
    } catch (const QlError& error) {
        std::fprintf(stderr, "qlhost: %s\n", qUtf8Printable(error.message()));
        return 1;
    }
    std::fprintf(stdout, "qlhost: 已设置用户“%s”的密码。\n", qUtf8Printable(options.setPasswordUser));
    return 0;
}
