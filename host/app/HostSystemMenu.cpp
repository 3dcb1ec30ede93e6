/*
 * Puts four commands into the main window's system menu and carries them out on the current
 * session. Three open a modal dialog that works on the session's service; the fourth closes the
 * tabs, signs another person in and then refreshes what the window shows of the session. Window
 * and session are held by reference, so both must outlive the object.
 */
#include "host/app/HostSystemMenu.h"

#include "host/app/HostAuditLogDialog.h"
#include "host/app/HostMainWindow.h"
#include "host/app/HostPasswordDialog.h"
#include "host/app/HostPeopleDialog.h"
#include "host/app/HostSession.h"
#include "host/service/StoredBusinessService.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QDir>

// The window is the QObject parent, and this object parents the actions. An instance on the stack
// has to be declared after the window, as main does, so that it is destroyed first and the window
// does not delete it.
HostSystemMenu::HostSystemMenu(HostMainWindow& window, HostSession& session)
    : QObject(&window), m_window(window), m_session(session)
{
    acPeople = new QAction(QStringLiteral("操作员与权限(&U)..."), this);
    acPeople->setObjectName(QStringLiteral("acPeople"));
    acPeople->setStatusTip(QStringLiteral("查看操作员，新增操作员，修改权限，停用与启用，重设密码"));
    connect(acPeople, &QAction::triggered, this, &HostSystemMenu::openPeople);

    acAuditLog = new QAction(QStringLiteral("操作日志(&L)..."), this);
    acAuditLog->setObjectName(QStringLiteral("acAuditLog"));
    acAuditLog->setStatusTip(QStringLiteral("按日期、操作人和操作查看经服务所做的修改，并可导出"));
    connect(acAuditLog, &QAction::triggered, this, &HostSystemMenu::openAuditLog);

    acChangePassword = new QAction(QStringLiteral("修改密码(&P)..."), this);
    acChangePassword->setObjectName(QStringLiteral("acChangePassword"));
    connect(acChangePassword, &QAction::triggered, this, &HostSystemMenu::changePassword);

    acSwitchUser = new QAction(QStringLiteral("更换操作员(&O)..."), this);
    acSwitchUser->setObjectName(QStringLiteral("acSwitchUser"));
    acSwitchUser->setStatusTip(QStringLiteral("关闭已打开的功能窗口，以另一位操作员登录"));
    connect(acSwitchUser, &QAction::triggered, this, &HostSystemMenu::switchUser);

    m_window.addSystemActions({ acPeople, acAuditLog, acChangePassword, acSwitchUser });
}

void HostSystemMenu::openPeople()
{
    HostPeopleDialog dialog(m_session.service(), &m_window);
    dialog.ShowModal();
}

void HostSystemMenu::openAuditLog()
{
    HostAuditLogDialog dialog(m_session.service(), &m_window);
    dialog.ShowModal();
}

void HostSystemMenu::changePassword()
{
    // The callback uses this reference while the dialog is open. It catches nothing, so an error
    // from the service passes on to the dialog that called it.
    StoredBusinessService& service = m_session.service();
    HostPasswordDialog dialog(
        HostPasswordDialog::Kind::ChangeOwn, m_session.userName(),
        [&service](const QString& oldPassword, const QString& newPassword) {
            service.changePassword(oldPassword, newPassword);
        },
        &m_window);
    if (dialog.ShowModal() == mrOk)
        Application()->MessageBox(QStringLiteral("密码已修改，下次登录请使用新密码。"),
            QStringLiteral("修改密码"), MB_OK | MB_ICONASTERISK);
}

bool HostSystemMenu::switchUser()
{
    // The tabs close first: when one refuses, the session is left untouched. A log-in cancelled
    // afterwards also gives false, with the tabs already closed.
    if (!m_window.closeAllTabs() || !m_session.switchUser())
        return false;
    showSession();
    return true;
}

void HostSystemMenu::showSession()
{
    m_window.setSession(
        m_session.userName(), QDir::toNativeSeparators(m_session.database()), m_session.connectionNotice());
}
