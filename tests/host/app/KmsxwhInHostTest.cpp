// The real function module inside the host: opened from the host's tool bar
// on the host's database, with the rights the host's users have there.
#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"
#include "host/app/HostScreenshot.h"
#include "host/app/HostSession.h"
#include "host/app/KmsxwhModule.h"
#include "platform/widgets/Action.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/ToolBar.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/Settle.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test calls Start once, then works on window as a user would, and TearDown takes it all
// down. Message boxes raised in between are collected in boxes instead of waiting for somebody to
// press a button, so an empty list afterwards means that none came up.
class KmsxwhInHost : public ::testing::Test
{
protected:
    // The host as it starts for `user` on a new demo database.
    void Start(const QString& user)
    {
        HostOptions options;
        options.database = dir.filePath("host.db");
        options.user = user;
        session = HostSession::open(options, false);
        window = std::make_unique<HostMainWindow>();
        // The maker captures the fixture and calls its module whenever the host asks for the
        // window, so module has to outlive window.
        window->setKmsxwhMaker([this] { return module.openWindow(); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Every box is answered with 1 at once. The responder writes into this fixture and is held
        // by the application object, so TearDown must take it away again.
        Application()->SetMessageBoxResponder([this](const QString& text, const QString&, int) {
            boxes << text;
            return 1;
        });
    }

    // The hooks go first: a modal hook may refer to local variables of the test body, which has
    // ended by now. The window goes before the session it was opened on.
    void TearDown() override
    {
        Application()->SetMessageBoxResponder({});
        Application()->SetModalHook({});
        window.reset();
        session.reset();
    }

    // Opens the function as the user does, from the host's tool bar.
    QWidget* OpenFunction()
    {
        // The click lands on the widget the tool bar made for the action, so a disabled or missing
        // button fails here as it would for the user. If no tab opens, currentWidget() is null,
        // which is why callers check the page first.
        auto* bar = window->findChild<QToolBar*>("MainToolBar");
        QTest::mouseClick(bar->widgetForAction(window->kmsxwhAction()), Qt::LeftButton);
        Settle();
        return window->tabs()->currentWidget();
    }

    // The captions in tool bar order, with "(off)" added to a disabled button, as in "删除(off)".
    // Buttons of another style are left out.
    static QStringList Captions(QWidget* page)
    {
        QStringList captions;
        for (TToolButton* button : page->findChild<TToolBar*>("ToolBar1")->Buttons()) {
            if (button->Style() == tbsButton)
                captions << button->text() + (button->isEnabled() ? "" : "(off)");
        }
        return captions;
    }

    // Declared first and so destroyed last: the database file lies in this folder. The same rule
    // keeps module alive longer than window.
    QTemporaryDir dir;
    const KmsxwhModule module;
    std::unique_ptr<HostSession> session;
    std::unique_ptr<HostMainWindow> window;
    QStringList boxes;
};

TEST_F(KmsxwhInHost, TheFunctionShowsTheHostsRecordsWithPicturedButtonsAndCloses)
{
    Start(QString());
    QWidget* page = OpenFunction();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), "FrmKMSXWH_Container");
    EXPECT_EQ(Captions(page), (QStringList { "查看", "新建", "编辑", "删除", "刷新", "关闭" }));
    for (TToolButton* button : page->findChild<TToolBar*>("ToolBar1")->Buttons()) {
        if (button->Style() == tbsButton) {
            EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        }
    }

    auto* grid = page->findChild<TDBGridEh*>("DBGridEh1");
    ASSERT_NE(grid, nullptr);
    // The pointer is read again after the category changes, so the list is expected to refill this
    // model and not to replace it.
    const QAbstractItemModel* model = grid->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList { "选择", "业务类别", "借贷方向", "科目代码", "科目名称" }));
    EXPECT_GT(model->rowCount(), 10);

    // Another category: only its records.
    auto* categories = page->findChild<QComboBox*>("cbbYwlb");
    // The Down key needs a further entry to move to.
    ASSERT_GT(categories->count(), 2);
    categories->setFocus();
    QTest::keyClick(categories, Qt::Key_Down);
    Settle();
    const QString chosen = categories->currentText();
    // Without any rows the loop below would pass without checking anything.
    ASSERT_GT(model->rowCount(), 0);
    // Column 1 is 业务类别, as the titles above have shown.
    for (int r = 0; r < model->rowCount(); ++r)
        ASSERT_EQ(model->data(model->index(r, 1)).toString(), chosen);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();

    // The host's "rebuild the navigator" gives a new list in front, on the
    // same category; the older one stays behind it.
    window->findChild<QAction*>("acRebuildNavigator")->trigger();
    Settle();
    const QList<TDBGridEh*> grids = page->findChildren<TDBGridEh*>("DBGridEh1");
    ASSERT_EQ(grids.size(), 2);
    // Both grids have the same name, so the new one is told apart by not being the grid found
    // earlier.
    TDBGridEh* front = grids.at(0) == grid ? grids.at(1) : grids.at(0);
    // childAt gives the topmost visible child at the point. At the centre of the new grid that
    // must be its own viewport; the old grid's viewport would mean that the old list still covers
    // it.
    EXPECT_EQ(page->childAt(front->mapTo(page, front->rect().center())), front->viewport());
    EXPECT_EQ(front->model()->rowCount(), model->rowCount());

    // 关闭 closes the function, and its tab goes with it.
    TToolButton* close = page->findChild<TToolButton*>("btnClose");
    // QPointer turns null when the page is really deleted. That may happen in a later turn of the
    // event loop, so the check below waits up to two seconds.
    QPointer<QWidget> gone = page;
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 2000);
    EXPECT_EQ(window->tabs()->count(), 0);
}

TEST_F(KmsxwhInHost, InsertOpensTheRecordDialogAndTheNewRecordIsListed)
{
    Start(QString());
    QWidget* page = OpenFunction();
    ASSERT_NE(page, nullptr);
    auto* grid = page->findChild<TDBGridEh*>("DBGridEh1");
    auto* categories = page->findChild<QComboBox*>("cbbYwlb");
    categories->setFocus();
    QTest::keyClick(categories, Qt::Key_Down);
    Settle();
    // Counted after the category is chosen, so that the rise by one is due to the new record
    // alone.
    const int rows = grid->model()->rowCount();

    QString caption;
    // Set before the key is sent, because the dialog is modal and opens while the key is being
    // handled. The hook plays the user: it types the code and presses OK.
    Application()->SetModalHook([&](TForm* dialog) {
        caption = dialog->Caption();
        auto* code = dialog->findChild<TEdit*>("edtKm");
        ASSERT_NE(code, nullptr);
        code->setFocus();
        QTest::keyClicks(code, QStringLiteral("1001"));
        QTest::mouseClick(dialog->findChild<TBitBtn*>("BBtnOK"), Qt::LeftButton);
    });
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    Settle();

    // An empty caption here would mean that the hook never ran, so no dialog was shown.
    EXPECT_EQ(caption, QStringLiteral("科目筛选维护－新建"));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
    EXPECT_EQ(grid->model()->rowCount(), rows + 1);
}

TEST_F(KmsxwhInHost, AUserWithoutTheDeleteRightCannotDelete)
{
    Start(QStringLiteral("lihua"));
    QWidget* page = OpenFunction();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Captions(page), (QStringList { "查看", "新建", "编辑", "删除(off)", "刷新", "关闭" }));

    // Nor with the Delete key: the disabled action does nothing.
    auto* grid = page->findChild<TDBGridEh*>("DBGridEh1");
    const int rows = grid->model()->rowCount();
    QTest::keyClick(grid, Qt::Key_Delete);
    Settle();
    // A question or an error about deleting would show up here even if the row stayed.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" / ").toStdString();
    EXPECT_EQ(grid->model()->rowCount(), rows);
}

} // namespace

// The picture is what the user would see: the actions' enabling is in it.
// It is kept in the build folder (screenshots/kmsxwh-lihua.png) to look at.
TEST_F(KmsxwhInHost, AScreenshotShowsTheActionsAsTheUserWouldFindThem)
{
    Start(QStringLiteral("lihua"));
    ASSERT_NE(window->openKmsxwh(), nullptr);
    // Only the folder is taken from HOSTAPP_SCREENSHOT. The picture lies outside the temporary
    // folder and so outlasts the test.
    const QString png = QFileInfo(QStringLiteral(HOSTAPP_SCREENSHOT)).dir().filePath("kmsxwh-lihua.png");
    QString error;
    ASSERT_TRUE(saveScreenshot(window.get(), png, error)) << error.toStdString();
    EXPECT_EQ(Captions(window->tabs()->currentWidget()),
        (QStringList { "查看", "新建", "编辑", "删除(off)", "刷新", "关闭" }));
    // Read back from the disk: QImage is null for a file that is missing or cannot be decoded.
    EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(KmsxwhInHost, AboutNamesTheVersionAndTheDatabase)
{
    Start(QString());
    window->setSession(QStringLiteral("系统管理员"), session->database());
    const QString about = window->aboutText();
    EXPECT_TRUE(about.contains(QStringLiteral("版本 ") + QStringLiteral(QLHOST_VERSION)))
        << about.toStdString();
    EXPECT_TRUE(about.contains(session->database())) << about.toStdString();
}
