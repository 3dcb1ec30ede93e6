// 系统 → 操作日志: on a SQLite database the changes made through the service
// are listed newest first, the person and action filters narrow them, and
// 导出 writes the rows shown to a workbook another program reads; on the
// server someone without the administrators' role is told why they see none.
#include "framework/io/FileChoice.h"
#include "host/app/HostAuditLogDialog.h"
#include "host/app/HostSession.h"
#include "host/service/PgTestServer.h"
#include "host/service/ServiceStorage.h"
#include "host/service/SignIn.h"
#include "host/service/StoredBusinessService.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "platform/core/data/Recordset.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/Programs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The sheet as openpyxl reads it, a line of tab-separated cells for each
// row: the heading, the title row, then the log's rows.
const char* const ReadSheet = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
for row in sheet.iter_rows(values_only=True):
    print("\t".join("" if v is None else str(v) for v in row))
)";

class HostAuditLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString database = m_dir.filePath(QStringLiteral("log.db"));
        // The database must be prepared before the sign-in, which opens the same file.
        HostSession::prepareSqliteDatabase(database);
        SignInResult result = signIn({ database, StoredBusinessService::kDefaultUser, QString() });
        // Checked before the service is moved out of the result, since everything after this line
        // uses it.
        ASSERT_EQ(result.outcome, SignInResult::Outcome::SignedIn) << qPrintable(result.message);
        m_service = std::move(result.service);
        // Three changes are logged in this order: the clerk is added, given other rights, then
        // disabled. The tests expect the same three in reverse, and the change from View to View
        // and Edit gives the before and after texts that the export test reads.
        Person clerk;
        clerk.code = QStringLiteral("clerk");
        clerk.name = QStringLiteral("张三");
        clerk.rights = Person::View;
        m_service->addPerson(clerk, QStringLiteral("first-pass"));
        m_service->setRights(clerk.code, Person::View | Person::Edit);
        m_service->setEnabled(clerk.code, false);
        // Answers each message box with OK and keeps its text, so no test waits for a click and
        // the export test can count the boxes.
        Application()->SetMessageBoxResponder([this](const QString& text, const QString&, int) {
            m_boxes.append(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Both responders are set outside the fixture and capture it or a test's local variables,
        // so they are taken away before those are gone.
        Application()->SetMessageBoxResponder({});
        SetFileChoiceResponder({});
    }

    // The actions of the rows shown, top down.
    static QStringList actions(const HostAuditLogDialog& window)
    {
        // An empty list can mean a log without matching rows or a grid with no open data set. The
        // server test tells the two apart by asking for the data set itself.
        QStringList shown;
        TADODataSet* log = window.grdLog->OpenDataSet();
        if (!log)
            return shown;
        const RecordsetPtr records = log->Recordset();
        for (records->moveFirst(); !records->eof(); records->moveNext())
            shown.append(records->value(QStringLiteral("vc_dz")).toString());
        return shown;
    }

    // Declared before the service and so destroyed after it: the database in this folder is no
    // longer in use by the service when the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<StoredBusinessService> m_service;
    QStringList m_boxes;
};

} // namespace

TEST_F(HostAuditLogTest, ListsTheServicesChangesNewestFirstAndFiltersThem)
{
    HostAuditLogDialog window(*m_service);
    // No query has been clicked yet, so the window must list the log as soon as it is built.
    EXPECT_EQ(actions(window),
        (QStringList {
            QStringLiteral("停用操作员"), QStringLiteral("修改权限"), QStringLiteral("新增操作员") }));
    EXPECT_EQ(window.lblNotice->Caption(), QStringLiteral("共 3 条"));

    struct Case
    {
        const char* user;
        const char* action;
        QStringList shown;
    };
    // An empty text leaves that filter out: the last case names no person and still finds its row.
    // Each case sets both filters, so nothing carries over from the one before.
    const Case cases[] = {
        { "admin", "修改权限", { QStringLiteral("修改权限") } },
        { "nobody", "", {} },
        { "", "新增操作员", { QStringLiteral("新增操作员") } },
    };
    for (const Case& c : cases) {
        window.edtUser->SetText(QString::fromUtf8(c.user));
        window.cbAction->setCurrentText(QString::fromUtf8(c.action));
        window.btnQuery->Click();
        EXPECT_EQ(actions(window), c.shown) << c.user << " " << c.action;
        // 导出 follows the rows shown, so the case of nobody, which finds nothing, must also disable
        // the button.
        EXPECT_EQ(window.btnExport->isEnabled(), !c.shown.isEmpty());
    }

    // Enter in a filter queries as 查询 does.
    window.edtUser->SetText(QStringLiteral("admin"));
    window.cbAction->setCurrentText(QStringLiteral("停用操作员"));
    // The key goes to the edit field inside the combo box, where the focus is while someone types
    // an action.
    QTest::keyClick(window.cbAction->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(actions(window), QStringList { QStringLiteral("停用操作员") });

    // Days before the changes hold none of them.
    window.edtUser->SetText(QString());
    window.cbAction->setCurrentIndex(0);
    // The range runs from ten to five days ago, while SetUp made its changes just now, so they all
    // lie after its end.
    window.dtFrom->setDate(QDate::currentDate().addDays(-10));
    window.dtTo->setDate(QDate::currentDate().addDays(-5));
    window.btnQuery->Click();
    EXPECT_TRUE(actions(window).isEmpty());
}

TEST_F(HostAuditLogTest, ExportWritesTheShownRowsToAWorkbook)
{
    HostAuditLogDialog window(*m_service);
    window.cbAction->setCurrentIndex(window.cbAction->findText(QStringLiteral("修改权限")));
    window.btnQuery->Click();
    const QString path = m_dir.filePath(QStringLiteral("操作日志.xlsx"));
    // Answers the question for a file name with the path in the temporary folder, so no file
    // dialog waits for a user.
    SetFileChoiceResponder([&](const FileChoice&) { return path; });
    window.btnExport->Click();
    ASSERT_EQ(m_boxes.size(), 1);
    const QStringList lines = Python(ReadSheet, { path }).split(u'\n', Qt::SkipEmptyParts);
    // Three lines are the heading, the titles and the one row that the filter left; an export of
    // the whole log would give five. The break after the last line printed would add an empty
    // entry, which the split leaves out.
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("操作日志")));
    EXPECT_EQ(lines[1], QStringLiteral("时间\t操作人\t计算机\t操作\t对象\t修改前\t修改后"));
    // Empty cells are kept in this split, unlike the one for lines, so each column stays at its
    // index even where a cell before it is blank.
    const QStringList cells = lines[2].split(u'\t');
    ASSERT_EQ(cells.size(), 7);
    // Only the day is compared, as the time of the change differs from run to run.
    EXPECT_TRUE(cells[0].startsWith(QDate::currentDate().toString(Qt::ISODate))) << qPrintable(cells[0]);
    EXPECT_EQ(cells[1], QStringLiteral("admin"));
    EXPECT_EQ(cells[3], QStringLiteral("修改权限"));
    EXPECT_EQ(cells[4], QStringLiteral("操作员 clerk"));
    EXPECT_EQ(cells[5], QStringLiteral("查看"));
    EXPECT_EQ(cells[6], QStringLiteral("查看、新建与编辑"));
}

TEST_F(HostAuditLogTest, EscapeCloses)
{
    HostAuditLogDialog window(*m_service);
    window.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The event is sent to the edit field and not to the window, so this also checks that Escape
    // reaches the window from a child that has the focus.
    QApplication::sendEvent(window.edtUser, &escape);
    EXPECT_EQ(window.ModalResult(), mrCancel);
}

TEST(HostAuditLogServerTest, ARefusalIsShownInTheWindow)
{
    QL_REQUIRE_PG_SERVER();
    PgTestDatabase database;
    SignInResult result = signIn({ database.setting(), QStringLiteral("clerk"), PgTestServer::password() });
    // The sign-in itself must succeed for the clerk; what is refused is the reading of the log,
    // and the window has to say so instead of failing to open.
    ASSERT_EQ(result.outcome, SignInResult::Outcome::SignedIn) << qPrintable(result.message);
    HostAuditLogDialog window(*result.service);
    EXPECT_EQ(window.lblNotice->Caption(), QStringLiteral("您没有查看操作日志的权限"));
    // No data set is open after a refusal, which differs from an open one without rows: the person
    // must not take the refusal for an empty log.
    EXPECT_EQ(window.grdLog->OpenDataSet(), nullptr);
    EXPECT_FALSE(window.btnExport->isEnabled());
}
