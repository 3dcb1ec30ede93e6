#pragma once

#include "host/app/HostGlobalMemory.h"

#include <QString>

#include <memory>

struct HostOptions;
class StoredBusinessService;

// Everything the host sets up before its main window opens, in this order:
// the user's ini file for the host packages, the business database (a new
// SQLite file gets the demo data; a PostgreSQL setting, from --db or the
// host's ini, signs in to the server as --user with libpq's own password
// sources), the user, the business service in the gateway, and the colour
// block for the modules. Undone in reverse when it goes.
// Any step that fails raises a QlError whose message the user can act on;
// nothing half set up stays behind.
class HostSession
{
public:
    // The ini file beside the executable, with its name and ".ini".
    static QString hostIniPath();
    // The user's own ini file, in the user's configuration folder.
    static QString userIniPath();
    // The database used without --db: in the user's data folder.
    static QString defaultDatabasePath();

    explicit HostSession(const HostOptions& options);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // The database as the window shows it: the file, or the server's
    // database (never a setting's password).
    QString database() const { return m_database; }
    QString userCode() const { return m_userCode; }
    QString userName() const { return m_userName; }
    // Whether this start made the database and filled it with demo data.
    bool createdDatabase() const { return m_createdDatabase; }
    const HostGlobalMemory& globalMemory() const { return m_globalMemory; }

private:
    void openDatabase(const QString& file, const QString& user);
    void signInToServer(const QString& setting, const QString& user);
    void findUser(const QString& wanted, bool mustBeListed);

    QString m_database;
    QString m_userCode;
    QString m_userName;
    bool m_createdDatabase = false;
    std::unique_ptr<StoredBusinessService> m_service;
    HostGlobalMemory m_globalMemory;
};
