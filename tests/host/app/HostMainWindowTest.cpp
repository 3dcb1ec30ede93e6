/*
 * Drives the main window as a user does, through its tool button, its tabs and its actions. The
 * window gets its function window from a maker function, which the fixture replaces by one that
 * counts its calls and asks a test module. The window keeps at most one such page open: a new
 * request fetches the open page, and only closing the tab lets the maker run again. A hint label
 * shows while no tab is open.
 */
#include "host/app/HostMainWindow.h"

#include "host/app/KmsxwhModule.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class HostMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setKmsxwhMaker([this] {
            ++made;
            QString error;
            return module.createWindow(error);
        });
        // Clicks and isVisible() need a window that is really shown, so the setup waits until it
        // is exposed.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The tool button of "科目筛选维护", as the user finds it.
    QToolButton* toolButton()
    {
        auto* bar = window.findChild<QToolBar*>("MainToolBar");
        return qobject_cast<QToolButton*>(bar->widgetForAction(window.kmsxwhAction()));
    }

    // Declared before the window and so destroyed after it: the pages in its tabs come from this
    // module.
    KmsxwhModule module { QStringLiteral(HOSTAPP_FAKE_MODULE) };
    HostMainWindow window;
    int made = 0;
};

TEST_F(HostMainWindowTest, ToolButtonOpensTheFunctionInOneTab)
{
    QToolButton* button = toolButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "科目筛选维护");
    EXPECT_TRUE(window.findChild<QLabel*>("lblHint")->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(window.tabs()->count(), 1);
    EXPECT_EQ(window.tabs()->tabText(0), "科目筛选维护");
    QWidget* page = window.tabs()->widget(0);
    EXPECT_EQ(page->objectName(), "FrmKMSXWH_Container");
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(window.findChild<QLabel*>("lblHint")->isVisible());

    // Asking again brings the open window to the front instead of a second one.
    QTest::mouseClick(button, Qt::LeftButton);
    window.kmsxwhAction()->trigger();
    EXPECT_EQ(window.tabs()->count(), 1);
    // Three requests, one call of the maker.
    EXPECT_EQ(made, 1);
}

TEST_F(HostMainWindowTest, ClosingTheTabFreesTheWindowAndAllowsANewOne)
{
    // A QPointer turns null when its object is deleted, so it can tell a freed page from one that
    // was only taken out of the tabs.
    QPointer<QWidget> page = window.openKmsxwh();
    ASSERT_TRUE(page);

    QWidget* closeButton = window.tabs()->tabBar()->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(closeButton, nullptr);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    // Waited for, because the page may be deleted a turn of the event loop after the click.
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 2000);
    EXPECT_EQ(window.tabs()->count(), 0);
    EXPECT_TRUE(window.findChild<QLabel*>("lblHint")->isVisible());
    EXPECT_FALSE(window.findChild<QAction*>("acCloseTab")->isEnabled());

    EXPECT_NE(window.openKmsxwh(), nullptr);
    EXPECT_EQ(made, 2);
}

TEST_F(HostMainWindowTest, RebuildsTheNavigatorOfTheWindowInFront)
{
    QAction* rebuild = window.findChild<QAction*>("acRebuildNavigator");
    EXPECT_FALSE(rebuild->isEnabled());
    QWidget* page = window.openKmsxwh();
    ASSERT_TRUE(rebuild->isEnabled());
    rebuild->trigger();
    // The page of the test module counts the rebuild requests in this property.
    EXPECT_EQ(page->property("rebuilds").toInt(), 1);
}

// A function window that has work pending and refuses to close.
class BusyWindow : public QWidget
{
protected:
    // An ignored close event makes close() return false and leaves the window open.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST_F(HostMainWindowTest, AWindowThatRefusesToCloseKeepsTheHostOpen)
{
    QPointer<QWidget> busy = new BusyWindow;
    window.setKmsxwhMaker([&] { return busy.data(); });
    window.openKmsxwh();

    EXPECT_FALSE(window.close());
    // Lets anything the refused close has queued run before the window and its page are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(busy);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.tabs()->count(), 1);
}

TEST_F(HostMainWindowTest, NoWindowMeansNoTab)
{
    // Stands for a module that could not give a window; no empty tab may appear.
    window.setKmsxwhMaker([] { return nullptr; });
    window.kmsxwhAction()->trigger();
    EXPECT_EQ(window.tabs()->count(), 0);
}

} // namespace
