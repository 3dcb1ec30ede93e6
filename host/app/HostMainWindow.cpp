/*
 * Builds the host's main window and runs its tabs from opening to closing. A stack shows either a
 * hint or the tab widget, and updateWindowActions() chooses the page and enables the window
 * commands from the tabs there are, so it follows each change of the current tab. A function
 * window comes from its maker, becomes a tab page and is freed once it closes. Ending the host
 * goes through closeEvent(), which asks the windows first and saves the window's place only when
 * none refused.
 */
#include "host/app/HostMainWindow.h"

#include "module/host/INavigatorWindow.h"
#include "module/host/Qliniutils.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace {

// Shared by the command and its tab, so that both read alike.
const QString kKmsxwhCaption = QStringLiteral("科目筛选维护");
// Section and key of the ini file under which savePlace() writes and placeOnScreen() reads the
// geometry; both must use the same pair.
const QString kPlaceSection = QStringLiteral("HostWindow");
const QString kPlaceKey = QStringLiteral("Geometry");
// Room kept for a window manager's frame around the default size.
const QSize kFrameAllowance(16, 48);

} // namespace

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("HostMainWindow"));
    setWindowTitle(QStringLiteral("财务核算系统"));
    resize(1180, 720);

    // The central area shows a short hint while no function window is open,
    // the tabs otherwise.
    m_central = new QStackedWidget(this);
    auto* hint = new QLabel(QStringLiteral("请从“基础设置”菜单或工具栏打开功能窗口。"), m_central);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setEnabled(false);
    m_central->addWidget(hint);
    m_tabs = new QTabWidget(m_central);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_central->addWidget(m_tabs);
    setCentralWidget(m_central);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &HostMainWindow::closeTab);
    // The slot uses actions that buildMenus() creates further down. No tab is added before then,
    // so it is not called too early.
    connect(m_tabs, &QTabWidget::currentChanged, this, &HostMainWindow::updateWindowActions);

    // Must come before updateWindowActions() below, which dereferences the actions made here.
    buildMenus();

    m_sessionLabel = new QLabel(this);
    statusBar()->addPermanentWidget(m_sessionLabel);
    statusBar()->showMessage(QStringLiteral("就绪"));
    updateWindowActions();
}

// One action per command, shared by menu and tool bar.
void HostMainWindow::buildMenus()
{
    QStyle* st = style();

    m_acKmsxwh = new QAction(st->standardIcon(QStyle::SP_FileDialogDetailedView), kKmsxwhCaption, this);
    m_acKmsxwh->setObjectName(QStringLiteral("acKMSXWH"));
    m_acKmsxwh->setStatusTip(QStringLiteral("维护业务类别、借贷方向与会计科目的对应关系"));
    connect(m_acKmsxwh, &QAction::triggered, this, [this] { openKmsxwh(); });

    // Also kept in m_acExit: addSystemActions() needs it as the place to insert before.
    auto* acExit = m_acExit
        = new QAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出(&X)"), this);
    acExit->setObjectName(QStringLiteral("acExit"));
    // The text under the tool bar button, without the menu's access key.
    acExit->setIconText(QStringLiteral("退出"));
    acExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Closes the window instead of quitting the application, so that closeEvent() runs and a
    // function window can still refuse.
    connect(acExit, &QAction::triggered, this, &QWidget::close);

    m_acRebuild
        = new QAction(st->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("重建导航(&R)"), this);
    m_acRebuild->setObjectName(QStringLiteral("acRebuildNavigator"));
    m_acRebuild->setStatusTip(QStringLiteral("重新生成当前窗口的导航并重新载入列表"));
    connect(m_acRebuild, &QAction::triggered, this, &HostMainWindow::rebuildNavigator);

    m_acCloseTab = new QAction(QStringLiteral("关闭当前窗口(&C)"), this);
    m_acCloseTab->setObjectName(QStringLiteral("acCloseTab"));
    m_acCloseTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    // The index is read when the command runs, not when it is connected. Without a tab it is -1,
    // for which closeTab() finds no window and does nothing.
    connect(m_acCloseTab, &QAction::triggered, this, [this] { closeTab(m_tabs->currentIndex()); });

    m_acCloseAll = new QAction(QStringLiteral("关闭全部窗口(&A)"), this);
    m_acCloseAll->setObjectName(QStringLiteral("acCloseAll"));
    connect(m_acCloseAll, &QAction::triggered, this, &HostMainWindow::closeAllTabs);

    auto* acAbout = new QAction(QStringLiteral("关于(&A)..."), this);
    acAbout->setObjectName(QStringLiteral("acAbout"));
    connect(acAbout, &QAction::triggered, this, &HostMainWindow::showAbout);

    m_systemMenu = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    m_systemMenu->addAction(acExit);
    QMenu* basic = menuBar()->addMenu(QStringLiteral("基础设置(&B)"));
    basic->addAction(m_acKmsxwh);
    QMenu* window = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    window->addAction(m_acRebuild);
    window->addSeparator();
    window->addAction(m_acCloseTab);
    window->addAction(m_acCloseAll);
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(acAbout);

    QToolBar* bar = addToolBar(QStringLiteral("常用"));
    bar->setObjectName(QStringLiteral("MainToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->addAction(m_acKmsxwh);
    bar->addSeparator();
    bar->addAction(acExit);
}

// Both insertions go directly before 退出, so the actions come first, then the separator, then 退出. A
// second call adds its own group and separator below the first group.
void HostMainWindow::addSystemActions(const QList<QAction*>& actions)
{
    m_systemMenu->insertActions(m_acExit, actions);
    m_systemMenu->insertSeparator(m_acExit);
}

void HostMainWindow::setSession(const QString& user, const QString& database, const QString& connectionNotice)
{
    setWindowTitle(QStringLiteral("财务核算系统 - %1").arg(user));
    // Both values go in with one arg() call, so a "%2" inside a user name stays text and is not
    // replaced by the database.
    QString text = QStringLiteral("用户：%1    数据库：%2").arg(user, database);
    if (!connectionNotice.isEmpty())
        text += QStringLiteral("    ") + connectionNotice;
    m_sessionLabel->setText(text);
    // Kept for aboutText(), which shows no database until this has run.
    m_database = database;
}

QWidget* HostMainWindow::openKmsxwh()
{
    // A QPointer, which turns null when the window is freed; after that the maker is asked for a
    // new one.
    if (m_kmsxwhWindow) {
        m_tabs->setCurrentWidget(m_kmsxwhWindow);
        return m_kmsxwhWindow;
    }
    if (!m_kmsxwhMaker)
        return nullptr;
    QWidget* window = m_kmsxwhMaker();
    if (!window)
        return nullptr;
    m_kmsxwhWindow = window;
    addFunctionTab(window, kKmsxwhCaption);
    return window;
}

// The tab widget takes the window as its page; the window is freed when it
// closes, and a freed page leaves the tab widget by itself.
void HostMainWindow::addFunctionTab(QWidget* window, const QString& caption)
{
    // Makes close() free the window, on which both the tab's removal and the reset of
    // m_kmsxwhWindow depend.
    window->setAttribute(Qt::WA_DeleteOnClose);
    const int index = m_tabs->addTab(window, caption);
    // Adding a tab beside others does not bring it to the front by itself.
    m_tabs->setCurrentIndex(index);
    window->show();
    updateWindowActions();
}

// True also when there is no window at the index, as nothing stands in the way of closing. The
// window is freed later, from the event loop, so its tab may still be there on return.
bool HostMainWindow::closeTab(int index)
{
    QWidget* window = m_tabs->widget(index);
    return !window || window->close();
}

bool HostMainWindow::closeAllTabs()
{
    bool all = true;
    // Runs from the last tab down, so that a tab that goes does not shift those still to be asked.
    // closeTab() stands before && so that it is called even after a refusal: if the middle one of
    // three refuses, the first is still asked and the answer is false.
    for (int i = m_tabs->count() - 1; i >= 0; --i)
        all = closeTab(i) && all;
    return all;
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    if (closeAllTabs()) {
        // Saved only once the end is certain. After a refusal the host stays open, without the
        // windows that had agreed to close.
        savePlace();
        event->accept();
    } else {
        event->ignore();
    }
}

void HostMainWindow::placeOnScreen()
{
    if (!IniFilename.isEmpty()) {
        // The geometry is binary, so the ini file holds it as Base64 text. A missing entry gives
        // an empty array, and data Qt cannot read makes restoreGeometry() answer false; both lead
        // on to the default place.
        const QByteArray saved
            = QByteArray::fromBase64(TqlIniFile().ReadString(kPlaceSection, kPlaceKey, {}).toLatin1());
        // Qt brings a saved place that lies off this screen, or is larger than
        // it, back inside it.
        if (!saved.isEmpty() && restoreGeometry(saved))
            return;
    }
    // The offscreen platform's screen is no screen anybody sees: a picture
    // of the window keeps its whole default size.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    const QRect free = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // With a free area of 1366 x 728 the allowance leaves 1350 x 680, so the window becomes 1180 x
    // 680 and its corner goes to 92, 23.
    const QSize size = QSize(1180, 720).boundedTo(free.size() - kFrameAllowance);
    resize(size);
    move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}

void HostMainWindow::savePlace()
{
    if (IniFilename.isEmpty())
        return;
    // A failure is only logged: this runs inside closeEvent(), and a place that cannot be saved
    // must not keep the host from ending.
    try {
        TqlIniFile ini;
        ini.WriteString(kPlaceSection, kPlaceKey, QString::fromLatin1(saveGeometry().toBase64()));
        ini.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
    }
}

void HostMainWindow::rebuildNavigator()
{
    // Null for a window without this interface and also when no tab is open; then nothing happens.
    if (auto* navigator = qobject_cast<INavigatorWindow*>(m_tabs->currentWidget()))
        navigator->RebuildNavigator();
}

void HostMainWindow::updateWindowActions()
{
    const bool any = m_tabs->count() > 0;
    // The pages are numbered in the order the constructor added them: 0 is the hint, 1 the tabs.
    m_central->setCurrentIndex(any ? 1 : 0);
    m_acCloseTab->setEnabled(any);
    m_acCloseAll->setEnabled(any);
    m_acRebuild->setEnabled(qobject_cast<INavigatorWindow*>(m_tabs->currentWidget()) != nullptr);
}

QString HostMainWindow::aboutText() const
{
    // QLHOST_VERSION must be defined as a string literal, since QStringLiteral takes nothing else.
    return QStringLiteral(
        "财务核算系统 版本 %1\n\n宿主程序 qlhost，载入功能模块“科目筛选维护”（qlKMSXWH）。\n\n"
        "数据库：%2")
        .arg(QStringLiteral(QLHOST_VERSION), m_database);
}

void HostMainWindow::showAbout()
{
    QMessageBox::about(this, QStringLiteral("关于"), aboutText());
}
