// The real qlhost executable, run as a child process on the offscreen
// platform with its data and configuration folders in a temporary folder.
#include "HostProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST_F(HostProcess, HelpListsTheOptions)
{
    const HostRun r = run({ "--help" });
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : { "--db", "--user", "--screenshot", "--set-password", "--export", "--category",
             "--import", "--dry-run", "QL_PASSWORD", "QL_NEW_PASSWORD" })
        EXPECT_TRUE(r.out.contains(option)) << r.out.toStdString();
}

TEST_F(HostProcess, BadOptionIsRefusedWithoutStarting)
{
    const HostRun r = run({ "--db" });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("--help")) << r.err.toStdString();
}

// The picture is kept in the build folder (screenshots/kmsxwh.png) for a
// person to look at.
TEST_F(HostProcess, ScreenshotOfTheMaintenanceWindowOnANewDemoDatabase)
{
    const QString png = QStringLiteral(HOSTAPP_SCREENSHOT);
    QFile::remove(png);
    const QString db = home.filePath("demo.db");
    const HostRun r = run({ "--db", db, "--screenshot", png });
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(db));

    QImage image(png);
    ASSERT_FALSE(image.isNull()) << "not a PNG: " << png.toStdString();
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 400);
    // A rendered window, not a blank picture.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);

    // The second start finds the demo database and does not fill it again.
    const HostRun again = run({ "--db", db, "--user", "lihua", "--screenshot", home.filePath("lihua.png") });
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

// The ledger holds the users' password hashes, the settings what they did
// last: none of it is for the other people on the computer, whatever the
// umask lets new files be.
TEST_F(HostProcess, TheLedgerItsCopyAndTheSettingsAreTheUsersAlone)
{
    const auto mode = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const mode_t umaskBefore = ::umask(022);
    // The host's own data folder as an older start left it.
    const QString data = home.filePath("data/qlhost");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile::setPermissions(data,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    const HostRun first = run({ "--screenshot", home.filePath("a.png") });
    const QString office = home.filePath("office/books/ledger.db");
    const HostRun second = run({ "--db", office, "--screenshot", home.filePath("b.png") });
    ::umask(umaskBefore);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();

    const std::pair<QString, int> expected[] = {
        { data, 0700 },
        { data + "/qlhost.db", 0600 },
        { data + "/qlhost.db.bak", 0600 },
        { home.filePath("config/qlhost"), 0700 },
        { home.filePath("config/qlhost/user.ini"), 0600 },
        { home.filePath("office"), 0700 },
        { home.filePath("office/books"), 0700 },
        { office, 0600 },
        { office + ".bak", 0600 },
    };
    for (const auto& [path, bits] : expected)
        EXPECT_EQ(mode(path), bits) << path.toStdString();
}

TEST_F(HostProcess, RefusesToStartWithAClearMessageAndLosesNothing)
{
    const QString notADatabase = home.filePath("notes.db");
    const QByteArray notes = "这不是数据库，而是用户的笔记。\n";
    QFile file(notADatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(notes);
    file.close();

    struct Case
    {
        const char* name;
        QStringList arguments;
        QString says;
    };
    const Case cases[] = {
        { "unknown user", { "--db", home.filePath("demo.db"), "--user", "nobody" }, "nobody" },
        { "file that is no database", { "--db", notADatabase }, notADatabase },
        { "database folder that cannot be made", { "--db", "/proc/no/such/x.db" }, "/proc/no/such" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = home.filePath("x.png");
        const HostRun r = run(c.arguments + QStringList { "--screenshot", png });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notes);
}

TEST_F(HostProcess, PasswordOfAUserIsSetAndNeededWithoutADialog)
{
    const QString exe = QStringLiteral(QLHOST_EXE);
    const QString db = home.filePath("demo.db");
    const QString password = QStringLiteral("lihua 的密码");
    // No terminal and no variable: nothing to set it from.
    const HostRun unset = run({ "--db", db, "--set-password", "lihua" });
    EXPECT_EQ(unset.exitCode, 1);
    EXPECT_TRUE(unset.err.contains("QL_NEW_PASSWORD")) << unset.err.toStdString();
    const HostRun set
        = run({ "--db", db, "--set-password", "lihua" }, exe, { { "QL_NEW_PASSWORD", password } });
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();

    struct Case
    {
        const char* name;
        QStringList arguments;
        QString variable;
        int exitCode;
        QString says;
    };
    const QString png = home.filePath("lihua.png");
    const QStringList screenshot { "--db", db, "--user", "lihua", "--screenshot", png };
    const Case cases[] = {
        { "right password in the variable", screenshot, password, 0, "screenshot written" },
        { "wrong password in the variable", screenshot, "lihua", 1, "用户名或密码错误" },
        { "no password", screenshot, {}, 1, "QL_PASSWORD" },
        { "no password, no screenshot, no screen", { "--db", db, "--user", "lihua" }, {}, 1, "QL_PASSWORD" },
        { "user without a password", { "--db", db, "--user", "admin", "--screenshot", png }, {}, 0,
            "screenshot written" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(png);
        const HostRun r = c.variable.isEmpty() ? run(c.arguments)
                                               : run(c.arguments, exe, { { "QL_PASSWORD", c.variable } });
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(c.says)) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(QFile::exists(png), c.exitCode == 0);
        EXPECT_FALSE((r.out + r.err).contains(password));
    }
}

// `script` gives the host a terminal of its own, as a person's shell does.
TEST_F(HostProcess, NewPasswordTypedAtTheTerminalIsNotShown)
{
    if (QStandardPaths::findExecutable("script").isEmpty())
        GTEST_SKIP() << "needs script (util-linux)";
    const QString db = home.filePath("demo.db");
    const QString command = QStringLiteral("'%1' --db '%2' --set-password lihua").arg(QLHOST_EXE, db);
    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QL_NEW_PASSWORD");
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    terminal.setProcessEnvironment(env);
    terminal.start("script", { "-qec", command, "/dev/null" });
    QByteArray shown;
    // Each line is typed once its prompt is there: what is typed before goes.
    auto typeAfter = [&](const QString& prompt, const QByteArray& line) {
        while (!QString::fromUtf8(shown).contains(prompt) && terminal.waitForReadyRead(10000))
            shown += terminal.readAllStandardOutput();
        ASSERT_TRUE(QString::fromUtf8(shown).contains(prompt)) << shown.constData();
        terminal.write(line);
    };
    typeAfter("新密码：", "终端密码\n");
    typeAfter("再次输入新密码：", "终端密码\n");
    ASSERT_TRUE(terminal.waitForFinished(30000));
    shown += terminal.readAllStandardOutput();
    EXPECT_EQ(terminal.exitCode(), 0) << shown.constData();
    EXPECT_TRUE(QString::fromUtf8(shown).contains("已设置用户“lihua”的密码")) << shown.constData();
    EXPECT_FALSE(QString::fromUtf8(shown).contains("终端密码")) << shown.constData();

    const HostRun in = run({ "--db", db, "--user", "lihua", "--screenshot", home.filePath("x.png") },
        QStringLiteral(QLHOST_EXE), { { "QL_PASSWORD", "终端密码" } });
    EXPECT_EQ(in.exitCode, 0) << in.err.toStdString();
}

// The host on a real X server (Xvfb) with the log-in window, typed into by
// xdotool as a person would.
class HostOnAScreen : public HostProcess
{
protected:
    void SetUp() override
    {
        HostProcess::SetUp();
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()
            || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
        // Xvfb picks a free display and writes its number.
        server.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n'))
            << "Xvfb did not start: " << server.readAllStandardError().constData();
        display = ":" + QString::fromLatin1(number.trimmed());
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished();
        }
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished();
        }
    }

    void startHost(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QL_PASSWORD");
        env.remove("QT_QPA_PLATFORM");
        env.insert("DISPLAY", display);
        env.insert("LSAN_OPTIONS", "suppressions=" HOSTAPP_X11_LEAKS);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(QLHOST_EXE), arguments);
        ASSERT_TRUE(host.waitForStarted());
    }

    // Runs xdotool on the display; its output.
    QString xdo(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        tool.setProcessEnvironment(env);
        tool.start("xdotool", arguments);
        if (!tool.waitForFinished(15000)) {
            tool.kill();
            tool.waitForFinished();
            ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " did not end";
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // Gives the window titled `title` the keyboard and types `keys` into it.
    void typeInto(const QString& title, const QStringList& keys)
    {
        const QString window = xdo({ "search", "--sync", "--name", title }).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << "no window " << title.toStdString();
        xdo({ "windowfocus", "--sync", window });
        xdo(QStringList { "key", "--delay", "30" } + keys);
    }

    QProcess server;
    QProcess host;
    QString display;
};

TEST_F(HostOnAScreen, LogInWindowLetsInWithTheRightPasswordAndCancelEndsTheHost)
{
    const QString db = home.filePath("demo.db");
    const HostRun set = run({ "--db", db, "--set-password", "lihua" }, QStringLiteral(QLHOST_EXE),
        { { "QL_NEW_PASSWORD", "pw1" } });
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();

    startHost({ "--db", db, "--user", "lihua" });
    // A wrong password first: the window stays and asks again.
    typeInto("用户登录", { "x", "Return" });
    QTest::qWait(500);
    EXPECT_EQ(host.state(), QProcess::Running);
    EXPECT_TRUE(xdo({ "search", "--name", "财务核算系统 - " }).isEmpty());
    typeInto("用户登录", { "p", "w", "1", "Return" });
    typeInto("财务核算系统 - 李华", { "ctrl+q" });
    ASSERT_TRUE(host.waitForFinished(15000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();

    startHost({ "--db", db, "--user", "lihua" });
    typeInto("用户登录", { "Escape" });
    ASSERT_TRUE(host.waitForFinished(15000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    EXPECT_TRUE(xdo({ "search", "--name", "财务核算系统 - " }).isEmpty());
}

// The host copied alone into a folder of its own, with `module` beside it
// as the function module when given.
QString hostInFolder(const QTemporaryDir& home, const QString& folder, const QString& module = {})
{
    const QString dir = home.filePath(folder);
    if (!QDir().mkpath(dir) || !QFile::copy(QStringLiteral(QLHOST_EXE), dir + "/qlhost"))
        return {};
    if (!module.isEmpty() && !QFile::copy(module, dir + "/libqlKMSXWH.so"))
        return {};
    return dir + "/qlhost";
}

TEST_F(HostProcess, MissingModuleGivesAClearMessage)
{
    const QString lonely = hostInFolder(home, "lonely");
    ASSERT_FALSE(lonely.isEmpty());
    const QString png = home.filePath("x.png");
    const HostRun r = run({ "--db", home.filePath("demo.db"), "--screenshot", png }, lonely);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("找不到功能模块")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("libqlKMSXWH.so")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
}

TEST_F(HostProcess, ModuleThatFailedToStartIsReportedNotFatal)
{
    const QString host = hostInFolder(home, "failing", QStringLiteral(HOSTAPP_FAILING_MODULE));
    ASSERT_FALSE(host.isEmpty());
    const HostRun r = run({ "--db", home.filePath("demo.db"), "--screenshot", home.filePath("x.png") }, host);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Permission denied")) << r.err.toStdString();
}

} // namespace
