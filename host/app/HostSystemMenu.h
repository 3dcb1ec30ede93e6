#pragma once

#include <QObject>

class HostMainWindow;
class HostSession;
class QAction;

// The 系统 menu's commands of the people who work with the host:
// 操作员与权限 (HostPeopleDialog), 操作日志 (HostAuditLogDialog), 修改密码 (the signed-in person's own) and
// 更换操作员, which closes the function windows (each asks about unsaved
// work) and signs another person in without ending the program.
class HostSystemMenu : public QObject
{
    Q_OBJECT
public:
    HostSystemMenu(HostMainWindow& window, HostSession& session);

    void openPeople();
    void openAuditLog();
    void changePassword();
    // False when a window refused to close or the person cancelled the log-in:
    // the current user then stays signed in.
    bool switchUser();

    QAction* acPeople;
    QAction* acAuditLog;
    QAction* acChangePassword;
    QAction* acSwitchUser;

private:
    void showSession();

    HostMainWindow& m_window;
    HostSession& m_session;
};
