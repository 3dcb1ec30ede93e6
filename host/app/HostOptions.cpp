#include "host/app/HostOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

struct HostParser
{
    QCommandLineParser parser;
    QCommandLineOption db { QStringLiteral("db"),
        QStringLiteral("业务数据库：SQLite 文件，或 PostgreSQL 连接（postgresql://主机/库名 或 "
                       "libpq 的 key=value 串）；缺省为 qlhost.ini 的 [Database] Setting，"
                       "再缺省为用户数据目录中的演示数据库"),
        QStringLiteral("DB") };
    QCommandLineOption user { QStringLiteral("user"),
        QStringLiteral("以该用户登录：登录窗口中预先填入此用户名；用户有密码时，密码取自 QL_PASSWORD，"
                       "没有时在登录窗口中输入"),
        QStringLiteral("NAME") };
    QCommandLineOption setPassword { QStringLiteral("set-password"),
        QStringLiteral(
            "设置该用户的登录密码后退出：新密码取自 QL_NEW_PASSWORD，没有时在终端中输入（不回显）"),
        QStringLiteral("USER") };
    QCommandLineOption screenshot { QStringLiteral("screenshot"),
        QStringLiteral("打开科目筛选维护，将窗口画面保存为 PNG 图片后退出"), QStringLiteral("FILE") };
    QCommandLineOption help { QStringList { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("显示本帮助") };
    QCommandLineOption version { QStringLiteral("version"), QStringLiteral("显示程序版本后退出") };

    HostParser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "qlhost：财务核算系统宿主程序\n"
            "\n"
            "环境变量：\n"
            "  QL_PASSWORD      --user 所给用户的密码，供脚本与 --screenshot 使用，免去登录窗口\n"
            "  QL_NEW_PASSWORD  --set-password 所设的新密码"));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({ db, user, screenshot, setPassword, help, version });
    }
};

} // namespace

HostOptions HostOptions::parse(const QStringList& arguments)
{
    HostParser p;
    HostOptions options;
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    if (!p.parser.positionalArguments().isEmpty()) {
        options.error
            = QStringLiteral("Unexpected argument '%1'.").arg(p.parser.positionalArguments().first());
        return options;
    }
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    options.database = p.parser.value(p.db);
    options.user = p.parser.value(p.user);
    options.screenshot = p.parser.value(p.screenshot);
    options.setPasswordUser = p.parser.value(p.setPassword);
    // An option given with an empty value ("--db=") would silently fall back
    // to the default, which is not what the user asked for.
    for (const QCommandLineOption* option : { &p.db, &p.user, &p.screenshot, &p.setPassword }) {
        if (p.parser.isSet(*option) && p.parser.value(*option).trimmed().isEmpty()) {
            options.error = QStringLiteral("Option '%1' needs a value.").arg(option->names().first());
            return options;
        }
    }
    if (!options.setPasswordUser.isEmpty() && !options.screenshot.isEmpty())
        options.error = QStringLiteral("Options '--set-password' and '--screenshot' cannot be combined.");
    return options;
}

QString HostOptions::helpText()
{
    HostParser p;
    return p.parser.helpText();
}
