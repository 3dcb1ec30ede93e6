#pragma once

#include "host/service/StoredBusinessService.h"

#include <QString>

#include <optional>

class SqliteDatabase;
class SqliteStorage;

// The host's business service on an SQLite database file: one computer, no
// set-up. Every value from a parameter document reaches SQLite as a bound
// parameter. Several instances, in one process or several, may share one
// file: the database runs in WAL mode with a busy timeout, and each call sees
// what the others committed.
class SqliteBusinessService final : public StoredBusinessService
{
public:
    // Opens the file (created when missing) and brings its schema up to date.
    // Throws EDatabaseError when the file cannot be opened, is no database,
    // or is of a newer version than this program.
    SqliteBusinessService(const QString& path, const QString& userCode);
    ~SqliteBusinessService() override;

    // Whether this open found a database without any schema (a new file): the
    // host then fills it with createDemoData().
    bool createdSchema() const { return m_createdSchema; }
    // Fills a new database with demo data: business categories, the chart of
    // account codes, filter records, users and their rights, dictionaries.
    // One transaction; throws EDatabaseError when there are categories already.
    void createDemoData();

    // Upkeep of the host's data. These throw EDatabaseError on failure.
    void addCategory(qint64 number, const QString& name);
    void addAccount(const QString& code, const QString& name, int level);
    void addUser(const QString& code, const QString& name);
    // Gives the user a password (kept only as its Argon2id hash); from then
    // on the user signs in with it. Refuses an empty password and an
    // unknown user.
    void setPassword(const QString& userCode, const QString& password);
    // The code of the user that `password` lets in, as the database spells
    // it (the name is matched without regard to case); nothing for an
    // unknown user or a wrong password, in about the same time. A user
    // without a password gets in by name alone, whatever was typed.
    std::optional<QString> authenticate(const QString& user, const QString& password);
    void setFormGrant(const QString& userCode, const QString& windowName, int grant);
    void addDictionaryItem(const QString& dictionary, const QString& code, const QString& caption, int order);

    using StoredBusinessService::formGrant;

private:
    SqliteDatabase& db();

    bool m_createdSchema = false;
};
