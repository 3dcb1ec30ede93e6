// Importing filter records into the list from a workbook openpyxl wrote,
// through the real service: each row's verdict in the preview, the ticked
// rows added by the dialog's business method, and the summary.

#include "KmsxwhWindowFixture.h"

#include "framework/io/FileChoice.h"
#include "module/host/Qlwaitform.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/PopupMenu.h"
#include "support/Programs.h"
#include "support/WaitWindow.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Titles in another order than the list's, and a column the import leaves.
const char* const WriteRows = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(['科目代码', '借贷方向', '备注', '业务类别'])
for row in [['1003', '借方科目', 'a', '股票买入'],
            [1001, 0, None, 1],
            [],
            ['1002', '贷方科目', None, '期货买入'],
            ['1002', '借方', None, 2],
            ['9999', '借方科目', None, 3],
            ['1234567890123456', '借方科目', None, 3],
            ['1003', 1, None, '股票买入'],
            ['2002', 5, None, '债券买入']]:
    ws.append(row)
wb.save(sys.argv[1])
)";

// Each test drives the real import action and answers its dialogs from outside: the file choice
// responder supplies the path, and the modal hook recognises each dialog by its object name, reads
// it and presses a button. Because the hook runs inside Execute(), the preview and summary texts
// are already collected when Execute() returns.
class KmsxwhImportTest : public KmsxwhWindowTest
{
protected:
    void TearDown() override
    {
        // The responder is set through a free function, not on the fixture, and captures a test's
        // locals, so it is cleared here to keep it from answering the next test.
        SetFileChoiceResponder({});
        KmsxwhWindowTest::TearDown();
    }

    TAction* Action(const char* name) const { return Frame()->findChild<TAction*>(QLatin1String(name)); }

    // The preview's rows: "line|业务类别|借贷方向|科目代码|verdict", "+" when ticked.
    static QStringList PreviewRows(TForm* form)
    {
        QStringList rows;
        auto* table = form->findChild<QTableWidget*>(QStringLiteral("Rows"));
        // Without a table the result is an empty list, so a comparison fails instead of the test
        // crashing.
        for (int r = 0; table && r < table->rowCount(); ++r) {
            QStringList cells;
            // QTableWidget::item() returns null for a cell that was never given an item, so the
            // preview has to fill blank cells too, as in "4||||空行".
            for (int c = 0; c < table->columnCount(); ++c)
                cells << table->item(r, c)->text();
            rows << cells.join(u'|') + (table->item(r, 0)->checkState() == Qt::Checked ? "+" : "");
        }
        return rows;
    }

    static void Press(TForm* form, const char* button)
    {
        QTest::mouseClick(form->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }

    // The preview's rows of an import of the file, cancelled there.
    QStringList PreviewOf(const QString& path)
    {
        // The path is captured by value, since the responder stays set after this method returns.
        SetFileChoiceResponder([path](const FileChoice&) { return path; });
        QStringList preview;
        Application()->SetModalHook([&](TForm* form) {
            if (form->objectName() == u"ImportPreview") {
                preview = PreviewRows(form);
                Press(form, "BtnCancel");
            }
        });
        Action("actImport")->Execute();
        return preview;
    }

    // What the user saw of one import of WriteRows, OK pressed on the preview
    // and on the summary; the preview is left as a picture under that name.
    struct Outcome
    {
        QStringList preview;
        QStringList notices; // the texts of the preview's notices
        // Stays empty if no summary appears, so a test that checks its beginning fails.
        QString summary;
    };

    // Writes the workbook, opens the window and runs the import in one go, so anything a test
    // changes in the ledger or the service has to be in place before this call.
    Outcome ImportRows(const char* screenshot)
    {
        // The directory and its workbook are deleted on return; only the collected texts outlive
        // the import.
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("records.xlsx"));
        Python(WriteRows, { path });
        SetFileChoiceResponder([&](const FileChoice& choice) {
            EXPECT_EQ(choice.mode, FileChoice::Mode::Open);
            return path;
        });
        Open();
        Outcome outcome;
        Application()->SetModalHook([&](TForm* form) {
            if (form->objectName() == u"ImportPreview") {
                outcome.preview = PreviewRows(form);
                for (const QLabel* notice : form->findChildren<QLabel*>(QStringLiteral("Notice")))
                    outcome.notices << notice->text();
                // Saving a picture does not create missing directories.
                QDir().mkpath(QStringLiteral(QL_SCREENSHOT_DIR));
                // The picture and the texts are taken before OK is pressed, as that press ends the
                // dialog.
                form->grab().save(QStringLiteral(QL_SCREENSHOT_DIR "/") + QLatin1String(screenshot));
                Press(form, "BtnOK");
            } else if (form->objectName() == u"ImportSummary") {
                outcome.summary = form->findChild<QPlainTextEdit*>(QStringLiteral("Summary"))->toPlainText();
                Press(form, "BtnOK");
            }
        });
        Action("actImport")->Execute();
        Settle();
        return outcome;
    }
};

} // namespace

TEST_F(KmsxwhImportTest, PreviewsEachRowsVerdictAddsTheTickedOnesAndSumsUp)
{
    const Outcome outcome = ImportRows("import-preview.png");

    EXPECT_EQ(outcome.preview,
        (QStringList { "2|股票买入|借方科目|1003|新记录+", "3|1|0|1001|已存在", "4||||空行",
            "5|期货买入|贷方科目|1002|业务类别不存在", "6|2|借方|1002|借贷方向无效",
            "7|3|借方科目|9999|科目代码不在会计科目表中",
            "8|3|借方科目|1234567890123456|科目代码超过 15 个字节", "9|股票买入|1|1003|与第 2 行重复",
            "10|债券买入|5|2002|新记录+" }));
    EXPECT_EQ(outcome.notices, QStringList {}) << "the chart was read";
    EXPECT_EQ(Calls("KMSXWH_kmList").size(), 1) << "one chart per import, not one per row";
    EXPECT_EQ(Calls("KMSXWH_Item"),
        (QStringList {
            "Params ywlb=1 jdfx=1 km=1003", "Params ywlb=1 jdfx=0 km=1001", "Params ywlb=3 jdfx=5 km=2002" }))
        << "the records of the file's keys are asked for, each once, not every record's key";
    EXPECT_EQ(Calls("KMSXWH_Add_cg"),
        (QStringList { "param ywlb=1 jdfx=1 km=1003 old_jdfx= old_km=",
            "param ywlb=3 jdfx=5 km=2002 old_jdfx= old_km=" }));
    EXPECT_TRUE(outcome.summary.startsWith(QStringLiteral("新增 2 条，跳过 7 条，失败 0 条。\n\n跳过：\n"
                                                          "第 3 行（1，0，1001）：已存在\n")))
        << outcome.summary.toStdString();
    EXPECT_TRUE(
        outcome.summary.contains(QStringLiteral("第 7 行（3，借方科目，9999）：科目代码不在会计科目表中")));
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(Stored().contains(QStringLiteral("1 1 1003")));
    EXPECT_TRUE(Stored().contains(QStringLiteral("3 5 2002")));
    EXPECT_TRUE(Rows().contains(QStringLiteral("股票买入|借方科目|1003|科目1003"))) << "the list reloads";
}

TEST_F(KmsxwhImportTest, ANameThatTwoCategoriesShareIsAmbiguousAndItsRowsAreNotAdded)
{
    // A ledger written before category names had to be unique keeps its
    // pairs: the rule holds for new names only.
    RunProgram(QStringLiteral("sqlite3"),
        { dir.filePath("kmsxwh.db"),
            QStringLiteral("DROP TRIGGER ywlb_rules_insert; INSERT INTO ywlb VALUES (4, '股票买入')") });
    const Outcome outcome = ImportRows("import-preview-ambiguous.png");

    const QString ambiguous = QStringLiteral("业务类别「股票买入」有 2 个同名（编号 1、4），请填写编号");
    EXPECT_EQ(outcome.preview.value(0), QStringLiteral("2|股票买入|借方科目|1003|") + ambiguous);
    EXPECT_EQ(outcome.preview.value(7), QStringLiteral("9|股票买入|1|1003|") + ambiguous);
    EXPECT_EQ(outcome.preview.value(1), QStringLiteral("3|1|0|1001|已存在")) << "its number still names it";
    EXPECT_EQ(Calls("KMSXWH_Add_cg"), QStringList { "param ywlb=3 jdfx=5 km=2002 old_jdfx= old_km=" });
    // Neither candidate number may be picked for the shared name, so both possible records are
    // checked for.
    EXPECT_FALSE(Stored().contains(QStringLiteral("4 1 1003")));
    EXPECT_FALSE(Stored().contains(QStringLiteral("1 1 1003")));
}

TEST_F(KmsxwhImportTest, WithoutTheChartThePreviewSaysSoOnceAndTheServiceRefusesTheUnknownCode)
{
    FailCall(QStringLiteral("KMSXWH_kmList"), 1, QStringLiteral("科目表暂时无法读取"));
    const Outcome outcome = ImportRows("import-preview-without-chart.png");

    // Stops here on a wrong count, since the next check reads the first notice.
    ASSERT_EQ(outcome.notices.size(), 1);
    EXPECT_TRUE(outcome.notices[0].contains(QStringLiteral("无法读取会计科目表")))
        << outcome.notices[0].toStdString();
    // With no chart to check against, code 9999 passes the preview as new and ticked, which leaves
    // the decision to the service.
    EXPECT_EQ(outcome.preview.value(5), QStringLiteral("7|3|借方科目|9999|新记录+"));
    EXPECT_EQ(outcome.preview.value(0), QStringLiteral("2|股票买入|借方科目|1003|新记录+"));
    EXPECT_TRUE(outcome.summary.startsWith(
        QStringLiteral("新增 2 条，跳过 6 条，失败 1 条。\n\n失败：\n"
                       "第 7 行（3，借方科目，9999）：科目代码「9999」不在会计科目表中\n")))
        << outcome.summary.toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty()) << "neither the chart's failure nor a failed row shows a box";
}

TEST_F(KmsxwhImportTest, ACancelStopsBeforeTheNextRowAndTheSummarySaysWhere)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("records.xlsx"));
    Python(WriteRows, { path });
    SetFileChoiceResponder([&](const FileChoice&) { return path; });
    // With both times at zero the wait window can come up even during a very short call, so there
    // is a cancel button to find. The setting is static, so the destructor puts the usual times
    // back however the test ends.
    struct Timing
    {
        Timing() { WaitJob::setTiming(std::chrono::milliseconds(0), std::chrono::milliseconds(0)); }
        ~Timing() { WaitJob::setTiming(std::chrono::milliseconds(500), std::chrono::milliseconds(50)); }
    } timing;
    Open();
    QString summary;
    // The hook captures this by reference, so changing it switches the same hook from cancelling
    // the first import to confirming the second.
    bool previewCancelled = true;
    Application()->SetModalHook([&](TForm* form) {
        if (form->objectName() == u"ImportPreview")
            Press(form, previewCancelled ? "BtnCancel" : "BtnOK");
        else if (form->objectName() == u"ImportSummary")
            summary = form->findChild<QPlainTextEdit*>(QStringLiteral("Summary"))->toPlainText();
    });
    Action("actImport")->Execute();
    EXPECT_TRUE(Calls("KMSXWH_Add_cg").isEmpty()) << "a cancelled preview adds nothing";

    // 取消 on the wait window while the first row goes in.
    previewCancelled = false;
    // The answer still comes from the database, so the first row is really added. The click is
    // posted before that call, and the import must act on it before sending the next row.
    service.answerWith(QStringLiteral("KMSXWH_Add_cg"), [&](const QString& params) {
        // If no wait window is up, nothing is clicked, both ticked rows are sent, and the count
        // below fails.
        if (QWidget* cancel = WaitCancelButton())
            PostClick(cancel);
        ScriptedBusinessService::Answer answer;
        answer.outcome = database->call(QStringLiteral("KMSXWH_Add_cg"), params, answer.result, answer.error);
        return answer;
    });
    Action("actImport")->Execute();
    EXPECT_EQ(Calls("KMSXWH_Add_cg").size(), 1);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("新增 1 条，跳过 8 条，失败 0 条。")))
        << summary.toStdString();
    // A row turned down in the preview keeps its own reason; only a ticked row that was not
    // reached is put down to the cancel.
    EXPECT_TRUE(summary.contains(QStringLiteral("第 7 行（3，借方科目，9999）：科目代码不在会计科目表中")));
    EXPECT_TRUE(summary.contains(QStringLiteral("第 10 行（债券买入，5，2002）：导入已取消")));
}

TEST_F(KmsxwhImportTest, TheListsMenuOffersExportPrintImportAndTheFormat)
{
    Open();
    QStringList captions;
    for (int i = 0; i < Frame()->PopupMenu1->Items()->Count(); ++i)
        captions << Frame()->PopupMenu1->Items()->Items(i)->Caption();
    // Only the last four entries are compared, so whatever the menu holds above them does not
    // matter.
    EXPECT_EQ(captions.mid(captions.size() - 4), (QStringList { "导出", "打印", "导入", "导入说明" }));
    // 导出's hint tells what becomes of a text that a spreadsheet would run.
    EXPECT_TRUE(
        Action("actExcel")
            ->Hint()
            .contains(QStringLiteral("CSV 中以 =、+、-、@、制表符或回车开头的文字前加一个单引号（'）")));

    // Any request for a file fails the test: no answer is queued for the box here, and that must
    // not count as agreeing to save.
    SetFileChoiceResponder([](const FileChoice&) -> QString {
        ADD_FAILURE() << "no template unless asked for";
        return {};
    });
    Action("actDRSM")->Execute();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("导入说明"));
    EXPECT_TRUE(
        boxes.shown[0].text.contains(QStringLiteral("业务类别,借贷方向,科目代码\n股票买入,借方科目,1101")));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(
        QStringLiteral("是否保存导入模板？模板是一个 Excel 工作簿，有标题行、一行示例和一页导入说明。")));
}

// The template's sheets, each cell "A1=repr(value)" with the bold of the
// first sheet's titles and its frozen cell.
const char* const ReadTemplate = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames, wb.worksheets[0].freeze_panes)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        print(' '.join('%s=%r' % (c.coordinate, c.value) for c in row if c.value is not None))
print(' '.join(str(c.font.b) + ':' + c.number_format for c in wb.worksheets[0][1] + wb.worksheets[0][2]))
)";

TEST_F(KmsxwhImportTest, TheFormatOffersATemplateThatImportsItsExampleRow)
{
    QTemporaryDir files;
    // The name has no suffix on purpose: the save has to append .xlsx, and the checks below look
    // for the file under the completed name.
    const QString path = files.filePath(QStringLiteral("模板"));
    SetFileChoiceResponder([&](const FileChoice& choice) {
        EXPECT_EQ(choice.mode, FileChoice::Mode::Save);
        EXPECT_EQ(choice.suggested, QStringLiteral("科目筛选维护导入模板.xlsx"));
        return path;
    });
    Open();
    // The answer has to be queued before the action runs, because the question comes up inside
    // Execute().
    boxes.answers = { 6 }; // 是
    Action("actDRSM")->Execute();
    // The first box is the format with its question, the second reports the saved file.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].text,
        QStringLiteral("已保存导入模板到 %1。")
            .arg(QDir::toNativeSeparators(path + QStringLiteral(".xlsx"))));

    const QStringList lines = Python(ReadTemplate, { path + QStringLiteral(".xlsx") }).split(u'\n');
    ASSERT_GE(lines.size(), 6);
    // Freezing at A2 keeps the row above it, the titles, in view.
    EXPECT_EQ(lines[0], "['科目筛选维护', '导入说明'] A2");
    EXPECT_EQ(lines[1], "A1='业务类别' B1='借贷方向' C1='科目代码'");
    EXPECT_EQ(lines[2], "A2='股票买入' B2='借方科目' C2='1101'");
    EXPECT_TRUE(lines[3].startsWith("A1='导入文件：Excel 工作簿")) << lines[3].toStdString();
    EXPECT_TRUE(lines.contains(
        "A4='  借贷方向：对应科目、借方科目、贷方科目、利息所得税科目、减值准备科目、减值损失科目，或其代码 "
        "0 到 5'"))
        << lines.join(u'\n').toStdString();
    // The output ends with a newline, so the last element of the split is empty and the fonts'
    // line is the one before it. The three titles are bold; the three example cells have the text
    // format @, which keeps a typed code as text.
    EXPECT_EQ(
        lines.value(lines.size() - 2), "True:General True:General True:General False:@ False:@ False:@");

    // The template as it stands is a file the import takes.
    EXPECT_EQ(PreviewOf(path + QStringLiteral(".xlsx")), QStringList { "2|股票买入|借方科目|1101|新记录+" });
}

// The list's own workbook has its heading above the title row; imported
// back, each of its rows is found below it and is already there.
TEST_F(KmsxwhImportTest, TheListsOwnWorkbookImportsBackBelowItsHeading)
{
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("list.xlsx"));
    SetFileChoiceResponder([&](const FileChoice&) { return path; });
    Open();
    Action("actExcel")->Execute();
    // value(0) gives an empty box when none was shown, so building the failure message cannot read
    // past the end.
    ASSERT_TRUE(QFile::exists(path)) << boxes.shown.value(0).text.toStdString();

    const QStringList preview = PreviewOf(path);
    QStringList expected;
    int line = 3; // below the heading and the title row
    // Takes the first three fields and drops the account's name: "股票买入|借方科目|1003|科目1003" gives
    // "股票买入|借方科目|1003". With no "+" expected, the comparison also proves that no existing record
    // is ticked.
    for (const QString& row : Rows())
        expected << QString::number(line++) + u'|' + row.section(u'|', 0, 2) + QStringLiteral("|已存在");
    // An empty list would match an empty preview and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(preview, expected);
}
