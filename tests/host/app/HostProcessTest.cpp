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
    // A command line that cannot be parsed ends with 2, while a start that fails later, as in the
    // tests below, ends with 1.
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
    // What the window shows: the demo database's records, counted, and the
    // first of them as the grid shows it (category and direction by name).
    EXPECT_TRUE(r.out.contains("qlhost: 标签：共 403 条\n")) << r.out.toStdString();
    // (The tick-box column first, empty as text.)
    EXPECT_TRUE(r.out.contains("qlhost: 首行：|股票买入|对应科目|1002|银行存款\n")) << r.out.toStdString();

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
    // `says` is the part of the message that tells the user what to correct: the name or the path
    // they gave. The last row uses /proc because not even root can make a folder there, so it
    // holds whoever runs the tests.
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
        // A refusal has to come before anything is drawn. The rows share one file name, so a
        // picture written by one row would also fail those after it.
        EXPECT_FALSE(QFile::exists(png));
    }
    // Reads the file back after all rows, byte for byte, since opening it as a database must not
    // write so much as a header into it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notes);
}

// The steps build on one database: an attempt with no source for the password fails, the next one
// sets it, and the table then signs in against what was stored.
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
    // Fatal, because each row for lihua below rests on the password being stored.
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();

    // An empty `variable` means that QL_PASSWORD is not set at all, not that it is set to nothing.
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
    // The wrong password is the user's own code, an easy one to accept by mistake. The row without
    // a screenshot would normally lead to the log-in window; offscreen it has to be refused, or
    // the run would hang until the 60 second limit in run(). The admin row shows that giving lihua
    // a password leaves the others as they were.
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
        // All rows use the same picture file. The first row writes it, so without this the second,
        // which must be refused, would find a picture and fail.
        QFile::remove(png);
        const HostRun r = c.variable.isEmpty() ? run(c.arguments)
                                               : run(c.arguments, exe, { { "QL_PASSWORD", c.variable } });
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // Success and refusal need not arrive on the same stream, so both are searched together.
        EXPECT_TRUE((r.out + r.err).contains(c.says)) << r.out.toStdString() << r.err.toStdString();
        // Also holds for the row that asks for no screenshot: it ends with 1 and there is no
        // picture.
        EXPECT_EQ(QFile::exists(png), c.exitCode == 0);
        // The password is longer than the user code it starts with, so a message that merely names
        // lihua does not trip this check.
        EXPECT_FALSE((r.out + r.err).contains(password));
    }
}

// `script` gives the host a terminal of its own, as a person's shell does.
TEST_F(HostProcess, NewPasswordTypedAtTheTerminalIsNotShown)
{
    if (QStandardPaths::findExecutable("script").isEmpty())
        GTEST_SKIP() << "needs script (util-linux)";
    const QString db = home.filePath("demo.db");
    // script hands the command to a shell, and the single quotes keep a path with spaces in one
    // piece.
    const QString command = QStringLiteral("'%1' --db '%2' --set-password lihua").arg(QLHOST_EXE, db);
    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password in the variable could be taken instead of one typed, and then the prompts awaited
    // below might not come.
    env.remove("QL_NEW_PASSWORD");
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    terminal.setProcessEnvironment(env);
    // -q leaves out script's own messages, -e passes on the exit code of the command, so
    // terminal.exitCode() is the host's, and -c gives the command. The transcript file goes to
    // /dev/null because the output is read from the pipe.
    terminal.start("script", { "-qec", command, "/dev/null" });
    QByteArray shown;
    // Each line is typed once its prompt is there: what is typed before goes.
    auto typeAfter = [&](const QString& prompt, const QByteArray& line) {
        // Searches everything received so far, decoded anew each round, because a read may end in
        // the middle of a multi-byte character. It gives up when ten seconds pass without output.
        // The second prompt contains the text of the first, so the longer text must be asked for
        // the second time; "新密码：" alone would match at once.
        while (!QString::fromUtf8(shown).contains(prompt) && terminal.waitForReadyRead(10000))
            shown += terminal.readAllStandardOutput();
        // A fatal failure in a lambda leaves only the lambda: the line is not typed, but the test
        // goes on to its next step.
        ASSERT_TRUE(QString::fromUtf8(shown).contains(prompt)) << shown.constData();
        terminal.write(line);
    };
    typeAfter("新密码：", "终端密码\n");
    typeAfter("再次输入新密码：", "终端密码\n");
    ASSERT_TRUE(terminal.waitForFinished(30000));
    // What came after the second prompt has not been read yet, and the confirmation is in it.
    shown += terminal.readAllStandardOutput();
    EXPECT_EQ(terminal.exitCode(), 0) << shown.constData();
    EXPECT_TRUE(QString::fromUtf8(shown).contains("已设置用户“lihua”的密码")) << shown.constData();
    // A terminal echoes what is typed unless the program turns that off, so an echoed password
    // would turn up in this transcript.
    EXPECT_FALSE(QString::fromUtf8(shown).contains("终端密码")) << shown.constData();

    const HostRun in = run({ "--db", db, "--user", "lihua", "--screenshot", home.filePath("x.png") },
        QStringLiteral(QLHOST_EXE), { { "QL_PASSWORD", "终端密码" } });
    // Signing in proves that the typed password was really stored, not only reported as set.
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
        server.start("Xvfb", { "-displayfd", "1", "-screen", "0", screenSize, "-nolisten", "tcp" });
        QByteArray number;
        while (!number.contains('\n') && server.waitForReadyRead(10000))
            number += server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n'))
            << "Xvfb did not start: " << server.readAllStandardError().constData();
        display = ":" + QString::fromLatin1(number.trimmed());
    }

    void TearDown() override
    {
        // The host is still running here when a test failed half way. It goes before the server,
        // so that it does not lose its display while alive.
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
        for (const auto& [name, value] : hostVariables)
            env.insert(name, value);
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
        // --sync makes the search wait until a window matches. If none appears, the time limit in
        // xdo() ends the wait. Several matches come one to a line, and the first is taken.
        const QString window = xdo({ "search", "--sync", "--name", title }).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << "no window " << title.toStdString();
        // Nothing here starts a window manager to hand out the keyboard focus, so the window must
        // be given it before keys are sent.
        xdo({ "windowfocus", "--sync", window });
        xdo(QStringList { "key", "--delay", "30" } + keys);
    }

    // The window on screen whose title begins with `title`; empty when
    // none shows within a few seconds.
    QString waitForWindow(const QString& title)
    {
        // Up to half a minute: a start on a loaded machine (CI's two cores
        // running the other tests) takes seconds; a window there answers at once.
        for (int tries = 0; tries < 300; ++tries) {
            const QString window = xdo({ "search", "--name", "^" + title }).section('\n', 0, 0);
            if (!window.isEmpty())
                return window;
            QTest::qWait(100);
        }
        return {};
    }

    // A window's size as xdotool gives it.
    QSize windowSize(const QString& window)
    {
        QSize size;
        for (const QString& line : xdo({ "getwindowgeometry", "--shell", window }).split('\n')) {
            if (line.startsWith("WIDTH="))
                size.setWidth(line.mid(6).toInt());
            else if (line.startsWith("HEIGHT="))
                size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

    // One row of an SQL query on the host's database, fields joined by "|".
    static QString query(const QString& db, const QString& sql)
    {
        QProcess sqlite;
        sqlite.start("sqlite3", { db, sql });
        sqlite.waitForFinished(10000);
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().section('\n', 0, 0);
    }

    // The window's _MOTIF_WM_HINTS (flags, functions, decorations): its
    // functions hold no "all" (1), minimise (8) or maximise (16); and its
    // size is fixed (WM_NORMAL_HINTS), which window managers take as no
    // maximise button.
    void expectCloseButtonOnly(const QString& window)
    {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        xprop.setProcessEnvironment(env);
        xprop.start("xprop", { "-id", window, "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS" });
        xprop.waitForFinished(10000);
        const QString hints = QString::fromLatin1(xprop.readAllStandardOutput());
        const auto sizeHint = [&](const char* which) {
            const qsizetype at = hints.indexOf(QLatin1String(which));
            return at < 0 ? QString() : hints.mid(at).section('\n', 0, 0).section(':', 1).trimmed();
        };
        EXPECT_FALSE(sizeHint("program specified minimum size").isEmpty()) << hints.toStdString();
        EXPECT_EQ(sizeHint("program specified minimum size"), sizeHint("program specified maximum size"));
        const QStringList fields = hints.section('\n', 0, 0).section('=', 1).split(',');
        ASSERT_GE(fields.size(), 3) << hints.toStdString();
        bool ok = false;
        const int functions = fields[1].trimmed().toInt(&ok, 16);
        EXPECT_TRUE(ok) << hints.toStdString();
        EXPECT_EQ(functions & (0x1 | 0x8 | 0x10), 0) << hints.toStdString();
    }

    QString screenSize = QStringLiteral("1280x800x24");
    QList<std::pair<QString, QString>> hostVariables;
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
    // There is no event to wait for, as the right outcome is that no main window appears; the host
    // just gets time to handle the password.
    QTest::qWait(500);
    EXPECT_EQ(host.state(), QProcess::Running);
    // Searches without --sync, which would wait for the very window that must not be there. The
    // title is cut before the user's name, so a main window for anyone would match.
    EXPECT_TRUE(xdo({ "search", "--name", "财务核算系统 - " }).isEmpty());
    // Gets in only if the refused "x" is no longer in the field, since "xpw1" would be wrong
    // again.
    typeInto("用户登录", { "p", "w", "1", "Return" });
    // The main window carries the user's name in its title, so finding it also shows who was
    // signed in.
    typeInto("财务核算系统 - 李华", { "ctrl+q" });
    ASSERT_TRUE(host.waitForFinished(15000));
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();

    startHost({ "--db", db, "--user", "lihua" });
    typeInto("用户登录", { "Escape" });
    ASSERT_TRUE(host.waitForFinished(15000));
    // Cancelling is an ordinary end, not a failed start, hence 0 and not 1.
    EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().constData();
    EXPECT_TRUE(xdo({ "search", "--name", "财务核算系统 - " }).isEmpty());
}

// The host at 150% on a 1600 × 1000 screen, the maintenance window worked by
// keyboard as an accountant does.
class HostListOnAScreen : public HostOnAScreen
{
protected:
    HostListOnAScreen()
    {
        screenSize = QStringLiteral("1600x1000x24");
        hostVariables = { { "QT_SCALE_FACTOR", "1.5" } };
    }
};

TEST_F(HostListOnAScreen, TheWindowFitsTheScreenAndTheListAndDialogWorkByKeyboard)
{
    const QString db = home.filePath("demo.db");
    startHost({ "--db", db, "--user", "admin" });
    const QString main = waitForWindow("财务核算系统");
    ASSERT_FALSE(main.isEmpty());
    const QSize opened = windowSize(main);
    EXPECT_LE(opened.width(), 1600);
    EXPECT_LE(opened.height(), 1000);
    // Its size is kept from one run to the next.
    xdo({ "windowsize", "--sync", main, "1200", "750" });
    typeInto("财务核算系统", { "ctrl+q" });
    ASSERT_TRUE(host.waitForFinished(15000));
    startHost({ "--db", db, "--user", "admin" });
    ASSERT_FALSE(waitForWindow("财务核算系统").isEmpty());
    EXPECT_EQ(windowSize(waitForWindow("财务核算系统")), QSize(1200, 750));

    // 科目筛选维护 from the menu; 查找 with Ctrl+F.
    typeInto("财务核算系统", { "alt+b", "Return" });
    QTest::qWait(800);
    typeInto("财务核算系统", { "ctrl+f" });
    const QString find = waitForWindow("筛选条件设置");
    EXPECT_FALSE(find.isEmpty()) << "Ctrl+F opens the find";
    if (!find.isEmpty())
        typeInto("筛选条件设置", { "Escape" });

    // A code typed in the list finds its row; F2 edits it with the focus on
    // 借贷方向, and a code typed there at once replaces the record's code.
    const QString record = query(db,
        "SELECT k.vc_km, k.l_ywlb, k.l_jdfx FROM kmsx k WHERE NOT EXISTS (SELECT 1 FROM kmsx o WHERE "
        "o.l_id <> k.l_id AND substr(o.vc_km, 1, length(k.vc_km)) = k.vc_km) AND k.vc_km GLOB '[0-9]*' "
        "ORDER BY k.vc_km DESC LIMIT 1");
    const QStringList key = record.split('|');
    ASSERT_EQ(key.size(), 3) << record.toStdString();
    const QString other = query(db,
        QStringLiteral("SELECT vc_km FROM kmdm WHERE vc_km GLOB '[0-9]*' AND vc_km NOT IN (SELECT vc_km FROM "
                       "kmsx WHERE l_ywlb = %1 AND l_jdfx = %2) ORDER BY vc_km LIMIT 1")
            .arg(key[1], key[2]));
    ASSERT_FALSE(other.isEmpty());
    QStringList keys;
    for (const QChar c : key[0])
        keys << QString(c);
    typeInto("财务核算系统", keys + QStringList { "F2" });
    ASSERT_FALSE(waitForWindow("科目筛选维护－编辑").isEmpty());
    keys.clear();
    for (const QChar c : other)
        keys << QString(c);
    // The first Enter takes the code from the drop-down, the second saves.
    typeInto("科目筛选维护－编辑", keys + QStringList { "Return", "Return" });
    QTest::qWait(800);
    EXPECT_EQ(
        query(db,
            QStringLiteral("SELECT count(*) FROM kmsx WHERE l_ywlb = %1 AND l_jdfx = %2 AND vc_km = '%3'")
                .arg(key[1], key[2], other)),
        "1");
    EXPECT_EQ(
        query(db,
            QStringLiteral("SELECT count(*) FROM kmsx WHERE l_ywlb = %1 AND l_jdfx = %2 AND vc_km = '%3'")
                .arg(key[1], key[2], key[0])),
        "0");

    // 科目参照 from the new record's code box: F7, a search, Enter takes it.
    typeInto("财务核算系统", { "Insert" });
    const QString dialog = waitForWindow("科目筛选维护－新建");
    ASSERT_FALSE(dialog.isEmpty());
    // The focus is in the empty code box.
    typeInto("科目筛选维护－新建", { "F7" });
    ASSERT_FALSE(waitForWindow("科目参照").isEmpty());
    typeInto("科目参照", { "y", "h", "c", "k", "Return" });
    QTest::qWait(500);
    EXPECT_TRUE(xdo({ "search", "--name", "^科目参照" }).isEmpty()) << "Enter took the account";
    // The dialog and the message box ask the window manager for a close
    // button only.
    expectCloseButtonOnly(dialog);
    // The code taken is a change: leaving asks first.
    typeInto("科目筛选维护－新建", { "Escape" });
    const QString box = waitForWindow("放弃修改");
    ASSERT_FALSE(box.isEmpty());
    expectCloseButtonOnly(box);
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
    // The host runs from a folder of its own, where no module built along with it can be found
    // beside it.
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
    // run() reports a crash as -1, so 1 means that the host survived the module's failure and
    // ended by itself.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Permission denied")) << r.err.toStdString();
}

} // namespace
