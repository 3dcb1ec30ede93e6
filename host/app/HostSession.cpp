#include "host/app/HostSession.h"

#include "host/app/HostColourScheme.h"
#include "host/app/HostLedgers.h"
#include "host/app/HostOptions.h"
#include "host/app/HostSignIn.h"
#include "host/qlxaLib/BusinessGateway.h"
#include "host/service/SignIn.h"
#include "host/service/postgres/PgBusinessService.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/sqlite/SqliteBusinessService.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/SafeFile.h"
#include "platform/core/text/Collation.h"
#include "platform/widgets/Application.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <QStandardPaths>
#include <map>

namespace {

// The database as the window shows it: the file, or the server's database
// and host, never a setting's password.
QString shownDatabase(const QString& database, StoredBusinessService& service)
{
    if (auto* server = dynamic_cast<PgBusinessService*>(&service))
        return server->databaseDescription();
    return database;
}

// The next log-in starts with the name of the last one filled in, kept in
// the user's ini file. A file that cannot be read or written only loses the
// name.
const QString kLogIn = QStringLiteral("Login");
const QString kLastUser = QStringLiteral("LastUser");

QString lastUser()
{
    try {
        return TqlIniFile().ReadString(kLogIn, kLastUser, {});
    } catch (const QlError& error) {
        qWarning("%s", qUtf8Printable(error.message()));
        return {};
    }
}

void rememberUser(const QString& userCode)
{
    try {
        TqlIniFile ini;
        ini.WriteString(kLogIn, kLastUser, userCode);
        ini.UpdateFile();
    } catch (const QlError& error) {
        qWarning("%s", qUtf8Printable(error.message()));
    }
}

// An office keeps its ledger's setting in the host's ini, for every user in
// the system's file, so that no one has to type it; the last file that gives
// one counts. A file that cannot be read stops the start: the demo database
// in its place would take the day's entries.
QString configuredDatabase()
{
    QString database;
    for (const QString& file : HostIniFileNames()) {
        const QString setting
            = TqlIniFile(file).ReadString(QStringLiteral("Database"), QStringLiteral("Setting"), QString());
        if (!setting.isEmpty())
            database = setting;
    }
    return database;
}

} // namespace

const QString HostSession::kUnencryptedNotice = QStringLiteral("连接未加密");

QString HostSession::userIniPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/user.ini");
}

QString HostSession::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/qlhost.db");
}

QString HostSession::databaseSetting(const HostOptions& options)
{
    const QString database = !options.database.isEmpty() ? options.database : configuredDatabase();
    if (database.isEmpty())
        return defaultDatabasePath();
    return isPostgresSetting(database) ? database : QFileInfo(database).absoluteFilePath();
}

HostLedgers HostSession::ledgersOffered(const HostOptions& options)
{
    return options.database.isEmpty() ? HostLedgers::load(databaseSetting(options))
                                      : HostLedgers::only(databaseSetting(options));
}

PgTransport HostSession::transportSetting()
{
    // As the ledger's setting: each of the host's ini files may give them, the
    // later one winning; a CA file named relative to the file that names it.
    PgTransport transport;
    for (const QString& ini : HostIniFileNames()) {
        const TqlIniFile settings(ini);
        const QString caFile
            = settings.ReadString(QStringLiteral("Database"), QStringLiteral("CaFile"), QString());
        if (!caFile.isEmpty())
            transport.caFile = QFileInfo(QFileInfo(ini).absoluteDir(), caFile).absoluteFilePath();
        int requireEncryption = transport.requireEncryption ? 1 : 0;
        if (ReadIniValue(
                ini, QStringLiteral("Database"), QStringLiteral("RequireEncryption"), requireEncryption))
            transport.requireEncryption = requireEncryption != 0;
    }
    return transport;
}

std::unique_ptr<SqliteBusinessService> HostSession::prepareSqliteDatabase(const QString& file)
{
    // The folders made for the database are its owner's alone; the host's
    // own data folder is made so also when an older start made it open.
    const QString folder = QFileInfo(file).absolutePath();
    try {
        makePrivateFolder(folder, folder == QFileInfo(defaultDatabasePath()).absolutePath());
    } catch (const EOSError& error) {
        throw QlError(QStringLiteral("无法创建数据库所在的目录 %1：%2")
                          .arg(QDir::toNativeSeparators(folder), error.systemMessage()));
    }
    // A new database gets the demo data, so that the host has categories,
    // accounts and users to work with.
    auto service = std::make_unique<SqliteBusinessService>(
        file, QString(), SqliteBusinessService::NewDatabase::DemoData);
    // The file passed its check on opening: this copy is the way back should
    // it be damaged later. Without it the host still works.
    try {
        service->saveLastGoodCopy();
    } catch (const QlError& error) {
        qWarning("%s", qUtf8Printable(error.message()));
    }
    return service;
}

std::unique_ptr<HostSession> HostSession::open(const HostOptions& options, bool canAsk)
{
    // Ini files, byte-string business calls and the module's texts are in
    // code page 936: without its converter they would come out empty or
    // garbled, so the host refuses to start instead.
    Gbk::checkAvailable();
    // The host packages keep the user's own settings here (a window's last
    // find conditions, for one); the folder must exist for the first write.
    // The file is made here when missing: the find dialog keeps its last
    // conditions only in a file that exists.
    // Folder and file are the user's alone, as the settings are.
    IniFilename = userIniPath();
    try {
        makePrivateFolder(QFileInfo(IniFilename).absolutePath(), true);
        createPrivateFile(IniFilename);
    } catch (const EOSError& error) {
        qWarning("cannot create %s: %s", qPrintable(IniFilename), qPrintable(error.message()));
    }

    // The program's texts are Chinese: they sort as Chinese, whatever the
    // system's locale, unless the user names another order.
    if (const QString collation
        = TqlIniFile().ReadString(QStringLiteral("Text"), QStringLiteral("Collation"), {});
        !collation.isEmpty())
        Collation::setTextLocale(QLocale(collation));

    {
        // A lock another session holds, or a stuck query, fails a call on a
        // server within seconds instead of freezing the window.
        int lockSeconds = 5;
        int statementSeconds = 10;
        for (const QString& file : HostIniFileNames()) {
            ReadIniValue(file, QStringLiteral("Database"), QStringLiteral("LockTimeout"), lockSeconds);
            ReadIniValue(
                file, QStringLiteral("Database"), QStringLiteral("StatementTimeout"), statementSeconds);
        }
        PgConnection::setTimeouts({ lockSeconds * 1000, statementSeconds * 1000 });
    }
    HostLedgers ledgers = ledgersOffered(options);
    // Each file the person tries is made ready and checked once; the service
    // opened on it is the one the person signs in on.
    std::map<QString, std::unique_ptr<SqliteBusinessService>> opened;
    QSet<QString> created;
    const auto prepare
        = [&opened, &created](const QString& database) -> std::unique_ptr<SqliteBusinessService>* {
        if (isPostgresSetting(database))
            return nullptr;
        auto found = opened.find(database);
        if (found == opened.end()) {
            found = opened.emplace(database, prepareSqliteDatabase(database)).first;
            if (found->second->createdDatabase())
                created.insert(database);
        }
        return &found->second;
    };
    std::optional<SignInResult> signedIn = HostSignIn::run(
        ledgers, { options.user, options.password, transportSetting(), canAsk, lastUser(), prepare });
    if (!signedIn)
        return nullptr;
    rememberUser(signedIn->userCode);
    ledgers.rememberSelected();
    const QString database = ledgers.selected().setting;
    return std::unique_ptr<HostSession>(
        new HostSession(database, created.contains(database), std::move(*signedIn)));
}

HostSession::HostSession(const QString& setting, bool createdDatabase, SignInResult&& signedIn)
    : m_setting(setting), m_createdDatabase(createdDatabase)
{
    takeSignIn(std::move(signedIn));
    try {
        // Modules attach the block when they load, so it must exist first.
        m_globalMemory.publish(Application()->Handle(), HostColourScheme::read(HostIniFileNames()));
    } catch (...) {
        BusinessGateway::uninstall();
        throw;
    }
}

// The gateway serves the new person's service from here on; the one before
// goes with its connection, once the gateway no longer points at it.
void HostSession::takeSignIn(SignInResult&& signedIn)
{
    std::unique_ptr<StoredBusinessService> service = std::move(signedIn.service);
    QStringList codes;
    QStringList names;
    service->dictionary(QStringLiteral("用户列表"), codes, names);
    const qsizetype index = codes.indexOf(signedIn.userCode);
    m_userName = index >= 0 ? names.value(index) : signedIn.userCode;
    m_userCode = signedIn.userCode;
    m_database = shownDatabase(m_setting, *service);
    auto* server = dynamic_cast<PgBusinessService*>(service.get());
    m_connectionNotice = server && !server->encrypted() ? kUnencryptedNotice : QString();
    BusinessGateway::install(service.get());
    m_service = std::move(service);
}

bool HostSession::switchUser()
{
    // The ledger stays: only the person changes.
    HostLedgers ledger = HostLedgers::only(m_setting);
    std::optional<SignInResult> signedIn
        = HostSignIn::run(ledger, { {}, {}, transportSetting(), true, m_userCode, {} });
    if (!signedIn)
        return false;
    rememberUser(signedIn->userCode);
    takeSignIn(std::move(*signedIn));
    return true;
}

HostSession::~HostSession()
{
    if (BusinessGateway::service() == m_service.get())
        BusinessGateway::uninstall();
}
