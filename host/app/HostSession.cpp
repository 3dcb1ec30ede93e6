#include "host/app/HostSession.h"

#include "host/app/HostColourScheme.h"
#include "host/app/HostOptions.h"
#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/widgets/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString HostSession::hostIniPath()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QString HostSession::userIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/user.ini");
}

QString HostSession::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/qlhost.db");
}

HostSession::HostSession(const HostOptions& options)
{
    // Ini files, byte-string business calls and the module's texts are in
    // code page 936: without its converter they would come out empty or
    // garbled, so the host refuses to start instead.
    Gbk::checkAvailable();
    // The host packages keep the user's own settings here (a window's last
    // find conditions, for one); the folder must exist for the first write.
    QDir().mkpath(QFileInfo(userIniPath()).absolutePath());
    IniFilename = userIniPath();
    openDatabase(options.database.isEmpty() ? defaultDatabasePath() : options.database, options.user);
    BusinessGateway::install(m_service.get());
    try {
        // Modules attach the block when they load, so it must exist first.
        m_globalMemory.publish(Application()->Handle(), HostColourScheme::read(hostIniPath()));
    } catch (...) {
        BusinessGateway::uninstall();
        throw;
    }
}

HostSession::~HostSession()
{
    if (BusinessGateway::service() == m_service.get())
        BusinessGateway::uninstall();
}

void HostSession::openDatabase(const QString& file, const QString& user)
{
    m_database = QFileInfo(file).absoluteFilePath();
    const QString folder = QFileInfo(m_database).absolutePath();
    if (!QDir().mkpath(folder))
        throw QlError(QStringLiteral("无法创建数据库所在的目录 %1。").arg(QDir::toNativeSeparators(folder)));
    m_service = std::make_unique<SqliteBusinessService>(m_database, user);
    // A database without any schema is new: it gets the demo data, so that
    // the host has categories, accounts and users to work with.
    if (m_service->createdSchema()) {
        m_service->createDemoData();
        m_createdDatabase = true;
    }

    QStringList codes;
    QStringList names;
    m_service->dictionary(QStringLiteral("用户列表"), codes, names);
    const QString wanted = m_service->currentUser();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (codes[i].compare(wanted, Qt::CaseInsensitive) == 0) {
            m_userCode = codes[i];
            m_userName = names.value(i);
            m_service->setCurrentUser(m_userCode);
            return;
        }
    }
    throw QlError(
        QStringLiteral("数据库 %1 中没有用户“%2”。").arg(QDir::toNativeSeparators(m_database), wanted));
}
