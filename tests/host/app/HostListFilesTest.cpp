// qlhost --export and --import as scripts run them: the real executable on a
// new demo database (and on a PostgreSQL server when one is reachable), its
// files read and written by openpyxl and checked in the database itself.

#include "HostProcess.h"
#include "host/service/PgTestServer.h"
#include "host/service/postgres/PgAdministration.h"
#include "support/Programs.h"

#include <QDir>
#include <QFile>

namespace {

class HostListFiles : public HostProcess
{
protected:
    QString Path(const char* name) const { return home.filePath(QString::fromUtf8(name)); }
    HostRun Host(const QStringList& arguments)
    {
        return run(QStringList { "--db", Path("demo.db") } + arguments);
    }
    void WriteText(const char* name, const QString& text) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString ReadText(const char* name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The sheet's name, then its rows as "a|b|c" with the Python type of each
// cell that is no text.
const char* const ReadSheet = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.title)
for row in ws.iter_rows(values_only=True):
    print('|'.join(v if isinstance(v, str) else '%s:%r' % (type(v).__name__, v) for v in row))
)";

// A workbook as another program writes it: the titles in another order,
// an extra column, a number where the code is.
const char* const WriteRows = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['科目代码', '备注', '业务类别', '借贷方向'])
ws.append(['1002', '新', '股票卖出', '借方科目'])
ws.append([1002, '已有', '股票卖出', '对应科目'])
ws.append(['1002', '错', '没有这类', '借方科目'])
ws.append(['1002', '又一次', '股票卖出', '借方科目'])
wb.save(sys.argv[1])
)";

} // namespace

TEST_F(HostListFiles, ExportWritesTheListAsTheWindowShowsIt)
{
    const HostRun all = Host({ "--export", Path("全部.xlsx") });
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_EQ(all.out,
        QStringLiteral("已导出 403 条记录到 %1。\n").arg(QDir::toNativeSeparators(Path("全部.xlsx"))));
    const QStringList sheet = Python(ReadSheet, { Path("全部.xlsx") }).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(sheet.size(), 3 + 403);
    EXPECT_EQ(sheet[0], QStringLiteral("科目筛选维护 全部"));
    EXPECT_EQ(sheet[1], QStringLiteral("科目筛选维护 全部|NoneType:None|NoneType:None|NoneType:None"));
    EXPECT_EQ(sheet[2], QStringLiteral("业务类别|借贷方向|科目代码|科目名称"));
    EXPECT_EQ(sheet[3], QStringLiteral("股票买入|对应科目|1002|银行存款"));

    // One category, as CSV by the extension: every row is of it.
    const HostRun one = Host({ "--export", Path("卖出.csv"), "--category", "2" });
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    const QStringList lines = ReadText("卖出.csv").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 25);
    EXPECT_EQ(lines[0], QStringLiteral("业务类别,借贷方向,科目代码,科目名称"));
    for (const QString& line : lines.mid(1))
        EXPECT_TRUE(line.startsWith(QStringLiteral("股票卖出,"))) << line.toStdString();

    const HostRun none = Host({ "--export", Path("x.xlsx"), "--category", "99" });
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("没有编号为 99 的业务类别。"))) << none.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.xlsx")));
    EXPECT_EQ(Host({ "--category", "2" }).exitCode, 2) << "--category goes with --export";
}

TEST_F(HostListFiles, ImportChecksAddsAndEndsWithTheOutcome)
{
    Python(WriteRows, { Path("rows.xlsx") });
    const HostRun dry = Host({ "--import", Path("rows.xlsx"), "--dry-run" });
    EXPECT_EQ(dry.exitCode, 1) << "a row is wrong";
    EXPECT_EQ(dry.out,
        QStringLiteral("共 4 行，其中 1 行可以导入（试运行，未导入）。\n"
                       "第 2 行（股票卖出，借方科目，1002）：新记录\n"
                       "第 3 行（股票卖出，对应科目，1002）：已存在\n"
                       "第 4 行（没有这类，借方科目，1002）：业务类别不存在\n"
                       "第 5 行（股票卖出，借方科目，1002）：与第 2 行重复\n"));
    ASSERT_EQ(Host({ "--export", Path("before.csv"), "--category", "2" }).exitCode, 0);
    EXPECT_FALSE(ReadText("before.csv").contains(QStringLiteral("股票卖出,借方科目,1002,")))
        << "a dry run adds nothing";

    const HostRun added = Host({ "--import", Path("rows.xlsx") });
    EXPECT_EQ(added.exitCode, 1);
    EXPECT_TRUE(added.out.startsWith(QStringLiteral("新增 1 条，跳过 3 条，失败 0 条。")))
        << added.out.toStdString();
    EXPECT_TRUE(added.out.contains(QStringLiteral("第 4 行（没有这类，借方科目，1002）：业务类别不存在")));
    ASSERT_EQ(Host({ "--export", Path("after.csv"), "--category", "2" }).exitCode, 0);
    EXPECT_TRUE(ReadText("after.csv").contains(QStringLiteral("股票卖出,借方科目,1002,银行存款\r\n")));

    // Our own export comes back unchanged: every row is there already.
    const HostRun again = Host({ "--import", Path("after.csv") });
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString();
    EXPECT_TRUE(again.out.startsWith(QStringLiteral("新增 0 条，跳过 26 条，失败 0 条。")))
        << again.out.toStdString();

    WriteText("list.xlsx", QStringLiteral("业务类别,借贷方向,科目代码\n"));
    const HostRun refused = Host({ "--import", Path("list.xlsx") });
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("不是 Excel 工作簿"))) << refused.err.toStdString();
    EXPECT_EQ(Host({ "--import", Path("rows.xlsx"), "--export", Path("x.csv") }).exitCode, 2)
        << "one job a run";
}

// On an office's server, signed in as a person with their password from the
// environment: what the person may do is done, what they may not fails.
TEST_F(HostListFiles, ExportAndImportOnAServerAsThePersonSignedIn)
{
    QL_REQUIRE_PG_SERVER();
    PgTestDatabase database;
    PgAdministration admin(database.admin());
    admin.addCategory(1, QStringLiteral("股票买入"));
    admin.addAccount(QStringLiteral("1001"), QStringLiteral("库存现金"), 1);
    admin.addAccount(QStringLiteral("1002"), QStringLiteral("银行存款"), 1);
    admin.addRecord(1, 0, QStringLiteral("1002"));
    const auto as = [&](const char* user, const QStringList& arguments) {
        return run(
            QStringList { "--db", database.setting(), "--user", QString::fromLatin1(user) } + arguments,
            QStringLiteral(QLHOST_EXE), { { "QL_PASSWORD", PgTestServer::password() } });
    };
    WriteText("rows.csv",
        QStringLiteral("业务类别,借贷方向,科目代码\r\n股票买入,借方科目,1001\r\n股票买入,对应科目,1002\r\n"));

    const HostRun refused = as("viewer", { "--import", Path("rows.csv") });
    EXPECT_EQ(refused.exitCode, 1) << "the viewer may not add";
    EXPECT_TRUE(refused.out.startsWith(QStringLiteral("新增 0 条，跳过 1 条，失败 1 条。")))
        << refused.out.toStdString();

    const HostRun added = as("clerk", { "--import", Path("rows.csv") });
    EXPECT_EQ(added.exitCode, 0) << added.out.toStdString() << added.err.toStdString();
    EXPECT_TRUE(added.out.startsWith(QStringLiteral("新增 1 条，跳过 1 条，失败 0 条。")))
        << added.out.toStdString();

    const HostRun exported = as("viewer", { "--export", Path("all.csv") });
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(ReadText("all.csv"),
        QStringLiteral("业务类别,借贷方向,科目代码,科目名称\r\n"
                       "股票买入,对应科目,1002,银行存款\r\n"
                       "股票买入,借方科目,1001,库存现金\r\n"));
}
