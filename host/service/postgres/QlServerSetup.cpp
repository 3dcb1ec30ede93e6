// qlserver-setup [--demo | --from FILE] [--reset-roles] DBNAME: prepares a
// business database on a PostgreSQL server, as the administrator libpq's
// environment names (PGHOST, PGPORT, PGUSER, ...): brings the schema and the
// group roles up to date and, with --demo, fills a new database with the
// demo data and its users admin (who administers the people, in the group
// ql_admin) and lihua. Each gets a password of their own,
// from QL_DEMO_ADMIN_PASSWORD and QL_DEMO_LIHUA_PASSWORD, or made here and
// shown once. With --from it moves the ledger of the business database file
// FILE into a new database instead, its users as login roles without a
// password. A login role of that name that exists already is left as it is
// unless --reset-roles is given; a superuser's, or one that may create
// roles, is never touched. Run by scripts/setup-server.sh, which creates the
// database first.
#include "host/service/BusinessRules.h"
#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgLedgerMove.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/sqlite/ServiceDatabaseFile.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

using RoleChange = PgAdministration::RoleChange;

// The database name as a libpq key=value string, quoted so that no
// character of it can add a key of its own.
QString databaseSetting(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("dbname='%1'").arg(quoted);
}

void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
}

// 16 characters of 57 that are not mistaken for one another (no 0/O, 1/l/I):
// over 90 bits from the system's random source.
QString madePassword()
{
    static const QLatin1StringView kAlphabet("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 16; ++i)
        password += kAlphabet[qsizetype(QRandomGenerator::system()->bounded(quint32(kAlphabet.size())))];
    return password;
}

// The demo people's passwords: each from its variable, or made here.
struct DemoPasswords
{
    QMap<QString, QString> byUser;
    QMap<QString, bool> made;
};

const std::pair<const char*, const char*> kDemoPeople[]
    = { { "admin", "QL_DEMO_ADMIN_PASSWORD" }, { "lihua", "QL_DEMO_LIHUA_PASSWORD" } };

// Empty `error` when the passwords are fit to use.
DemoPasswords demoPasswords(QString& error)
{
    DemoPasswords passwords;
    if (qEnvironmentVariableIsSet("QL_DEMO_PASSWORD")) {
        error = QStringLiteral(
            "QL_DEMO_PASSWORD 会给两位演示用户同一个密码，已不再使用：请分别在 "
            "QL_DEMO_ADMIN_PASSWORD 和 QL_DEMO_LIHUA_PASSWORD 中给出，或都不给，由本程序生成");
        return passwords;
    }
    for (const auto& [user, variable] : kDemoPeople) {
        const QString given = qEnvironmentVariable(variable);
        passwords.byUser[QString::fromLatin1(user)] = given.isEmpty() ? madePassword() : given;
        passwords.made[QString::fromLatin1(user)] = given.isEmpty();
    }
    if (passwords.byUser.value(QStringLiteral("admin")) == passwords.byUser.value(QStringLiteral("lihua")))
        error = QStringLiteral("两位演示用户的密码不能相同：管理员的密码不应为其他用户所知");
    return passwords;
}

void reportRoles(const QList<std::pair<QString, RoleChange>>& roles, const DemoPasswords& passwords)
{
    for (const auto& [user, change] : roles) {
        if (change == RoleChange::Kept) {
            say(QStringLiteral("角色 %1 已存在，其密码、属性与所属组均未改动（加 --reset-roles 可重设）")
                    .arg(user));
            continue;
        }
        const QString what
            = change == RoleChange::Created ? QStringLiteral("已建立") : QStringLiteral("已重设");
        // A made password goes to the standard output, the rest to the error
        // output, each line as it comes.
        if (passwords.made.value(user)) {
            std::printf("%s\n",
                qUtf8Printable(QStringLiteral("%1登录角色 %2，密码：%3（只显示这一次，请转交本人）")
                                   .arg(what, user, passwords.byUser.value(user))));
            std::fflush(stdout);
        } else {
            say(QStringLiteral("%1登录角色 %2，密码取自环境变量").arg(what, user));
        }
    }
}

QString grantText(int grant)
{
    if (grant < 0)
        return QStringLiteral("无（不在 ql_view 组中）");
    QStringList rights { QStringLiteral("查看") };
    if (grant & 1)
        rights.append(QStringLiteral("新建与编辑"));
    if (grant & 2)
        rights.append(QStringLiteral("删除"));
    return rights.join(QStringLiteral("、"));
}

void reportMove(const PgLedgerMove::Outcome& outcome, const QString& file, const QString& database)
{
    say(QStringLiteral("核对本机文件与服务器上的每张表（行数与 SHA-256 校验和）："));
    for (const PgLedgerMove::TableCheck& check : outcome.checks) {
        const QString digests = check.sourceDigest == check.targetDigest
            ? QStringLiteral("校验和均为 %1").arg(QString::fromLatin1(check.sourceDigest))
            : QStringLiteral("校验和 本机 %1，服务器 %2")
                  .arg(QString::fromLatin1(check.sourceDigest), QString::fromLatin1(check.targetDigest));
        say(QStringLiteral("  %1（%2）：本机 %3 行，服务器 %4 行，%5，%6")
                .arg(check.caption, check.table)
                .arg(check.sourceRows)
                .arg(check.targetRows)
                .arg(digests, check.matches() ? QStringLiteral("一致") : QStringLiteral("不一致")));
    }
    if (!outcome.moved) {
        say(QStringLiteral("核对不一致，迁移已全部撤销，数据库 %1 中未留下任何数据").arg(database));
        return;
    }
    QStringList withoutPassword;
    for (const PgLedgerMove::MovedUser& user : outcome.users) {
        const QString renamed = user.code == user.role
            ? QString()
            : QStringLiteral("（本机用户代码 %1，登录时不分大小写）").arg(user.code);
        switch (user.change) {
        case RoleChange::Created:
            say(QStringLiteral("已建立登录角色 %1%2：%3，权限：%4，尚无密码")
                    .arg(user.role, renamed, user.name, grantText(user.serverGrant)));
            withoutPassword.append(user.role);
            break;
        case RoleChange::Reset:
            say(QStringLiteral("已按本机账套重设登录角色 %1%2 的权限：%3，其密码未改动")
                    .arg(user.role, renamed, grantText(user.serverGrant)));
            break;
        case RoleChange::Kept:
            say(QStringLiteral(
                "角色 %1%2 已存在，其密码、属性与所属组均未改动（加 --reset-roles 可按本机账套重设）%3")
                    .arg(user.role, renamed,
                        user.serverGrant == user.grant
                            ? QString()
                            : QStringLiteral("；注意：其在服务器上的权限为「%1」，本机账套中为「%2」")
                                  .arg(grantText(user.serverGrant), grantText(user.grant))));
            break;
        }
    }
    say(QStringLiteral("已将「%1」迁入数据库 %2").arg(QDir::toNativeSeparators(file), database));
    if (!withoutPassword.isEmpty())
        say(QStringLiteral(
            "用户 %1 尚无密码，须先为其设置密码才能登录（本机文件中的密码无法迁移），例如：psql -d "
            "%2 -c '\\password %3'")
                .arg(withoutPassword.join(QStringLiteral("、")), database, withoutPassword.first()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool resetRoles = args.removeAll(QStringLiteral("--reset-roles")) > 0;
    QString from;
    if (const qsizetype at = args.indexOf(QStringLiteral("--from")); at >= 0 && at + 1 < args.size()) {
        from = args.takeAt(at + 1);
        args.removeAt(at);
    }
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))
        || (resetRoles && !demo && from.isEmpty()) || (demo && !from.isEmpty())) {
        say(QStringLiteral("用法：qlserver-setup [--demo | --from 账套文件] [--reset-roles] 数据库名"));
        return 2;
    }
    const auto existing
        = resetRoles ? PgAdministration::ExistingRole::Reset : PgAdministration::ExistingRole::Keep;
    QString error;
    const DemoPasswords passwords = demo ? demoPasswords(error) : DemoPasswords();
    if (!error.isEmpty()) {
        say(error);
        return 2;
    }
    try {
        // The administrator's run waits for the locks it needs, as long as
        // they are held; it says so where it waits for another set-up.
        PgConnection::setTimeouts({ 0, 0 });
        PgConnection db(databaseSetting(args.first()), QString(), QString());
        const int found = PgSchema::upgrade(db, PgSchema::kCurrentVersion, say);
        say(found == PgSchema::kCurrentVersion ? QStringLiteral("数据库结构已是版本 %1").arg(found)
                                               : QStringLiteral("数据库结构已从版本 %1 升级到 %2")
                                                     .arg(found)
                                                     .arg(PgSchema::kCurrentVersion));
        // Rows written before the rules were the schema's keep them from
        // holding for every row; the administrator hears which.
        if (const QString report = BusinessRules::violationNotice(PgSchema::violations(db));
            !report.isEmpty())
            say(report
                + QStringLiteral("\n修改后请再次运行 scripts/setup-server.sh，这些规则即对全部数据生效。"));
        if (demo) {
            const auto roles = PgAdministration(db).createDemoData(
                [&passwords](const QString& user) { return passwords.byUser.value(user); }, existing);
            say(QStringLiteral("已写入演示数据，用户 admin（全部权限，可管理操作员）和 lihua（不能删除）"));
            reportRoles(roles, passwords);
        }
        if (!from.isEmpty()) {
            const std::unique_ptr<SqliteDatabase> ledger = ServiceDatabaseFile::openToRead(from);
            say(QStringLiteral("正在将「%1」迁入数据库 %2……")
                    .arg(QDir::toNativeSeparators(from), args.first()));
            const PgLedgerMove::Outcome outcome = PgLedgerMove(*ledger, db, say).run(existing);
            reportMove(outcome, from, args.first());
            if (!outcome.moved)
                return 1;
        }
    } catch (const QlError& error) {
        say(error.message());
        return 1;
    }
    return 0;
}
