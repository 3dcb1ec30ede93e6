// qlserver-setup [--demo [--reset-roles]] DBNAME: prepares a business
// database on a PostgreSQL server, as the administrator libpq's environment
// names (PGHOST, PGPORT, PGUSER, ...): brings the schema and the group roles
// up to date and, with --demo, fills a new database with the demo data and
// its users admin (who administers the people, in the group ql_admin) and
// lihua. Each gets a password of their own, from
// QL_DEMO_ADMIN_PASSWORD and QL_DEMO_LIHUA_PASSWORD, or made here and shown
// once. A login role of that name that exists already is left as it is
// unless --reset-roles is given; a superuser's, or one that may create
// roles, is never touched. Run by scripts/setup-server.sh, which creates the
// database first.
#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    const bool resetRoles = args.removeAll(QStringLiteral("--reset-roles")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')) || (resetRoles && !demo)) {
        say(QStringLiteral("用法：qlserver-setup [--demo [--reset-roles]] 数据库名"));
        return 2;
    }
    QString error;
    const DemoPasswords passwords = demo ? demoPasswords(error) : DemoPasswords();
    if (!error.isEmpty()) {
        say(error);
        return 2;
    }
    try {
        PgConnection db(databaseSetting(args.first()), QString(), QString());
        const int found = PgSchema::upgrade(db);
        say(found == PgSchema::kCurrentVersion ? QStringLiteral("数据库结构已是版本 %1").arg(found)
                                               : QStringLiteral("数据库结构已从版本 %1 升级到 %2")
                                                     .arg(found)
                                                     .arg(PgSchema::kCurrentVersion));
        if (demo) {
            const auto roles = PgAdministration(db).createDemoData(
                [&passwords](const QString& user) { return passwords.byUser.value(user); },
                resetRoles ? PgAdministration::ExistingRole::Reset : PgAdministration::ExistingRole::Keep);
            say(QStringLiteral("已写入演示数据，用户 admin（全部权限，可管理操作员）和 lihua（不能删除）"));
            reportRoles(roles, passwords);
        }
    } catch (const QlError& error) {
        say(error.message());
        return 1;
    }
    return 0;
}
