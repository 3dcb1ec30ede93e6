#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;

// The host's main window: its own main menu and tool bar, and a tab for each
// function window a module opens. The window does not know how a function's
// window is made: it is given a maker per function, which answers the new
// window or nothing (and has then told the user why).
class HostMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    using WindowMaker = std::function<QWidget*()>;

    explicit HostMainWindow(QWidget* parent = nullptr);

    // Sets what "科目筛选维护" opens.
    void setKmsxwhMaker(WindowMaker maker) { m_kmsxwhMaker = std::move(maker); }
    // The user and database shown in the title and the status bar, and
    // beside them what the user should know of the connection ("连接未加密";
    // none when empty).
    void setSession(const QString& user, const QString& database, const QString& connectionNotice = {});

    // Opens the account filter maintenance in a tab, or brings its open tab
    // to the front. Answers the window, or nothing when it could not be made.
    QWidget* openKmsxwh();

    // Asks the window in a tab to close; its tab goes when it is freed.
    // False when the window refused.
    bool closeTab(int index);
    // Asks every window in a tab to close (each asks about unsaved work).
    // False when one refused.
    bool closeAllTabs();
    // Puts the commands of the people and their sign-in into the 系统 menu,
    // above 退出.
    void addSystemActions(const QList<QAction*>& actions);

    QTabWidget* tabs() const { return m_tabs; }
    // What 关于 shows: the program, its version and the database in use.
    QString aboutText() const;
    QAction* kmsxwhAction() const { return m_acKmsxwh; }

    // Where the window opens: the place and size it had when it last closed
    // (kept in the user's ini file), else its default size centred; either
    // way within the screen's free area, whatever its size and scale.
    void placeOnScreen();

protected:
    // The host ends only when every function window agreed to close.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void savePlace();
    void addFunctionTab(QWidget* window, const QString& caption);
    void rebuildNavigator();
    void showAbout();
    void updateWindowActions();

    QStackedWidget* m_central = nullptr;
    QTabWidget* m_tabs = nullptr;
    QAction* m_acKmsxwh = nullptr;
    QAction* m_acExit = nullptr;
    QMenu* m_systemMenu = nullptr;
    QAction* m_acRebuild = nullptr;
    QAction* m_acCloseTab = nullptr;
    QAction* m_acCloseAll = nullptr;
    QLabel* m_sessionLabel = nullptr;
    QString m_database;
    QPointer<QWidget> m_kmsxwhWindow;
    WindowMaker m_kmsxwhMaker;
};
