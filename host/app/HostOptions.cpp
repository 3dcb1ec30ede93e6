/*
 * Turns the command line into a HostOptions and checks that the options fit together. HostParser
 * declares the options once for both parse() and helpText(), so the help lists just what is
 * accepted. parse() copies the values into plain fields and then looks for contradictions, storing
 * the first fault it meets in `error`. The caller must look at `error` before using the other
 * fields, because they may be filled even when it is set.
 */
#include "host/app/HostOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// The Qt parser together with its option objects, which serve later as keys for isSet() and
// value(). An option declared here must also be listed in addOptions() below, or the parser
// rejects it as unknown.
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
    QCommandLineOption at { QStringLiteral("at"),
        QStringLiteral("与 --screenshot 同用：first-screen "
                       "在列表显示出第一屏时即保存；complete（缺省）在列表全部载入后保存"),
        QStringLiteral("WHEN") };
    QCommandLineOption exportFile { QStringLiteral("export"),
        QStringLiteral("将科目筛选维护的记录导出到该文件后退出：扩展名为 .csv 时为 CSV 文件，否则为 Excel "
                       "工作簿"),
        QStringLiteral("FILE") };
    QCommandLineOption category { QStringLiteral("category"),
        QStringLiteral("与 --export 同用：只导出编号为 N 的业务类别；缺省导出全部业务类别"),
        QStringLiteral("N") };
    QCommandLineOption importFile { QStringLiteral("import"),
        QStringLiteral("将该文件（Excel 工作簿或 CSV 文件，格式见“导入说明”）中的记录导入科目筛选维护后退出，"
                       "并列出导入结果；退出码：0 全部导入或已存在，1 有行失败，2 文件无法导入"),
        QStringLiteral("FILE") };
    QCommandLineOption dryRun { QStringLiteral("dry-run"),
        QStringLiteral("与 --import 同用：只检查各行并列出结果，不导入") };
    // An ordinary option with two names: parsing only records it, and printing helpText() is left
    // to the caller.
    QCommandLineOption help { QStringList { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("显示本帮助") };
    QCommandLineOption version { QStringLiteral("version"), QStringLiteral("显示程序版本后退出") };

    HostParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("qlhost：财务核算系统宿主程序\n"
                           "\n"
                           "环境变量：\n"
                           "  QL_PASSWORD      --user 所给用户的密码，供脚本、--screenshot、--export 与 "
                           "--import 使用，免去登录窗口\n"
                           "  QL_NEW_PASSWORD  --set-password 所设的新密码"));
        // Makes "-db x" mean the same as "--db x"; by default Qt would read it as the two short
        // options -d and -b.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({ db, user, screenshot, at, setPassword, exportFile, category, importFile, dryRun,
            help, version });
    }
};

} // namespace

HostOptions HostOptions::parse(const QStringList& arguments)
{
    HostParser p;
    HostOptions options;
    // parse() reports a fault through its result, where Qt's process() would print it and exit.
    if (!p.parser.parse(arguments)) {
        options.error = p.parser.errorText();
        return options;
    }
    // Every input has an option of its own, so a bare word is refused instead of being dropped:
    // "qlhost books.db" gives "Unexpected argument 'books.db'."
    if (!p.parser.positionalArguments().isEmpty()) {
        options.error
            = QStringLiteral("Unexpected argument '%1'.").arg(p.parser.positionalArguments().first());
        return options;
    }
    options.help = p.parser.isSet(p.help);
    options.version = p.parser.isSet(p.version);
    // value() is empty for an option that was not given, and the last value counts when one is
    // repeated.
    options.database = p.parser.value(p.db);
    options.user = p.parser.value(p.user);
    options.screenshot = p.parser.value(p.screenshot);
    // False for "complete", for no --at and for a mistyped word alike; the checks at the end tell
    // the mistyped word apart.
    options.screenshotAtFirstScreen = p.parser.value(p.at) == QLatin1String("first-screen");
    options.setPasswordUser = p.parser.value(p.setPassword);
    options.exportFile = p.parser.value(p.exportFile);
    options.category = p.parser.value(p.category);
    options.importFile = p.parser.value(p.importFile);
    options.dryRun = p.parser.isSet(p.dryRun);
    // An option given with an empty value ("--db=") would silently fall back
    // to the default, which is not what the user asked for.
    for (const QCommandLineOption* option :
        { &p.db, &p.user, &p.screenshot, &p.setPassword, &p.exportFile, &p.category, &p.importFile }) {
        // Blanks alone count as empty too. --at is not in this list because an empty value fails
        // its own check below.
        if (p.parser.isSet(*option) && p.parser.value(*option).trimmed().isEmpty()) {
            options.error = QStringLiteral("Option '%1' needs a value.").arg(option->names().first());
            return options;
        }
    }
    // One job a run: setting a password, a screenshot, an export or an import.
    QStringList jobs;
    // The order of this list, not of the command line, sets the order in the message: "--export
    // a.csv --screenshot b.png" gives "Options '--screenshot' and '--export' cannot be combined."
    for (const QCommandLineOption* option : { &p.setPassword, &p.screenshot, &p.exportFile, &p.importFile }) {
        if (p.parser.isSet(*option))
            jobs << QStringLiteral("'--%1'").arg(option->names().first());
    }
    // Only the first fault that applies is reported. The last four checks are for options that
    // mean something only beside their job, and for the two words --at takes.
    if (jobs.size() > 1)
        options.error
            = QStringLiteral("Options %1 cannot be combined.").arg(jobs.join(QStringLiteral(" and ")));
    else if (p.parser.isSet(p.at) && !p.parser.isSet(p.screenshot))
        options.error = QStringLiteral("Option '--at' goes with '--screenshot'.");
    else if (p.parser.isSet(p.at) && !options.screenshotAtFirstScreen
        && p.parser.value(p.at) != QLatin1String("complete"))
        options.error = QStringLiteral("Option '--at' takes first-screen or complete.");
    else if (p.parser.isSet(p.category) && !p.parser.isSet(p.exportFile))
        options.error = QStringLiteral("Option '--category' goes with '--export'.");
    else if (options.dryRun && !p.parser.isSet(p.importFile))
        options.error = QStringLiteral("Option '--dry-run' goes with '--import'.");
    // --help and --version do not skip the checks, so `help` and `error` can both be set.
    return options;
}

// The application object must exist by now, as Qt takes the program name in the usage line from
// it.
QString HostOptions::helpText()
{
    HostParser p;
    return p.parser.helpText();
}
