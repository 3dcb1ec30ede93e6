// qlserver-setup [--demo] DBNAME: prepares a business database on a
// PostgreSQL server, as the administrator libpq's environment names (PGHOST,
// PGPORT, PGUSER, ...): brings the schema and the group roles up to date
// and, with --demo, fills a new database with the demo data and its users
// admin and lihua, whose password comes from QL_DEMO_PASSWORD. Run by
// scripts/setup-server.sh, which creates the database first.
#include "host/service/BusinessRules.h"
#include "host/service/postgres/PgAdministration.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        say(QStringLiteral("用法：qlserver-setup [--demo] 数据库名"));
        return 2;
    }
    const QString password = qEnvironmentVariable("QL_DEMO_PASSWORD");
    if (demo && password.isEmpty()) {
        say(QStringLiteral("请在环境变量 QL_DEMO_PASSWORD 中给出演示用户的密码"));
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
            PgAdministration(db).createDemoData(password);
            say(QStringLiteral("已写入演示数据，用户 admin（全部权限）和 lihua（不能删除）"));
        }
    } catch (const QlError& error) {
        say(error.message());
        return 1;
    }
    return 0;
}
