#pragma once

#include "host/app/HostGlobalMemory.h"
#include "host/service/postgres/PgTransport.h"

#include <QString>

#include <memory>

class HostLedgers;
struct HostOptions;
struct SignInResult;
class SqliteBusinessService;
class StoredBusinessService;

// Everything the host sets up before its main window opens, in this order:
// the user's ini file for the host packages, the business database (a new
// SQLite file gets the demo data), the person signed in, the business
// service in the gateway, and the colour block for the modules. Undone in
// reverse when it goes. Any step that fails raises a QlError whose message
// the user can act on; nothing half set up stays behind.
class HostSession
{
public:
    // The user's own ini file, in the user's configuration folder.
    static QString userIniPath();
    // The database used without --db: in the user's data folder.
    static QString defaultDatabasePath();

    // The database the options name: --db, else the last [Database] Setting
    // that the host's ini files give (HostIniFileNames), else the default
    // one.
    static QString databaseSetting(const HostOptions& options);
    // The ledgers the log-in offers: only the one --db names, or those used
    // on this computer with the default one (see HostLedgers).
    static HostLedgers ledgersOffered(const HostOptions& options);
    // How connections to a PostgreSQL server are protected, from the host's
    // ini ([Database] CaFile, the office's certificate authority, relative to
    // the ini's folder; RequireEncryption=1 refuses unencrypted connections).
    static PgTransport transportSetting();
    // What the windows say of a connection that is not encrypted.
    static const QString kUnencryptedNotice;
    // Makes an SQLite database file ready for signing in: its folder, and
    // for a new file the schema and the demo data. Answers the service it
    // opened on the file (createdDatabase() tells whether it made it), for
    // signing in without opening and checking the file a second time.
    static std::unique_ptr<SqliteBusinessService> prepareSqliteDatabase(const QString& file);

    // Sets the session up; `canAsk` tells whether a person can answer the
    // log-in dialog (see HostSignIn). Nothing when the person cancelled the
    // log-in.
    static std::unique_ptr<HostSession> open(const HostOptions& options, bool canAsk);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Another person signs in in place of the current one (更换操作员): the
    // log-in dialog asks, the current user's name filled in. The database,
    // the settings and the colour block stay. False when the person
    // cancelled: the current user stays signed in.
    bool switchUser();

    // The signed-in person's service: their people and rights, their password.
    StoredBusinessService& service() { return *m_service; }
    QString database() const { return m_database; }
    QString userCode() const { return m_userCode; }
    QString userName() const { return m_userName; }
    // Whether this start made the database and filled it with demo data.
    bool createdDatabase() const { return m_createdDatabase; }
    // kUnencryptedNotice for a server connection that is not encrypted,
    // else empty.
    QString connectionNotice() const { return m_connectionNotice; }
    const HostGlobalMemory& globalMemory() const { return m_globalMemory; }

private:
    HostSession(const QString& setting, bool createdDatabase, SignInResult&& signedIn);
    void takeSignIn(SignInResult&& signedIn);

    QString m_setting;
    QString m_database;
    QString m_userCode;
    QString m_userName;
    bool m_createdDatabase = false;
    QString m_connectionNotice;
    std::unique_ptr<StoredBusinessService> m_service;
    HostGlobalMemory m_globalMemory;
};
